/*
 * Translates numeric printer codes into serial line settings. It starts from the defaults of
 * SerialSettings and overwrites a field only for a recognised code, so bad input is never
 * reported.
 */
#include "rawout/serial_settings.h"

#include <algorithm>
#include <array>

namespace korvalen::rawout {
namespace {

constexpr std::array<int, 18> kBaudRates = {110,    300,    600,    1200,   2400,   4800,
                                            9600,   14400,  19200,  38400,  56000,  57600,
                                            115200, 128000, 230400, 256000, 460800, 921600};

}  // namespace

SerialSettings SerialSettingsFromCodes(int baud, int data_bits, int handshake, int parity, int stop_bits) {
  SerialSettings settings;
  // A rate outside the table, such as 12345, leaves the default of 110.
  if (std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end()) settings.baud = baud;
  if (data_bits >= 5 && data_bits <= 8) settings.data_bits = data_bits;
  switch (parity) {
    case 1:
      settings.parity = Parity::kOdd;
      break;
    case 2:
      settings.parity = Parity::kEven;
      break;
    case 3:
      settings.parity = Parity::kMark;
      break;
    case 4:
      settings.parity = Parity::kSpace;
      break;
    default:
      break;
  }
  // Code 2 means two stop bits and 3 means one and a half; others keep one.
  switch (stop_bits) {
    case 2:
      settings.stop_bits = StopBits::kTwo;
      break;
    case 3:
      settings.stop_bits = StopBits::kOneAndHalf;
      break;
    default:
      break;
  }
  // Handshake 3 turns on both kinds of flow control; 0 or an unknown code turns on neither.
  settings.xon_xoff = handshake == 1 || handshake == 3;
  settings.rts_cts = handshake == 2 || handshake == 3;
  return settings;
}

}  // namespace korvalen::rawout
