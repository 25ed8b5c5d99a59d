/*
 * Turns the program's arguments into calls on a CommandTarget. BuildWordList first settles whether
 * they are plain words or a link, and uses SplitUrlWords to take apart a link that carries
 * commands. Dispatch then tries each word against the markers in a fixed order, and the first
 * match takes the word. Apart from the about switch, a marker matches anywhere in the word and in
 * any case, so the order of the tests matters.
 */
#include "app/dispatcher.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "common/url_escape.h"

namespace korvalen::app {
namespace {

constexpr std::string_view kAbout = "-about";
constexpr std::string_view kPing = "zeltping";
constexpr std::string_view kGetPrinters = "-getPrinters:";
constexpr std::string_view kGetPrintersInfo = "-getPrintersInfo:";
constexpr std::string_view kGetVersion = "-getZeltVersion:";
constexpr std::string_view kUpdate = "-update:";

struct ProxySwitch {
  std::string_view marker;
  std::string_view key;
};
constexpr std::array<ProxySwitch, 5> kProxySwitches = {{
    {"-proxyHost:", "ProxyHost"},
    {"-proxyPort:", "ProxyPort"},
    {"-proxyUser:", "ProxyUser"},
    {"-proxyPass:", "ProxyPass"},
    {"-proxyAuth:", "ProxyAuth"},
}};

// The markers that make a single "korvalenvi:" argument a list of words rather than one print-job URL.
constexpr std::array<std::string_view, 11> kUrlModeMarkers = {
    "-proxyHost:", "-proxyPort:", "-proxyUser:",    "-proxyPass:", "-proxyAuth:", kPing,
    kAbout,        kGetPrinters,  kGetPrintersInfo, kGetVersion,   kUpdate};

// The word without as many leading characters as the marker has, wherever the marker was found.
std::string ValueAfter(const std::string& word, std::string_view marker) {
  // With the 11 characters of "-proxyPort:", the word "-proxyPort:8080" gives "8080"; a word no
  // longer than its marker gives an empty value.
  return word.size() > marker.size() ? word.substr(marker.size()) : std::string();
}

}  // namespace

std::vector<std::string> SplitUrlWords(std::string_view text) {
  std::vector<std::string> words;
  // The loop stores a word before it tests for the end, so without this an empty text would yield
  // one empty word.
  if (text.empty()) return words;
  size_t i = 0;
  for (;;) {
    std::string word;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // The text "a""b" c gives the words a"b and c: the doubled quote adds one quote and
          // keeps the word open. If no closing quote follows, the word takes the rest of the text,
          // spaces included.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            word.push_back('"');
            i += 2;
            continue;
          }
          ++i;  // the closing quote
          break;
        }
        word.push_back(text[i++]);
      }
    }
    // Up to the next space: the whole unquoted word, or what follows a closing quote.
    while (i < text.size() && text[i] != ' ') word.push_back(text[i++]);
    words.push_back(std::move(word));
    if (i >= text.size()) break;
    ++i;  // the separating space; a space at the end yields one more, empty word
  }
  return words;
}

WordList BuildWordList(const std::vector<std::string>& arguments) {
  // The inner call gets a single argument, so it cannot come back into this branch. A link
  // followed by two more arguments gives the link's own words and ignored = 2.
  if (arguments.size() > 1 && ContainsIgnoreCase(arguments[0], kUrlScheme)) {
    WordList link = BuildWordList({arguments[0]});
    link.ignored = arguments.size() - 1;
    return link;
  }
  WordList list;
  // A link without a marker is kept whole, so spaces inside a print-job URL do not split it.
  if (arguments.size() == 1 && ContainsIgnoreCase(arguments[0], kUrlScheme) &&
      std::any_of(kUrlModeMarkers.begin(), kUrlModeMarkers.end(),
                  [&](std::string_view marker) { return ContainsIgnoreCase(arguments[0], marker); })) {
    list.url_mode = true;
    std::string_view rest(arguments[0]);
    // Cuts by length from the front, wherever the scheme was found: "korvalenvi:-getPrinters:u
    // -about" leaves "-getPrinters:u" and "-about".
    rest.remove_prefix(std::min(rest.size(), kUrlScheme.size()));
    list.words = SplitUrlWords(rest);
  } else {
    list.words = arguments;
  }
  return list;
}

void Dispatch(const std::vector<std::string>& arguments, CommandTarget& target) {
  if (arguments.empty()) {
    target.Close();
    return;
  }
  const WordList list = BuildWordList(arguments);
  if (list.ignored > 0) target.ReportIgnoredArguments(list.ignored);
  bool job_command_ran = false;
  bool printer_details_ran = false;

  for (const std::string& word : list.words) {
    // Must equal the whole word, case included, and ends the run: words after it are not looked
    // at.
    if (word == kAbout) {
      target.ShowAboutBox();
      target.Close();
      return;
    }
    if (ContainsIgnoreCase(word, kUrlScheme)) {
      target.ProcessPrintJob(PercentDecode(ValueAfter(word, kUrlScheme)));
      job_command_ran = true;
    } else if (ContainsIgnoreCase(word, kPing)) {
      // The handler gets the whole decoded word, with the marker still in it.
      target.Ping(PercentDecode(word));
    } else if (ContainsIgnoreCase(word, kGetPrinters)) {
      target.SendInstalledPrinters(PercentDecode(ValueAfter(word, kGetPrinters)));
    } else if (ContainsIgnoreCase(word, kGetPrintersInfo)) {
      // The colon that ends the shorter marker keeps "-getPrintersInfo:" from matching the branch
      // above.
      target.SendInstalledPrintersInfo(PercentDecode(ValueAfter(word, kGetPrintersInfo)));
      printer_details_ran = true;
    } else if (ContainsIgnoreCase(word, kGetVersion)) {
      target.SendInstalledVersion(PercentDecode(ValueAfter(word, kGetVersion)));
    } else if (auto proxy = std::find_if(kProxySwitches.begin(), kProxySwitches.end(),
                                         [&](const ProxySwitch& s) {
                                           // In url_mode the proxy markers only cause the link to
                                           // be split; their words are not stored, so a link
                                           // cannot change the proxy settings this way.
                                           return !list.url_mode && ContainsIgnoreCase(word, s.marker);
                                         });
               proxy != kProxySwitches.end()) {
      target.StoreSetting(std::string(proxy->key), ValueAfter(word, proxy->marker));
    } else if (ContainsIgnoreCase(word, kUpdate)) {
      // Closes without any update work and drops the remaining words.
      target.Close();
      return;
    }
  }
  // After a print job or a printer details request, closing is left to the handler.
  if (!job_command_ran && !printer_details_ran) target.Close();
}

}  // namespace korvalen::app
