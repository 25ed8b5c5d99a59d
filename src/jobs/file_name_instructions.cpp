#include "jobs/file_name_instructions.h"

#include "common/text.h"
#include "jobs/record_fields.h"
#include "platform/utf8_path.h"
#include "rawout/copy_prefix.h"

namespace korvalen::jobs {
namespace {

constexpr std::string_view kCopiesKey = "PFC=";
constexpr std::string_view kPrintToKey = "_PRINT_TO_";
constexpr std::string_view kBackslashWord = "BACKSLASHCHAR";

std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view word, std::string_view by) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= word.size() && EqualsIgnoreCase(text.substr(i, word.size()), word)) {
      out.append(by);
      i += word.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

CopyInstruction ReadCopyInstruction(std::string_view name) {
  size_t at = name.find(kCopiesKey);
  if (at == std::string_view::npos) return {1, std::string(name)};
  size_t end = at + kCopiesKey.size();
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  std::string_view digits = name.substr(at + kCopiesKey.size(), end - at - kCopiesKey.size());
  // No digits: not a number, and the whole response stops; so does a count above the limit.
  const int copies = rawout::CheckedCopyCount(StrToInt(digits));
  return {copies, std::string(name.substr(0, at)) + std::string(name.substr(end))};
}

std::string CleanFileName(std::string_view name) {
  std::string clean(name);
  for (char& c : clean)
    if (c == '\\' || c == '/') c = '_';
  return clean;
}

std::optional<std::string> PrintToPrinterName(std::string_view name, const std::filesystem::path& path) {
  size_t at = name.find(kPrintToKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view printer = name.substr(at + kPrintToKey.size());
  // The printer name runs up to the extension of the file itself.
  size_t extension = LowerCaseExtension(path).size();
  printer = printer.substr(0, printer.size() >= extension ? printer.size() - extension : 0);
  if (printer == "Default") return std::string(printer);
  return ReplaceAllIgnoreCase(printer, kBackslashWord, "\\");
}

bool KeepFileAfterPrinting(const std::filesystem::path& path) {
  return ContainsIgnoreCase(platform::Utf8FromPath(path), "DEL=F");
}

std::string LowerCaseExtension(const std::filesystem::path& path) {
  std::string name = platform::Utf8FromPath(path.filename());
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace korvalen::jobs
