/*
 * Checks how numeric codes for baud rate, data bits, flow control, parity and stop bits, passed in
 * that order, become serial settings, with a fallback for each code that is not known.
 */
#include "rawout/serial_settings.h"

#include <gtest/gtest.h>

namespace korvalen::rawout {
namespace {

TEST(SerialSettingsFromCodes, MapsKnownCodesAndKeepsDefaultsForOthers) {
  SerialSettings s = SerialSettingsFromCodes(9600, 7, 2, 2, 2);
  EXPECT_EQ(s.baud, 9600);
  EXPECT_EQ(s.data_bits, 7);
  EXPECT_EQ(s.parity, Parity::kEven);
  EXPECT_EQ(s.stop_bits, StopBits::kTwo);
  EXPECT_FALSE(s.xon_xoff);
  EXPECT_TRUE(s.rts_cts);

  // Every argument here is unknown, and each field falls back by itself: 9601 gives 110 baud
  // rather than the nearest rate, and 9 data bits give 8.
  SerialSettings odd = SerialSettingsFromCodes(9601, 9, 7, 5, 4);
  EXPECT_EQ(odd.baud, 110);
  EXPECT_EQ(odd.data_bits, 8);
  EXPECT_EQ(odd.parity, Parity::kNone);
  EXPECT_EQ(odd.stop_bits, StopBits::kOne);
  EXPECT_FALSE(odd.xon_xoff || odd.rts_cts);

  EXPECT_EQ(SerialSettingsFromCodes(0, 0, 0, 0, 3).stop_bits, StopBits::kOneAndHalf);
  EXPECT_EQ(SerialSettingsFromCodes(0, 0, 0, 3, 0).parity, Parity::kMark);
  EXPECT_EQ(SerialSettingsFromCodes(0, 0, 0, 4, 0).parity, Parity::kSpace);
  SerialSettings both = SerialSettingsFromCodes(0, 0, 3, 0, 0);
  EXPECT_TRUE(both.xon_xoff && both.rts_cts);
  EXPECT_TRUE(SerialSettingsFromCodes(0, 0, 1, 0, 0).xon_xoff);
  for (int rate : {14400, 56000, 128000, 256000, 921600})
    EXPECT_EQ(SerialSettingsFromCodes(rate, 8, 0, 0, 1).baud, rate);
}

}  // namespace
}  // namespace korvalen::rawout
