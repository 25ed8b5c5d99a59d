// The rules on port paths of the Windows build that need no device: which spellings may reach another
// computer, which kernel names lie on one, and which names are printer ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rawout/windows/windows_printer_ports.h"

namespace korvalen::rawout {
namespace {

TEST(PrinterPortsWindows, EverySpellingOfAnotherComputerIsKnownBeforeOpening) {
  // Separators, letter case and repeated GLOBAL prefixes must not hide the UNC part. A path
  // through GLOBALROOT counts even when it leads to a local device, as \Device\Null shows.
  for (const wchar_t* path :
       {LR"(\\server\share\x)", LR"(//server/share/x)", LR"(\\?\UNC\server\share\x)",
        LR"(\\.\UNC\server\pipe\x)", LR"(\\.\unc\server\share)", LR"(\??\UNC\server\share\x)",
        LR"(\\.\Global\UNC\server\share\x)", LR"(\\?\GLOBAL\GLOBAL\UNC\server\x)",
        LR"(\\.\GLOBALROOT\Device\Mup\server\pipe\x)", LR"(\\?\GLOBALROOT\Device\Null)",
        LR"(\\.\Mup\server\share)", LR"(\\.\UNC)"})
    EXPECT_TRUE(MayNameAnotherComputer(path)) << path;
  // Near misses: UNCLE and GlobalPort merely begin with a telling word, so path parts are compared
  // whole. Global with nothing behind it leads nowhere else, whereas a bare UNC above already
  // counts.
  for (const wchar_t* path : {L"LPT1", LR"(\\.\COM10)", LR"(\\.\pipe\labels)", LR"(\\.\UNCLE)", L"NUL",
                              LR"(C:\ports\x)", LR"(\ports\x)", LR"(\\.\Global)", LR"(\\.\GlobalPort)"})
    EXPECT_FALSE(MayNameAnotherComputer(path)) << path;
}

TEST(PrinterPortsWindows, KernelNamesUnderTheNetworkProviderAreAnotherComputers) {
  for (const wchar_t* name : {LR"(\Device\Mup\server\pipe\x)", LR"(\Device\Mup)", LR"(\device\mup\server\s)",
                              LR"(\Device\LanmanRedirector\;LPT1:000123\server\printer)",
                              LR"(\Device\WebDavRedirector\server\x)", LR"(\Device\Mup\;LanmanRedirector\x)"})
    EXPECT_TRUE(IsNetworkObjectName(name)) << name;
  // Mupper shares only its first letters with Mup, and the last name has \Device\Mup inside a
  // pipe's name; the provider counts only as the whole leading part.
  for (const wchar_t* name :
       {LR"(\Device\NamedPipe\labels)", LR"(\Device\Serial0)", LR"(\Device\Parallel0)", LR"(\Device\Null)",
        LR"(\Device\Mupper\x)", LR"(\Device\NamedPipe\Device\Mup\x)"})
    EXPECT_FALSE(IsNetworkObjectName(name)) << name;
}

TEST(PrinterPortsWindows, PortsAreOpenedInTheDeviceNamespaceAndListedPathsAsListed) {
  // The first function lists the COM ports, the second the port paths the user allowed; fixed
  // answers take the place of the system's.
  const ListedDevices listed{[] { return std::vector<std::string>{"COM97"}; },
                             [] { return std::vector<std::string>{R"(\\.\pipe\Labels)"}; }};
  struct Case {
    const char* path;
    const wchar_t* device;
    bool listed;
  };
  // LPT ports need no listing, while com97 passes because COM97 is listed, compared without case.
  // The device keeps the caller's letters, and only a match in the path list sets listed, so com97
  // yields false there.
  for (const Case& permitted :
       {Case{"LPT1", LR"(\\.\LPT1)", false}, Case{R"(\\.\lpt12)", LR"(\\.\lpt12)", false},
        Case{"com97", LR"(\\.\com97)", false}, Case{R"(\\.\PIPE\labels)", LR"(\\.\PIPE\labels)", true}}) {
    const std::optional<PermittedPort> port = PermitPort(permitted.path, listed);
    ASSERT_TRUE(port) << permitted.path;
    EXPECT_EQ(port->device, permitted.device);
    EXPECT_EQ(port->listed, permitted.listed);
  }
  // A name must match to its end: LPT1x, LPT1: and a listed pipe with \x behind it all fail. COM98
  // has the right form but is not listed, and port numbers do not start at 0.
  for (const char* path : {"", "LPT0", "LPT", "LPT1x", "LPT1:", R"(\\.\LPT1\..\NUL)", "COM98", "NUL",
                           R"(\\.\pipe\other)", R"(\\.\pipe\labels\x)", "USB001", "FILE"})
    EXPECT_FALSE(PermitPort(path, listed)) << path;
}

}  // namespace
}  // namespace korvalen::rawout
