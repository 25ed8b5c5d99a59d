#pragma once

#include <cstdint>

#include "printer/printer_types.h"

// The Windows headers define these names as macros of the same values; the constants below take their place.
#undef DM_ORIENTATION
#undef DM_PAPERSIZE
#undef DM_PAPERLENGTH
#undef DM_PAPERWIDTH
#undef DM_SCALE
#undef DM_COPIES
#undef DM_DEFAULTSOURCE
#undef DM_PRINTQUALITY
#undef DM_COLOR
#undef DM_DUPLEX
#undef DM_YRESOLUTION
#undef DM_TTOPTION
#undef DM_COLLATE
#undef DM_LOGPIXELS
#undef DM_ICMMETHOD
#undef DM_ICMINTENT
#undef DM_MEDIATYPE
#undef DM_DITHERTYPE
#undef DMORIENT_PORTRAIT
#undef DMORIENT_LANDSCAPE
#undef DMDUP_SIMPLEX
#undef DMDUP_VERTICAL
#undef DMDUP_HORIZONTAL

namespace korvalen::printer {

// Field flags of the job settings record; a value can be read or written only when its flag is in dmFields.
inline constexpr int32_t DM_ORIENTATION = 0x00000001;
inline constexpr int32_t DM_PAPERSIZE = 0x00000002;
inline constexpr int32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr int32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr int32_t DM_SCALE = 0x00000010;
inline constexpr int32_t DM_COPIES = 0x00000100;
inline constexpr int32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr int32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr int32_t DM_COLOR = 0x00000800;
inline constexpr int32_t DM_DUPLEX = 0x00001000;
inline constexpr int32_t DM_YRESOLUTION = 0x00002000;
inline constexpr int32_t DM_TTOPTION = 0x00004000;
inline constexpr int32_t DM_COLLATE = 0x00008000;
inline constexpr int32_t DM_LOGPIXELS = 0x00020000;
inline constexpr int32_t DM_ICMMETHOD = 0x00800000;
inline constexpr int32_t DM_ICMINTENT = 0x01000000;
inline constexpr int32_t DM_MEDIATYPE = 0x02000000;
inline constexpr int32_t DM_DITHERTYPE = 0x04000000;

inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr int16_t DMDUP_SIMPLEX = 1;
inline constexpr int16_t DMDUP_VERTICAL = 2;
inline constexpr int16_t DMDUP_HORIZONTAL = 3;

// The job settings of a printer: the working copy of the selected printer, and the shape in which a
// printer's saved defaults are read and changed. Paper, tray and media type codes are the backend's codes
// (for CUPS, positions + 1 in the printer's lists; 0 = none).
struct TDevMode {
  uint32_t dmFields = 0;
  int16_t dmOrientation = 0;
  int16_t dmPaperSize = 0;
  int16_t dmPaperLength = 0;
  int16_t dmPaperWidth = 0;
  int16_t dmScale = 0;
  int16_t dmCopies = 0;
  int16_t dmDefaultSource = 0;
  int16_t dmPrintQuality = 0;
  int16_t dmColor = 0;
  int16_t dmDuplex = 0;
  int16_t dmYResolution = 0;
  int16_t dmTTOption = 0;
  int16_t dmCollate = 0;
  uint16_t dmLogPixels = 0;
  uint32_t dmICMMethod = 0;
  uint32_t dmICMIntent = 0;
  uint32_t dmMediaType = 0;
  uint32_t dmDitherType = 0;

  bool Has(int32_t flag) const { return (dmFields & static_cast<uint32_t>(flag)) != 0; }
};

// The value of the field a flag names (16-bit fields widened with their sign, dmLogPixels without); -1 when
// the flag is not in dmFields, not positive, or names no field.
int32_t GetDevModeValue(const TDevMode& devmode, int32_t flag);

// The settings store the side to bind on relative to the sheet; the mode is relative to the page as read, so
// the two trade long and short edge in landscape. Codes other than the three read as one-sided.
TDuplexMode DuplexModeOf(int duplex, bool landscape);
// The settings' code of a mode; PrinterDefault, which a caller replaces first, reads as one-sided.
int16_t DuplexCodeOf(TDuplexMode mode, bool landscape);

// Stores `value` (its low 16 bits for 16-bit fields) and returns the previous value; -1 and nothing written
// when the flag is not in dmFields, not positive, or names no field.
int32_t SetDevModeValue(TDevMode& devmode, int32_t flag, int32_t value);

}  // namespace korvalen::printer
