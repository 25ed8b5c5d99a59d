#include "rawout/copy_prefix.h"

#include <gtest/gtest.h>

#include "common/convert_error.h"

namespace korvalen::rawout {
namespace {

TEST(ReadCopyPrefix, ReadsTheCountAndSkipsTheEndCharacter) {
  struct Case {
    std::string content;
    int copies;
    std::string data;
  };
  const Case cases[] = {
      {"PCC=2|^XA^FDlabel^XZ", 2, "^XA^FDlabel^XZ"},
      {"PCC2|ABC", 1, "PCC2|ABC"},  // no "=": no prefix
      {"PCC=9|", 1, "PCC=9|"},      // six bytes are too short for a prefix
      {"PCC=3Xdata", 3, "data"},    // any character ends the digits and is skipped
      {std::string("PCC=12|\x1b@\x00x", 11), 12, std::string("\x1b@\x00x", 4)},
      {"PCC=0|nothing", 0, "nothing"},
      {"pcc=2|abcdef", 1, "pcc=2|abcdef"},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    CopyPrefix prefix = ReadCopyPrefix(c.content);
    EXPECT_EQ(prefix.copies, c.copies) << c.content;
    EXPECT_EQ(DeviceData(c.content, prefix), c.data) << c.content;
  }
}

TEST(ReadCopyPrefix, RefusesAPrefixWithoutAUsableNumber) {
  for (const std::string content : {"PCC=|label", "PCC=XYZlabel", "PCC=1234567", "PCC=99999999999|x"})
    EXPECT_THROW(ReadCopyPrefix(content), EConvertError) << content;
  try {
    ReadCopyPrefix("PCC=|label");
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'' is not a valid integer value");
  }
}

// A count far beyond what any job needs would keep the printer and the program busy for hours.
TEST(ReadCopyPrefix, CountsAboveTheSpoolersLimitAreRefused) {
  EXPECT_EQ(ReadCopyPrefix("PCC=9999|x").copies, 9999);
  for (const std::string content : {"PCC=10000|x", "PCC=2147483647|x"})
    EXPECT_THROW(ReadCopyPrefix(content), ETooManyCopies) << content;
  try {
    ReadCopyPrefix("PCC=10000|x");
  } catch (const ETooManyCopies& error) {
    EXPECT_STREQ(error.what(), "The job asks for 10000 copies; at most 9999 copies can be printed");
  }
}

}  // namespace
}  // namespace korvalen::rawout
