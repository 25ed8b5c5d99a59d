/*
 * Checks how command-line arguments become calls on a CommandTarget. The table feeds each argument
 * list to Dispatch with a RecordingTarget and compares the recorded lines, so both the choice of
 * handlers and their order count. Further tests call BuildWordList, which decides whether the
 * arguments are read in URL mode, and SplitUrlWords, which cuts a text into words, directly. The
 * last test gives Dispatch malformed and very long input.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::app {
namespace {

// Records every call as one line, in order.
class RecordingTarget final : public CommandTarget {
 public:
  // Each override appends here, so repeated calls and their order show as well as which handlers
  // ran.
  std::vector<std::string> calls;

  void ProcessPrintJob(const std::string& url) override { calls.push_back("job " + url); }
  void Ping(const std::string& url) override { calls.push_back("ping " + url); }
  void SendInstalledPrinters(const std::string& url) override { calls.push_back("printers " + url); }
  void SendInstalledPrintersInfo(const std::string& url) override { calls.push_back("info " + url); }
  void SendInstalledVersion(const std::string& url) override { calls.push_back("version " + url); }
  void StoreSetting(const std::string& key, const std::string& value) override {
    calls.push_back("set " + key + "=" + value);
  }
  void ShowAboutBox() override { calls.push_back("about"); }
  void Close() override { calls.push_back("close"); }
  void ReportIgnoredArguments(std::size_t count) override {
    calls.push_back("ignored " + std::to_string(count));
  }
};

struct DispatchCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> expected_calls;
};

// GoogleTest finds this overload through the argument's namespace and shows the row's name in a
// failure instead of the struct's bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name;
}

class DispatchTable : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, CallsTheHandlersInOrder) {
  RecordingTarget target;
  Dispatch(GetParam().arguments, target);
  EXPECT_EQ(target.calls, GetParam().expected_calls);
}

const DispatchCase kDispatchCases[] = {
    {"no_arguments_only_close", {}, {"close"}},
    {"scheme_with_plain_url_is_one_print_job",
     {"korvalenvi:http://h/job?id=1%20x"},
     {"job http://h/job?id=1 x"}},
    {"url_mode_get_printers_decoded",
     {"korvalenvi:-getPrinters:http%3A%2F%2Fh%2Fp%3Fa%3D1"},
     {"printers http://h/p?a=1", "close"}},
    {"capital_letters_still_match",
     {"KORVALENVI:-GETPRINTERS:http%3A%2F%2Fh"},
     {"printers http://h", "close"}},
    {"url_mode_ignores_proxy_words",
     {"korvalenvi:-proxyHost:evil -getPrinters:http://h"},
     {"printers http://h", "close"}},
    {"switches_store_proxy_settings_undecoded",
     {"-proxyHost:proxy%20x", "-proxyPort:8080"},
     {"set ProxyHost=proxy%20x", "set ProxyPort=8080", "close"}},
    {"delete_is_passed_on", {"-proxyPort:delete"}, {"set ProxyPort=delete", "close"}},
    {"about_with_capital_is_ignored", {"-About", "-getPrinters:http://h"}, {"printers http://h", "close"}},
    {"about_stops_the_rest", {"-about", "-getPrinters:http://h"}, {"about", "close"}},
    {"two_server_commands_both_run",
     {"-getZeltVersion:http://a", "-getPrinters:http://b"},
     {"version http://a", "printers http://b", "close"}},
    {"url_mode_ping_gets_the_whole_decoded_word",
     {"korvalenvi:http://h/p?zeltping=1%26x"},
     {"ping http://h/p?zeltping=1&x", "close"}},
    {"ping_switch_gets_the_whole_word", {"http://h/?zeltping%3D1"}, {"ping http://h/?zeltping=1", "close"}},
    {"printer_details_leave_the_window_open", {"-getPrintersInfo:http://h"}, {"info http://h"}},
    {"value_is_cut_at_the_start_even_if_marker_is_later",
     {"xx-getPrinters:http://h"},
     {"printers s:http://h", "close"}},
    {"update_stops_the_rest", {"-update:x", "-getPrinters:http://h"}, {"close"}},
    {"unknown_words_are_ignored", {"hello", "world"}, {"close"}},
    // A double quote inside a link makes these arguments out of the rest of it: the link runs alone.
    {"words_after_a_link_are_not_obeyed",
     {"korvalenvi:http://a", "-proxyHost:127.0.0.1", "-proxyPort:9", "-getPrinters:http://b"},
     {"ignored 3", "job http://a"}},
    {"a_second_link_after_a_link_is_not_obeyed",
     {"korvalenvi:http://a", "korvalenvi:http://b"},
     {"ignored 1", "job http://a"}},
    {"a_url_mode_link_runs_alone_too",
     {"korvalenvi:-getPrinters:http://h", "-proxyPort:9"},
     {"ignored 1", "printers http://h", "close"}},
    {"two_print_jobs_in_switch_mode",
     {"-getZeltVersion:http://v", "korvalenvi:http://a", "korvalenvi:http://b"},
     {"version http://v", "job http://a", "job http://b"}},
    {"proxy_marker_inside_switch_word_cuts_at_start", {"x-proxyUser:bob"}, {"set ProxyUser=:bob", "close"}},
    {"url_mode_quoted_word_with_spaces",
     {"korvalenvi:\"-getPrinters:http://h/a b\" -getZeltVersion:http://v"},
     {"printers http://h/a b", "version http://v", "close"}},
    {"url_mode_about_stops", {"korvalenvi:-about -getPrinters:http://h"}, {"about", "close"}},
    {"url_mode_proxy_marker_alone_ignored", {"korvalenvi:-proxyHost:h"}, {"close"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, DispatchTable, testing::ValuesIn(kDispatchCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The scheme must stand in the first argument together with a command marker. "korvalenvi:" has 11
// characters, so cutting 11 from "xxkorvalenvi:-about" leaves "i:-about".
TEST(BuildWordList, UrlModeNeedsOneArgumentWithSchemeAndMarker) {
  EXPECT_TRUE(BuildWordList({"korvalenvi:zeltping"}).url_mode);
  EXPECT_FALSE(BuildWordList({"korvalenvi:http://h"}).url_mode);
  // A second argument does not turn URL mode off, but the same link in second place does not turn
  // it on.
  EXPECT_TRUE(BuildWordList({"korvalenvi:-about", "x"}).url_mode);
  EXPECT_FALSE(BuildWordList({"x", "korvalenvi:-about"}).url_mode);
  EXPECT_FALSE(BuildWordList({"-getPrinters:http://h"}).url_mode);
  // The cut is the scheme's length from the very start, wherever the scheme was found.
  EXPECT_EQ(BuildWordList({"xxkorvalenvi:-about"}).words, std::vector<std::string>{"i:-about"});
}

TEST(SplitUrlWords, SplitsAtEverySingleSpaceAndHonoursQuotes) {
  using Words = std::vector<std::string>;
  // Empty text has no word at all, whereas adjacent spaces or an empty pair of quotes do yield an
  // empty word.
  EXPECT_EQ(SplitUrlWords(""), Words{});
  EXPECT_EQ(SplitUrlWords("a b"), (Words{"a", "b"}));
  EXPECT_EQ(SplitUrlWords("a  b"), (Words{"a", "", "b"}));
  EXPECT_EQ(SplitUrlWords("a "), (Words{"a", ""}));
  EXPECT_EQ(SplitUrlWords(" "), (Words{"", ""}));
  EXPECT_EQ(SplitUrlWords("\"a b\" c"), (Words{"a b", "c"}));
  // Inside quotes a doubled quote stands for one quote character and does not end the quoted part.
  EXPECT_EQ(SplitUrlWords("\"say \"\"hi\"\"\""), (Words{"say \"hi\""}));
  EXPECT_EQ(SplitUrlWords("\"unclosed a b"), (Words{"unclosed a b"}));
  EXPECT_EQ(SplitUrlWords("\"ab\"cd e"), (Words{"abcd", "e"}));
  // A quote opens a quoted part at the start of a word; further in it is an ordinary character,
  // and the next space still splits.
  EXPECT_EQ(SplitUrlWords("a\"b c"), (Words{"a\"b", "c"}));
  EXPECT_EQ(SplitUrlWords("\"\""), (Words{""}));
}

TEST(Dispatch, SurvivesHostileArguments) {
  RecordingTarget target;
  std::string long_word(1 << 20, 'x');
  // The first argument lacks the scheme, so this is not URL mode: both links become print jobs,
  // with the marker and the quote kept as part of the URL. The lone % that ends the long link is
  // lost in decoding.
  Dispatch({"%", "korvalenvi:-getPrinters:" + long_word + "%", "\xff\xfe\x80 \"", "korvalenvi:\"-about"},
           target);
  // Ends the test when nothing was recorded, because front() and back() are undefined on an empty
  // vector.
  ASSERT_FALSE(target.calls.empty());
  EXPECT_EQ(target.calls.front(), "job -getPrinters:" + long_word);
  EXPECT_EQ(target.calls.back(), "job \"-about");
}

}  // namespace
}  // namespace korvalen::app
