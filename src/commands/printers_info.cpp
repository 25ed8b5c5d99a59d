/*
 * Walks the printer list, selects one printer after another and turns its answers into a single
 * JSON text. The questions go to whichever printer is selected, so SetPrinter has to succeed
 * before SelectedObject runs. Failures are absorbed at three levels: a tray or paper list is cut
 * short, a printer that refuses selection gets a substitute object, and anything else replaces the
 * whole array in CollectPrintersInfo.
 */
#include "commands/printers_info.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "printer/paper_size.h"
#include "printer/printer_defaults.h"

namespace korvalen::commands {
namespace {

using Json = nlohmann::ordered_json;

// Names are UTF-8 from the spooler, but messages may carry any bytes: replacing what is not UTF-8 keeps the
// text valid JSON whatever it holds.
std::string Dump(const Json& json) {
  // An indent of -1 gives the compact form on one line, and false leaves non-ASCII characters as
  // UTF-8 instead of escaping them.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads entry after entry, asking the printer again for each; a failure ends the array, and the names read
// before it stay.
template <typename ReadList>
Json NamesUntilError(ReadList read_list) {
  Json names = Json::array();
  try {
    for (int i = 0; i < read_list().Count(); ++i) names.push_back(read_list().Name(i));
  } catch (const std::exception&) {
    // a printer that cannot say more is still described with what it said
  }
  return names;
}

// Carries the same keys as SelectedObject plus "error", so a reader finds each field in either
// kind of object. Here isLocal and isNetwork are both false, a pair that SelectedObject cannot
// produce.
Json UnselectableObject(const std::string& name, const std::string& message) {
  return Json{{"name", name},
              {"error", message},
              {"isDefault", false},
              {"hRes", 0},
              {"vRes", 0},
              {"isLocal", false},
              {"isNetwork", false},
              {"isShared", false},
              {"isConnected", false},
              {"isBIDIEnabled", false},
              {"trays", Json::array()},
              {"papers", Json::array()},
              {"portName", ""},
              {"duplex", false}};
}

Json SelectedObject(printer::TPrinter& printer, const DuplexQuery& supports_duplex) {
  Json trays = NamesUntilError([&]() -> const printer::CodeList& { return printer.SupportedBins(); });
  Json papers =
      NamesUntilError([&]() -> const printer::CodeList& { return printer.PaperSize().SupportedPaperList(); });
  const bool local = printer.GetPrinterType() == printer::TPrinterType::Local;
  const std::string name = printer.PrinterName();
  // This relies on the list order, in which the system default comes first.
  const bool is_default = printer.PrinterIndex() == 0;
  const int h_res = printer.XDPI();
  const int v_res = printer.YDPI();
  const bool shared = printer.GetShared();
  const bool connected = printer.GetIsConnected();
  const bool bidi = printer.GetIsBidi();
  const std::string port = printer.GetPort();
  const bool duplex = supports_duplex(printer);
  return Json{{"name", name},
              {"isDefault", is_default},
              {"hRes", h_res},
              {"vRes", v_res},
              {"isLocal", local},
              {"isNetwork", !local},
              {"isShared", shared},
              {"isConnected", connected},
              {"isBIDIEnabled", bidi},
              {"trays", std::move(trays)},
              {"papers", std::move(papers)},
              {"portName", port},
              {"duplex", duplex}};
}

Json DescribeAll(printer::TPrinter& printer, const DuplexQuery& supports_duplex) {
  // The names are held in a vector of their own, so the loop does not lean on the printer object's
  // list while SetPrinter changes the selection.
  const std::vector<std::string> names = printer.Printers().Names();
  Json all = Json::array();
  for (const std::string& name : names) {
    try {
      printer.SetPrinter(name);
    } catch (const std::exception& error) {
      all.push_back(UnselectableObject(name, error.what()));
      continue;
    }
    // This call stands outside the try: an error from it, unlike one in the tray or paper lists,
    // leaves DescribeAll and discards the descriptions gathered so far.
    all.push_back(SelectedObject(printer, supports_duplex));
  }
  return all;
}

}  // namespace

std::string CollectPrintersInfo(printer::TPrinter& printer, const DuplexQuery& supports_duplex) {
  try {
    return Dump(DescribeAll(printer, supports_duplex));
  } catch (const std::exception& error) {
    return Dump(Json::array({Json{{"error", error.what()}}}));
  }
}

std::string CollectPrintersInfo(printer::TPrinter& printer) {
  return CollectPrintersInfo(printer, [](printer::TPrinter& p) { return printer::PrinterSupportsDuplex(p); });
}

}  // namespace korvalen::commands
