// The nine options of a ".wtif" trailer and the image left before it.
#include "render/image/tiff_options.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"
#include "common/convert_error.h"
#include "render/options_trailer.h"
#include "support/job_container.h"

namespace korvalen::render {
namespace {

using test::OptionsTrailer;

// The length 4 keeps the zero byte after "II*". The bars among the pixels must stay part of the
// image and not be read as field separators.
const std::string kImage = std::string("II*\0", 4) + "pixels|with|bars";

TEST(TiffOptions, FieldsInOrderAndTheImageWithoutTrailer) {
  TWTIFOptions options;
  const std::string content =
      kImage + OptionsTrailer("1|2-3,5|1|3|1|" + Base64Encode("Turn over") + "|1|1|1");
  EXPECT_EQ(ReadTiffOptions(content, options), kImage);
  EXPECT_TRUE(options.Grayscale);
  EXPECT_EQ(options.PageRange, "2-3,5");
  EXPECT_TRUE(options.ReverseOrder);
  EXPECT_EQ(options.Rotation, 3);
  EXPECT_TRUE(options.ManualDuplex);
  EXPECT_EQ(options.DuplexMessage, "Turn over");
  EXPECT_TRUE(options.AutoRotate);
  EXPECT_TRUE(options.AutoCenter);
  EXPECT_EQ(options.PageScaling, 1);
}

TEST(TiffOptions, DefaultsAndTheBuiltInPrompt) {
  TWTIFOptions options;
  // The sixth field is "D" instead of Base64 text, and that selects the built-in prompt.
  EXPECT_EQ(ReadTiffOptions(kImage + OptionsTrailer("0||0|0|x|D|0|0|0"), options), kImage);
  EXPECT_FALSE(options.Grayscale);
  EXPECT_FALSE(options.ManualDuplex);  // only "1" sets a flag
  EXPECT_EQ(options.PageRange, "");
  EXPECT_EQ(options.DuplexMessage, kDefaultDuplexMessage);
  EXPECT_EQ(options.PageScaling, 0);
}

// The first trailer has eight fields instead of nine, the second has a rotation that is no number,
// and the third content has no trailer. In the second, the page range "A" stands before the bad
// rotation, so "kept" survives only if no option is stored until the fields have been read.
TEST(TiffOptions, UnreadableTrailersLeaveTheOptionsAlone) {
  TWTIFOptions options;
  options.PageRange = "kept";
  EXPECT_THROW(ReadTiffOptions(kImage + OptionsTrailer("0|A|0|0|0|D|0|0"), options), ETrailerError);
  EXPECT_THROW(ReadTiffOptions(kImage + OptionsTrailer("0|A|0|x|0|D|0|0|0"), options), EConvertError);
  EXPECT_THROW(ReadTiffOptions(std::string("II*\0 no trailer", 15), options), ETrailerError);
  EXPECT_EQ(options.PageRange, "kept");
}

}  // namespace
}  // namespace korvalen::render
