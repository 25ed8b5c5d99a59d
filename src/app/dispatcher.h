#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::app {

inline constexpr std::string_view kUrlScheme = "korvalenvi:";

// What the dispatcher calls: the command handlers and window operations of the main window.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual void ProcessPrintJob(const std::string& url) = 0;
  virtual void Ping(const std::string& url) = 0;
  virtual void SendInstalledPrinters(const std::string& url) = 0;
  virtual void SendInstalledPrintersInfo(const std::string& url) = 0;
  virtual void SendInstalledVersion(const std::string& url) = 0;
  // Stores one setting as given (no decoding); "delete" removes it.
  virtual void StoreSetting(const std::string& key, const std::string& value) = 0;
  virtual void ShowAboutBox() = 0;
  virtual void Close() = 0;
  // Says that `count` arguments beside a link were not obeyed.
  virtual void ReportIgnoredArguments(std::size_t count) = 0;
};

struct WordList {
  std::vector<std::string> words;
  bool url_mode = false;
  std::size_t ignored = 0;  // arguments after a link, which are not obeyed
};

// Turns the command-line arguments into the words to dispatch: the words of a "korvalenvi:" URL that carries
// a command marker (split at single spaces, with double-quoted words), or else the arguments themselves. A
// run whose first argument is a link does that link alone: a web page starts the program with the link as
// its only argument, and a double quote inside the link makes the rest of it further arguments, which must
// not change settings or send anything elsewhere.
WordList BuildWordList(const std::vector<std::string>& arguments);

// Splits text at every single space; a word that starts with a double quote runs to its closing quote, with
// doubled quotes inside standing for one.
std::vector<std::string> SplitUrlWords(std::string_view text);

// Runs the commands of the arguments in order.
void Dispatch(const std::vector<std::string>& arguments, CommandTarget& target);

}  // namespace korvalen::app
