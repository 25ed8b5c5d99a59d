/*
 * Answers which papers the selected printer offers, which one is current and how large it is in
 * device pixels. The public calls go through CheckSupportedPapers first, which keeps the list of
 * the current selection. When the backend lists no papers, a small built-in table takes over, and
 * default_papers_in_use_ then decides for each later question whether the table or the owner's
 * backend operations answer.
 */
#include "printer/paper_size.h"

#include <cmath>
#include <stdexcept>

#include "printer/printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

struct BuiltInPaper {
  const char* name;
  int width_points;
  int height_points;
};
constexpr std::array<BuiltInPaper, 3> kBuiltInPapers = {{
    {"Letter", 612, 792},
    {"A4", 595, 842},
    {"Legal", 612, 1008},
}};

// Points are 1/72 inch, and the result is rounded to the nearest pixel: A4's 595 points at 300 dpi
// are 2479.17, so 2479.
int32_t PointsToPixels(int points, int dpi) {
  return static_cast<int32_t>(std::lround(static_cast<double>(points) * dpi / 72.0));
}

}  // namespace

TPaperSize::TPaperSize(TPrinter* owner) : owner_(owner) {
  if (owner_ == nullptr) throw std::invalid_argument("TMediaSize.Create, aOwner must be defined!");
}

// The list is reused only while it is non-empty and the printer index is unchanged; the initial -2
// matches no index.
void TPaperSize::CheckSupportedPapers() {
  if (!supported_papers_.Empty() && owner_->PrinterIndex() == last_printer_index_) return;
  // Must come before the enumeration, so that DoEnumPapers asks about a selected printer; it may
  // also change the index stored below.
  owner_->DefaultSelection();
  supported_papers_.Clear();
  default_papers_in_use_ = false;
  owner_->DoEnumPapers(supported_papers_);
  if (supported_papers_.Empty()) FillDefaultPapers();
  last_printer_index_ = owner_->PrinterIndex();
}

void TPaperSize::FillDefaultPapers() {
  const int xdpi = owner_->XDPI();
  const int ydpi = owner_->YDPI();
  default_papers_.clear();
  for (const auto& paper : kBuiltInPapers) {
    TRect sheet{0, 0, PointsToPixels(paper.width_points, xdpi), PointsToPixels(paper.height_points, ydpi)};
    // Both rectangles are the full sheet, since the table knows no unprintable margins.
    default_papers_.push_back({paper.name, {sheet, sheet}});
    supported_papers_.Add(paper.name);
  }
  default_paper_index_ = 0;
  default_papers_in_use_ = true;
}

std::string TPaperSize::PaperName() {
  CheckSupportedPapers();
  std::string name = default_papers_in_use_
                         ? default_papers_.at(static_cast<size_t>(default_paper_index_)).PaperName
                         : owner_->DoGetPaperName();
  return name.empty() ? DefaultPaperName() : name;
}

void TPaperSize::SetPaperName(const std::string& name) {
  CheckSupportedPapers();
  if (supported_papers_.IndexOf(name) < 0) throw EPrinter(FillMessage("Paper \"%s\" not supported!", name));
  if (name == PaperName()) return;
  if (default_papers_in_use_) {
    for (size_t i = 0; i < default_papers_.size(); ++i) {
      if (SameText(default_papers_[i].PaperName, name)) default_paper_index_ = static_cast<int>(i);
    }
  } else {
    owner_->DoSetPaperName(name);
  }
}

std::string TPaperSize::DefaultPaperName() {
  CheckSupportedPapers();
  return default_papers_in_use_ ? default_papers_.front().PaperName : owner_->DoGetDefaultPaperName();
}

std::vector<std::string> TPaperSize::SupportedPapers() {
  return SupportedPaperList().Names();
}

const CodeList& TPaperSize::SupportedPaperList() {
  CheckSupportedPapers();
  return supported_papers_;
}

TPaperRect TPaperSize::PaperRect() {
  TPaperRect rect;
  GetPaperRect(PaperName(), rect);
  return rect;
}

void TPaperSize::GetPaperRect(const std::string& name, TPaperRect& rect) {
  rect = {};
  CheckSupportedPapers();
  if (supported_papers_.IndexOf(name) < 0) throw EPrinter(FillMessage("Paper \"%s\" not supported!", name));
  const int result =
      default_papers_in_use_ ? GetDefaultPaperRect(name, rect) : owner_->DoGetPaperRect(name, rect);
  if (result < 0) throw EPrinter(FillMessage("The paper \"%s\" has no defined rectangle!", name));
}

int TPaperSize::GetDefaultPaperRect(const std::string& name, TPaperRect& rect) const {
  rect = {};
  for (const auto& paper : default_papers_) {
    if (!SameText(paper.PaperName, name)) continue;
    // The table holds portrait sheets, so the turn is made on each read and a later change of
    // orientation takes effect without a refill.
    rect = IsLandscape(owner_->Orientation()) ? TurnedForLandscape(paper.PaperRect) : paper.PaperRect;
    return 1;
  }
  return -1;
}

}  // namespace korvalen::printer
