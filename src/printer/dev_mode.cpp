/*
 * Gives access to the numeric fields of a device mode by flag, and translates duplex codes to and
 * from binding edges. A flag is resolved to a typed pointer into the record, so one getter and one
 * setter serve fields of different width and sign. Both refuse a flag that the record does not
 * report as present.
 */
#include "printer/dev_mode.h"

#include <variant>

namespace korvalen::printer {

namespace {

using FieldPointer = std::variant<std::monostate, int16_t*, uint16_t*, uint32_t*>;

// The flag must be a single one: a combination such as DM_COPIES | DM_COLOR matches no case and
// yields monostate.
FieldPointer Field(TDevMode& devmode, int32_t flag) {
  switch (flag) {
    case DM_ORIENTATION:
      return &devmode.dmOrientation;
    case DM_PAPERSIZE:
      return &devmode.dmPaperSize;
    case DM_PAPERLENGTH:
      return &devmode.dmPaperLength;
    case DM_PAPERWIDTH:
      return &devmode.dmPaperWidth;
    case DM_SCALE:
      return &devmode.dmScale;
    case DM_COPIES:
      return &devmode.dmCopies;
    case DM_DEFAULTSOURCE:
      return &devmode.dmDefaultSource;
    case DM_PRINTQUALITY:
      return &devmode.dmPrintQuality;
    case DM_COLOR:
      return &devmode.dmColor;
    case DM_DUPLEX:
      return &devmode.dmDuplex;
    case DM_YRESOLUTION:
      return &devmode.dmYResolution;
    case DM_TTOPTION:
      return &devmode.dmTTOption;
    case DM_COLLATE:
      return &devmode.dmCollate;
    case DM_LOGPIXELS:
      return &devmode.dmLogPixels;
    case DM_ICMMETHOD:
      return &devmode.dmICMMethod;
    case DM_ICMINTENT:
      return &devmode.dmICMIntent;
    case DM_MEDIATYPE:
      return &devmode.dmMediaType;
    case DM_DITHERTYPE:
      return &devmode.dmDitherType;
    default:
      return std::monostate{};
  }
}

// The field's own type decides the sign: the bits 0xFFFF read as -1 from an int16_t field but as
// 65535 from a uint16_t one. A result of -1 can therefore be a stored value as well as a failure.
int32_t Read(const FieldPointer& field) {
  if (auto* p = std::get_if<int16_t*>(&field)) return **p;
  if (auto* p = std::get_if<uint16_t*>(&field)) return **p;
  if (auto* p = std::get_if<uint32_t*>(&field)) return static_cast<int32_t>(**p);
  return -1;
}

}  // namespace

int32_t GetDevModeValue(const TDevMode& devmode, int32_t flag) {
  if (flag <= 0 || !devmode.Has(flag)) return -1;
  return Read(Field(const_cast<TDevMode&>(devmode), flag));
}

int32_t SetDevModeValue(TDevMode& devmode, int32_t flag, int32_t value) {
  if (flag <= 0 || !devmode.Has(flag)) return -1;
  const FieldPointer field = Field(devmode, flag);
  if (std::holds_alternative<std::monostate>(field)) return -1;
  // The old value is the result, so it has to be read before the write below.
  const int32_t previous = Read(field);
  // Only the low 16 bits reach a 16-bit field: 65537 is stored as 1, and 40000 in a signed field
  // becomes -25536.
  if (auto* p = std::get_if<int16_t*>(&field))
    **p = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  if (auto* p = std::get_if<uint16_t*>(&field)) **p = static_cast<uint16_t>(value & 0xFFFF);
  if (auto* p = std::get_if<uint32_t*>(&field)) **p = static_cast<uint32_t>(value);
  return previous;
}

// Landscape swaps the two edges. DuplexCodeOf reverses this only when given the same orientation:
// DMDUP_HORIZONTAL in landscape becomes LongEdge, and that in landscape becomes DMDUP_HORIZONTAL
// again.
TDuplexMode DuplexModeOf(int duplex, bool landscape) {
  switch (duplex) {
    case DMDUP_VERTICAL:
      return landscape ? TDuplexMode::ShortEdge : TDuplexMode::LongEdge;
    case DMDUP_HORIZONTAL:
      return landscape ? TDuplexMode::LongEdge : TDuplexMode::ShortEdge;
    default:
      return TDuplexMode::OneSided;
  }
}

int16_t DuplexCodeOf(TDuplexMode mode, bool landscape) {
  switch (mode) {
    case TDuplexMode::LongEdge:
      return landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    case TDuplexMode::ShortEdge:
      return landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    default:
      return DMDUP_SIMPLEX;
  }
}

}  // namespace korvalen::printer
