#pragma once

#include <cstdint>

namespace korvalen::printer {

// The stored numbers of these enumerations are part of the printers report and the job records.
enum class TPrinterOrientation { Portrait = 0, Landscape = 1, ReverseLandscape = 2, ReversePortrait = 3 };
enum class TPrinterState { NotDefined = 0, Ready = 1, Printing = 2, Stopped = 3 };
enum class TPrinterType { Local = 0, Network = 1 };
// PrinterDefault is accepted only when setting: it stands for the printer's own default.
enum class TDuplexMode { PrinterDefault = 0, OneSided = 1, LongEdge = 2, ShortEdge = 3 };

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// Both rectangles are in printer device pixels: the whole sheet with its origin at the sheet's corner, and
// the printable area within it.
struct TPaperRect {
  TRect PhysicalRect;
  TRect WorkRect;
  bool operator==(const TPaperRect&) const = default;
};

// The same sheet turned a quarter for the landscape orientations: what was the top margin becomes the left.
TPaperRect TurnedForLandscape(const TPaperRect& portrait);

bool IsLandscape(TPrinterOrientation orientation);

}  // namespace korvalen::printer
