// The printer defaults on CUPS: a printer's saved defaults are the user's own saved options of the
// destination, and the default printer is the user's own default destination. Neither needs an
// administrator, and neither changes what other users get.
#include "printer/cups/cups_capabilities.h"
#include "printer/cups/cups_dev_mode.h"
#include "printer/cups/cups_printer.h"
#include "printer/cups/cups_resources.h"
#include "printer/cups/cups_saved_options.h"
#include "printer/printer_defaults.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

// Every option name the user's file may store one field under: what it is written as now and older spellings.
std::vector<std::string> FieldOptionNames(const TDevMode& devmode, int32_t flag,
                                          const TCupsCapabilities& caps) {
  std::vector<std::string> names;
  for (const auto& option : SavedOptionsForField(devmode, flag, caps, names)) names.push_back(option.first);
  return names;
}

}  // namespace

int32_t SetNamedPrinterDefaultValue(const std::string& name, int32_t flag, int32_t value,
                                    const BeforeChange& before) {
  CupsDest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest) return -1;
  TCupsCapabilities caps;
  try {
    caps = ReadCupsCapabilities(dest.get());
  } catch (const CupsCapabilityError&) {
    return -1;
  }
  TDevMode devmode = DevModeFromOptions(dest.get(), caps);
  const int32_t previous = SetDevModeValue(devmode, flag, value);
  if (previous >= 0) {
    if (before) before(previous, UserSavedAnyOf(name, FieldOptionNames(devmode, flag, caps)));
    std::vector<std::string> remove;
    const OptionList set = SavedOptionsForField(devmode, flag, caps, remove);
    if (!set.empty()) SaveDestOptions(name, set, remove);
  }
  return previous;
}

bool ForgetNamedPrinterDefaultValue(const std::string& name, int32_t flag) {
  CupsDest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest) return false;
  try {
    const TCupsCapabilities caps = ReadCupsCapabilities(dest.get());
    const std::vector<std::string> names = FieldOptionNames(DevModeFromOptions(dest.get(), caps), flag, caps);
    return !UserSavedAnyOf(name, names) || SaveDestOptions(name, {}, names);
  } catch (const CupsCapabilityError&) {
    return false;
  }
}

bool PrinterSupportsDuplex(TPrinter& printer) {
  try {
    if (printer.PrinterIndex() < 0) return false;
    if (auto* cups = dynamic_cast<TCupsPrinter*>(&printer)) return cups->SupportsDuplex();
    CupsDest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.PrinterName().c_str(), nullptr));
    return dest && ReadCupsCapabilities(dest.get()).duplex;
  } catch (const EPrinter&) {
    return false;
  } catch (const CupsCapabilityError&) {
    return false;
  }
}

bool SetDefaultPrinter(const std::string& name) {
  return SetUserDefaultDestination(name);
}

bool UserChoseDefaultPrinter() {
  return UserChoseDefaultDestination();
}

bool ForgetDefaultPrinter() {
  return !UserChoseDefaultDestination() || ForgetUserDefaultDestination();
}

bool PrintingSystemUnreachable() {
  return cupsLastError() >= IPP_STATUS_ERROR_INTERNAL;
}

}  // namespace korvalen::printer
