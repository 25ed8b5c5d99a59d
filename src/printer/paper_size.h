#pragma once

#include <array>
#include <string>
#include <vector>

#include "printer/named_list.h"
#include "printer/printer_types.h"

namespace korvalen::printer {

class TPrinter;

// A paper of the built-in table, used only when the backend delivers no papers (no printer installed).
struct TPaperItem {
  std::string PaperName;
  TPaperRect PaperRect;
};

// The paper model of a printer: the papers the selected printer supports, the current and default paper and
// their rectangles. The list is filled again whenever another printer was selected.
class TPaperSize {
 public:
  // Throws std::invalid_argument when `owner` is null.
  explicit TPaperSize(TPrinter* owner);

  std::string PaperName();
  // Raises "Paper \"%s\" not supported!" for a name outside SupportedPapers (letter case ignored).
  void SetPaperName(const std::string& name);
  std::string DefaultPaperName();
  std::vector<std::string> SupportedPapers();
  const CodeList& SupportedPaperList();
  TPaperRect PaperRect();
  // Raises "Paper \"%s\" not supported!" or "The paper \"%s\" has no defined rectangle!".
  void GetPaperRect(const std::string& name, TPaperRect& rect);

 private:
  void CheckSupportedPapers();
  void FillDefaultPapers();
  int GetDefaultPaperRect(const std::string& name, TPaperRect& rect) const;

  TPrinter* owner_;
  CodeList supported_papers_;
  int last_printer_index_ = -2;
  std::vector<TPaperItem> default_papers_;
  bool default_papers_in_use_ = false;
  int default_paper_index_ = 0;
};

}  // namespace korvalen::printer
