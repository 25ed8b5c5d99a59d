// The words of a start URL, and the commands the dispatcher makes of them. Arguments are separated by NUL
// bytes in the input, as they are in a process's argument vector.
#include <algorithm>
#include <vector>

#include "app/dispatcher.h"
#include "fuzz_support.h"

namespace {

using korvalen::fuzz::Require;

// Counts the commands and checks that none hands on more than its argument held.
class CheckingTarget final : public korvalen::app::CommandTarget {
 public:
  // The limit is the size of the longest argument, 0 when there are none; Check holds each value
  // against it.
  explicit CheckingTarget(std::size_t longest) : longest_(longest) {}
  void ProcessPrintJob(const std::string& url) override { Check(url); }
  void Ping(const std::string& url) override { Check(url); }
  void SendInstalledPrinters(const std::string& url) override { Check(url); }
  void SendInstalledPrintersInfo(const std::string& url) override { Check(url); }
  void SendInstalledVersion(const std::string& url) override { Check(url); }
  // Only the value is measured against the longest argument; the key just has to be non-empty.
  // Check also counts the setting as one command.
  void StoreSetting(const std::string& key, const std::string& value) override {
    Require(!key.empty(), "a setting has a key");
    Check(value);
  }
  void ShowAboutBox() override { ++calls; }
  void Close() override { ++closes; }
  // Adds up instead of assigning, so a repeated report shows: a count of 2 reported twice gives 4
  // and no longer matches the word list.
  void ReportIgnoredArguments(std::size_t count) override { ignored += count; }

  std::size_t calls = 0;
  std::size_t closes = 0;
  std::size_t ignored = 0;

 private:
  void Check(const std::string& value) {
    ++calls;
    Require(value.size() <= longest_, "a command's value is no longer than the longest argument");
  }
  std::size_t longest_;
};

// Splits at each NUL and keeps empty arguments: "a\0\0b" gives "a", "" and "b", and a trailing NUL
// adds an empty last argument. Empty text gives no arguments at all, not one empty argument.
std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> arguments;
  if (text.empty()) return arguments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', start);
    // In the last round nul is npos, and npos - start is still at least as long as the rest, so
    // substr takes everything up to the end. After a trailing NUL start equals the size, which
    // substr accepts as an empty rest.
    arguments.emplace_back(text.substr(start, nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);

  const std::vector<std::string> words = korvalen::app::SplitUrlWords(text);
  std::size_t letters = 0;
  for (const std::string& word : words) letters += word.size();
  Require(letters <= text.size(), "the words hold no more characters than the text");
  Require(words.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1,
          "every word but the first is preceded by a space");
  Require(text.empty() == words.empty(), "only an empty text has no words");
  // The join must also bring back leading, trailing and repeated spaces. A splitter that dropped
  // empty words would turn "a", two spaces, "b" into a text one space too short and fail here.
  if (text.find('"') == std::string_view::npos) {
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) joined += (i == 0 ? "" : " ") + words[i];
    Require(joined == text, "without quotes, the words joined by spaces are the text");
  }

  const std::vector<std::string> arguments = Arguments(text);
  const korvalen::app::WordList list = korvalen::app::BuildWordList(arguments);
  // With three arguments of which the first is a link, ignored must be 2. The size check comes
  // first because it also proves that arguments[0] exists before the next line reads it.
  if (list.ignored > 0) {
    Require(list.ignored + 1 == arguments.size(), "only the arguments after a first link are ignored");
    if (!list.url_mode) Require(list.words == std::vector{arguments[0]}, "a link runs alone");
  } else if (!list.url_mode) {
    Require(list.words == arguments, "arguments that are no URL are the words");
  }

  std::size_t longest = 0;
  for (const std::string& argument : arguments) longest = std::max(longest, argument.size());
  CheckingTarget target(longest);
  korvalen::app::Dispatch(arguments, target);
  // The extra one leaves room for a single command when there are no words. Closing the window and
  // reporting ignored arguments are not in calls, so they do not use up this allowance.
  Require(target.calls <= list.words.size() + 1, "at most one command per word");
  Require(target.closes <= 1, "the window is closed at most once");
  Require(target.ignored == list.ignored, "what is ignored is said once, with its count");
  return 0;
}
