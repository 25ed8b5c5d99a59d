// Reading and writing single values of the job settings record by their field flags.
#include "printer/dev_mode.h"

#include <gtest/gtest.h>

namespace korvalen::printer {
namespace {

TEST(DevModeValue, ReadsAndWritesByFlag) {
  TDevMode devmode;
  devmode.dmFields = DM_DUPLEX | DM_LOGPIXELS | DM_MEDIATYPE | DM_ORIENTATION;
  devmode.dmDuplex = 2;
  devmode.dmLogPixels = 0xFFFF;
  devmode.dmMediaType = 257;
  devmode.dmOrientation = -3;
  struct Case {
    int32_t flag;
    int32_t expected;
  };
  const Case reads[] = {
      {DM_DUPLEX, 2},
      {DM_LOGPIXELS, 65535},  // unsigned: no sign
      {DM_MEDIATYPE, 257},
      {DM_ORIENTATION, -3},  // signed 16-bit widened with its sign
      {DM_COPIES, -1},       // not in dmFields
      {0, -1},
      {-4, -1},                          // not positive
      {DM_DUPLEX | DM_ORIENTATION, -1},  // names no single field
  };
  for (const Case& c : reads) EXPECT_EQ(GetDevModeValue(devmode, c.flag), c.expected) << c.flag;
}

TEST(DevModeValue, WritesKeepTheLow16BitsAndReturnThePreviousValue) {
  TDevMode devmode;
  devmode.dmFields = DM_DUPLEX | DM_MEDIATYPE;
  devmode.dmDuplex = 1;
  EXPECT_EQ(SetDevModeValue(devmode, DM_DUPLEX, 3), 1);
  EXPECT_EQ(devmode.dmDuplex, 3);
  EXPECT_EQ(SetDevModeValue(devmode, DM_DUPLEX, 0x12345), 3);
  EXPECT_EQ(devmode.dmDuplex, 0x2345);
  EXPECT_EQ(SetDevModeValue(devmode, DM_DUPLEX, 0xFFFF), 0x2345);
  EXPECT_EQ(GetDevModeValue(devmode, DM_DUPLEX), -1);  // the stored bits read back as a signed field
  EXPECT_EQ(SetDevModeValue(devmode, DM_MEDIATYPE, 70000), 0);
  EXPECT_EQ(devmode.dmMediaType, 70000u);
  EXPECT_EQ(SetDevModeValue(devmode, DM_COPIES, 5), -1);  // not carried: nothing written
  EXPECT_EQ(devmode.dmCopies, 0);
  EXPECT_EQ(SetDevModeValue(devmode, DM_DUPLEX | DM_MEDIATYPE, 5), -1);
  EXPECT_EQ(devmode.dmDuplex, -1);
}

}  // namespace
}  // namespace korvalen::printer
