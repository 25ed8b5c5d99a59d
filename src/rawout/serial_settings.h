#pragma once

namespace korvalen::rawout {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kTwo, kOneAndHalf };

// Line settings of a serial printer, from the codes of its printer record.
struct SerialSettings {
  int baud = 110;
  int data_bits = 8;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool xon_xoff = false;  // handshake codes 1 and 3
  bool rts_cts = false;   // handshake codes 2 and 3
};

// Maps the record's codes; a code outside its table leaves that setting at its default.
SerialSettings SerialSettingsFromCodes(int baud, int data_bits, int handshake, int parity, int stop_bits);

}  // namespace korvalen::rawout
