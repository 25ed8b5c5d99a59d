#include "rawout/copy_prefix.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvalen::rawout
