#include "platform/program_files.h"

#include <algorithm>
#include <iterator>

namespace korvalen::platform {

// The types that Windows' attachment checks treat as high risk, and their Linux counterparts: a job that
// names one is refused on both systems alike, whichever of them would really run it.
bool IsListedProgramExtension(std::string_view extension) {
  static constexpr std::string_view kExtensions[] = {
      // Programs and libraries that the loader runs.
      ".exe", ".com", ".scr", ".pif", ".cpl", ".dll", ".ocx", ".sys", ".drv", ".efi", ".msc", ".gadget",
      ".appimage", ".run", ".so", ".jar", ".class", ".xbap", ".xll", ".wsb",
      // Scripts for the command interpreters, scripting hosts and language runtimes.
      ".bat", ".cmd", ".btm", ".vb", ".vbs", ".vbe", ".js", ".jse", ".ws", ".wsf", ".wsc", ".wsh", ".hta",
      ".sct", ".ps1", ".ps1xml", ".ps2", ".ps2xml", ".psc1", ".psc2", ".psm1", ".psd1", ".msh", ".msh1",
      ".msh2", ".mshxml", ".msh1xml", ".msh2xml", ".py", ".pyc", ".pyo", ".pyw", ".pyz", ".pyzw", ".pl",
      ".rb", ".php", ".sh", ".bash", ".csh", ".ksh", ".zsh", ".command", ".reg", ".inf", ".chm", ".hlp",
      // Shortcuts and launchers that name a program or a place to open.
      ".lnk", ".url", ".website", ".scf", ".shb", ".shs", ".xnk", ".appref-ms", ".application",
      ".settingcontent-ms", ".library-ms", ".searchconnector-ms", ".desktop", ".jnlp", ".mcf", ".glk",
      // Installers and packages.
      ".msi", ".msp", ".mst", ".msu", ".msix", ".msixbundle", ".appx", ".appxbundle", ".vsix", ".diagcab",
      ".deb", ".rpm", ".flatpakref", ".snap"};
  return std::ranges::find(kExtensions, extension) != std::end(kExtensions);
}

}  // namespace korvalen::platform
