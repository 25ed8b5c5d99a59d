// The printers' description and the printer list parameter, worked out from a scripted printer object.
#include "commands/printers_info.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/printer_list_parameter.h"
#include "printer/printer_error.h"

namespace korvalen::commands {
namespace {

using Names = std::vector<std::string>;

// What the scripted printer says about one of its printers.
struct FakeQueue {
  // The tests fill these members by designated initialisers, which C++ accepts in declaration
  // order only, so moving a member breaks them.
  std::string name{};
  Names bins{};
  Names papers{};
  int dpi = 600;
  std::string port = "socket://10.0.0.9";
  bool network = false;
  // Makes DoSetPrinter throw, unlike an unknown name, for which it returns -1.
  bool cannot_select = false;
  int bin_reads_before_failure = -1;  // -1: enumerating the trays never fails
  bool papers_fail = false;
  bool port_fails = false;
};

class FakePrinter final : public printer::TPrinter {
 public:
  explicit FakePrinter(std::vector<FakeQueue> queues, std::string list_failure = {})
      : queues_(std::move(queues)), list_failure_(std::move(list_failure)) {}
  // Shutdown runs while the overrides and queues_ still exist; from the base destructor, virtual
  // calls would no longer reach this class.
  ~FakePrinter() override { Shutdown(); }

  printer::TPrinterType GetPrinterType() override {
    return Selected().network ? printer::TPrinterType::Network : printer::TPrinterType::Local;
  }
  // Derived from the name's length in bytes, so the tests get both values without a field:
  // "Office" has 6 and is shared, "Label" has 5 and is not.
  bool GetShared() override { return Selected().name.size() % 2 == 0; }
  bool GetIsConnected() override { return true; }
  bool GetIsBidi() override { return Selected().network; }
  std::string GetPort() override {
    // The quotes inside the message make its escaping in the JSON text visible.
    if (Selected().port_fails) throw printer::EPrinter("GetPort failed : the spooler said \"no\"");
    return Selected().port;
  }

 protected:
  void DoEnumPrinters(printer::PrinterList& list) override {
    if (!list_failure_.empty()) throw printer::EPrinter(list_failure_);
    for (const auto& queue : queues_) list.Add(queue.name);
  }
  int DoSetPrinter(const std::string& name) override {
    for (size_t i = 0; i < queues_.size(); ++i) {
      if (queues_[i].name != name) continue;
      // Thrown before selected_ changes, so the previously selected queue stays current after a
      // refusal.
      if (queues_[i].cannot_select)
        throw printer::EPrinter("OpenPrinter exception : refused \"" + name + "\"");
      selected_ = i;
      return static_cast<int>(i);
    }
    return -1;
  }
  void DoEnumBins(printer::CodeList& list) override {
    list.Clear();
    FakeQueue& queue = queues_[selected_];
    // A countdown: with 2, two reads succeed and lower it to 0, and the third throws. The negative
    // default passes both conditions untouched. The list has been cleared by then, so a failed
    // read leaves it empty.
    if (queue.bin_reads_before_failure == 0) throw printer::EPrinter("DoEnumBins<DC_BINNAMES> error");
    if (queue.bin_reads_before_failure > 0) --queue.bin_reads_before_failure;
    for (const auto& bin : queue.bins) list.Add(bin);
  }
  void DoEnumPapers(printer::CodeList& list) override {
    if (queues_[selected_].papers_fail) throw printer::EPrinter("DoEnumPapers<DC_PAPERNAMES> error");
    for (const auto& paper : queues_[selected_].papers) list.Add(paper);
  }
  int GetXDPI() override { return Selected().dpi; }
  // Twice the horizontal value, so swapped resolutions would show: 600 gives 1200 and 203 gives
  // 406.
  int GetYDPI() override { return Selected().dpi * 2; }

 private:
  // Needs at least one queue; until a selection succeeds it is the first one.
  const FakeQueue& Selected() const { return queues_[selected_]; }

  std::vector<FakeQueue> queues_;
  std::string list_failure_;
  size_t selected_ = 0;
};

// Describes the printers with duplex reported for the names given. Parsing throws on malformed
// text, so each test through here also checks that the JSON is valid, and ordered_json keeps the
// members in their written order for comparisons of dump().
nlohmann::ordered_json Collect(FakePrinter& printer, std::set<std::string> duplex = {}) {
  const std::string text =
      CollectPrintersInfo(printer, [&](printer::TPrinter& p) { return duplex.count(p.PrinterName()) > 0; });
  return nlohmann::ordered_json::parse(text);
}

TEST(PrintersInfo, DescribesEveryPrinterWithItsMembersInOrder) {
  // The second printer leaves out its bins, which must give an empty array and not a missing
  // member.
  FakePrinter printer(
      {{.name = "Office", .bins = {"Tray 1", "Manual Feed"}, .papers = {"A4", "US Letter"}},
       {.name = "Label", .papers = {"4x6"}, .dpi = 203, .port = "ipp://host/ipp/print", .network = true}});
  EXPECT_EQ(Collect(printer, {"Label"}).dump(),
            R"([{"name":"Office","isDefault":true,"hRes":600,"vRes":1200,"isLocal":true,"isNetwork":false,)"
            R"("isShared":true,"isConnected":true,"isBIDIEnabled":false,"trays":["Tray 1","Manual Feed"],)"
            R"("papers":["A4","US Letter"],"portName":"socket://10.0.0.9","duplex":false},)"
            R"({"name":"Label","isDefault":false,"hRes":203,"vRes":406,"isLocal":false,"isNetwork":true,)"
            R"("isShared":false,"isConnected":true,"isBIDIEnabled":true,"trays":[],"papers":["4x6"],)"
            R"("portName":"ipp://host/ipp/print","duplex":true}])");
  EXPECT_EQ(printer.PrinterName(), "Label");  // the last one described stays selected
}

TEST(PrintersInfo, APrinterThatCannotBeSelectedGetsItsErrorAndNeutralValues) {
  // The refusing printer stands in the middle, to show that the ones after it are still described.
  FakePrinter printer({{.name = "First"}, {.name = "Broken", .cannot_select = true}, {.name = "Last"}});
  const auto info = Collect(printer);
  // An assertion, since the lines below index into the array.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[1].dump(),
            R"({"name":"Broken","error":"OpenPrinter exception : refused \"Broken\"","isDefault":false,)"
            R"("hRes":0,"vRes":0,"isLocal":false,"isNetwork":false,"isShared":false,"isConnected":false,)"
            R"("isBIDIEnabled":false,"trays":[],"papers":[],"portName":"","duplex":false})");
  EXPECT_EQ(info[2]["name"], "Last");
  EXPECT_FALSE(info[2].contains("error"));
}

TEST(PrintersInfo, TraysAndPapersKeepWhatWasReadBeforeAFailure) {
  // The tray list is asked for once for its size and once per name: the third read fails.
  FakePrinter printer({{.name = "Jammed",
                        .bins = {"Upper", "Lower", "Manual"},
                        .papers = {"A4"},
                        .bin_reads_before_failure = 2,
                        .papers_fail = true}});
  const auto info = Collect(printer);
  // The first read gives the size 3, the second "Upper", and the third fails before "Lower" is
  // taken. Papers fail at the first read and stay empty, yet the port is still asked for.
  EXPECT_EQ(info[0]["trays"], nlohmann::json::array({"Upper"}));
  EXPECT_EQ(info[0]["papers"], nlohmann::json::array());
  EXPECT_EQ(info[0]["portName"], "socket://10.0.0.9");
}

// In contrast to a refused selection or failed trays and papers, these failures leave an array of
// one object that holds the error alone.
TEST(PrintersInfo, AnyOtherFailureReplacesTheWholeTextWithTheErrorForm) {
  struct Case {
    std::vector<FakeQueue> queues;
    std::string list_failure;
    std::string expected;
  };
  const Case cases[] = {
      // The port query fails after the printer was selected: nothing of the others is sent.
      {{{.name = "Fine"}, {.name = "NoPort", .port_fails = true}},
       "",
       R"([{"error":"GetPort failed : the spooler said \"no\""}])"},
      {{},
       "Unable to list the printers: Connection refused",
       R"([{"error":"Unable to list the printers: Connection refused"}])"},
      // The list's own default selection opens the first printer.
      {{{.name = "Gone", .cannot_select = true}},
       "",
       R"([{"error":"OpenPrinter exception : refused \"Gone\""}])"},
  };
  // Each case gets its own printer, since the selection is kept inside the object.
  for (const Case& c : cases) {
    FakePrinter printer(c.queues, c.list_failure);
    EXPECT_EQ(Collect(printer).dump(), c.expected);
  }
}

TEST(PrintersInfo, NamesKeepTheirUtf8AndTheTextStaysValidJsonWhateverTheBytes) {
  FakePrinter printer(std::vector<FakeQueue>{{.name = "Drucker Büro \"2\" \\ ñ", .papers = {"A4\x01"}},
                                             {.name = "bad\xff", .cannot_select = true}});
  // Called directly instead of through Collect because the raw text is searched below.
  const std::string text = CollectPrintersInfo(printer, [](printer::TPrinter&) { return false; });
  const auto info = nlohmann::json::parse(text);
  EXPECT_EQ(info[0]["name"], "Drucker Büro \"2\" \\ ñ");
  // The control character must be escaped in JSON, and it comes back unchanged after parsing.
  EXPECT_EQ(info[0]["papers"][0], "A4\x01");
  EXPECT_EQ(info[1]["name"], "bad\xEF\xBF\xBD");  // what is not UTF-8 becomes the replacement character
  EXPECT_NE(text.find("Drucker B\xC3\xBCro"), std::string::npos);
}

TEST(PrintersInfo, NoPrintersGiveAnEmptyArray) {
  FakePrinter printer({});
  // The callback's true leaves no trace, as there is no printer to describe.
  EXPECT_EQ(CollectPrintersInfo(printer, [](printer::TPrinter&) { return true; }), "[]");
}

// The names are joined with "|" before encoding: "QnxB" is the base64 of "B|A", in list order and
// not sorted. "Only" has 4 bytes, one more than a full group of three, hence the two "=" at the
// end.
TEST(PrinterListParameter, NamesInListOrderJoinedAsBase64) {
  struct Case {
    Names names;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},  // not the base64 of an empty text
      {{"B", "A"}, "QnxB"},
      {{"Only"}, "T25seQ=="},
      // UTF-8 inside, and a text whose base64 holds "+", "/" and "=": they go into the URL as they are.
      {{"Drücker", "û>ÿû"}, "RHLDvGNrZXJ8w7s+w7/Duw=="},
  };
  for (const Case& c : cases) {
    std::vector<FakeQueue> queues;
    for (const auto& name : c.names) queues.push_back({.name = name});
    FakePrinter printer(queues);
    EXPECT_EQ(PrinterListParameter(printer), c.expected);
  }
}

// CollectPrintersInfo turns the same failure into an error text; here the exception reaches the
// caller, who has to handle it.
TEST(PrinterListParameter, AFailingListIsNotCaught) {
  FakePrinter printer({}, "Unable to list the printers: Connection refused");
  EXPECT_THROW(PrinterListParameter(printer), printer::EPrinter);
}

}  // namespace
}  // namespace korvalen::commands
