#include "printer/settings_undo.h"

#include <charconv>
#include <string_view>

#include "printer/dev_mode.h"
#include "printer/printer_defaults.h"

namespace korvalen::printer {
namespace {

// The printer name comes last: it may hold anything but a line break. An empty value or name stands for a
// setting the user did not have.
constexpr std::string_view kDuplex = "duplex\t";
constexpr std::string_view kDefaultPrinter = "default-printer\t";

bool UndoDuplex(std::string_view rest) {
  const size_t tab = rest.find('\t');
  if (tab == std::string_view::npos) return true;
  const std::string name(rest.substr(tab + 1));
  if (tab == 0) return ForgetNamedPrinterDefaultValue(name, DM_DUPLEX) || !PrintingSystemUnreachable();
  int32_t previous = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + tab, previous);
  if (error != std::errc() || end != rest.data() + tab) return true;
  return SetNamedPrinterDefaultValue(name, DM_DUPLEX, previous) >= 0 || !PrintingSystemUnreachable();
}

}  // namespace

std::string DuplexUndoEntry(const std::string& printer_name, std::optional<int32_t> previous) {
  return std::string(kDuplex) + (previous ? std::to_string(*previous) : "") + "\t" + printer_name;
}

std::string DefaultPrinterUndoEntry(const std::optional<std::string>& printer_name) {
  return std::string(kDefaultPrinter) + printer_name.value_or("");
}

bool UndoSettingChange(const std::string& entry) {
  const std::string_view text = entry;
  if (text.starts_with(kDuplex)) return UndoDuplex(text.substr(kDuplex.size()));
  if (text.starts_with(kDefaultPrinter)) {
    const std::string name(text.substr(kDefaultPrinter.size()));
    const bool put_back = name.empty() ? ForgetDefaultPrinter() : SetDefaultPrinter(name);
    return put_back || !PrintingSystemUnreachable();
  }
  return true;
}

}  // namespace korvalen::printer
