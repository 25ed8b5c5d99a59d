// The options trailers of ".wdoc" and ".wxls" job files.
#include "render/office/office_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/base64.h"
#include "render/duplex_prompt.h"
#include "render/options_trailer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace korvalen::render {
namespace {

class OfficeOptionsTest : public ::testing::Test {
 protected:
  // A document body with the trailer "<fields>|L" appended.
  std::filesystem::path JobFile(const std::string& fields, const std::string& body = "PK\x03\x04 document") {
    const std::string trailer = fields + "|";
    std::string length = std::to_string(trailer.size() + 1);
    while (std::to_string(trailer.size() + length.size()) != length)
      length = std::to_string(trailer.size() + length.size());
    const std::filesystem::path path = folder_.path() / "01_letter.wdoc";
    korvalen::test::WriteFile(path, body + trailer + length);
    return path;
  }

  korvalen::test::TempDir folder_;
  korvalen::test::RecordingUi recording_;
};

TEST_F(OfficeOptionsTest, WordFieldsInTheirPlaces) {
  TWDOCOptions options;
  ReadWordOptions(
      JobFile("1-3,7|1|" + Base64Encode("s3cre").substr(0, 7) + "|1|" + Base64Encode("Turn over")), nullptr,
      options, recording_.ui());
  EXPECT_EQ(options.PageRange, "1-3,7");
  EXPECT_TRUE(options.ReverseOrder);
  EXPECT_TRUE(options.ManualDuplex);
  EXPECT_EQ(options.Password, "s3cre");  // padding missing: decoded leniently
  EXPECT_EQ(options.DuplexMessage, "Turn over");

  ReadWordOptions(JobFile("A||N|0|D"), nullptr, options, recording_.ui());
  EXPECT_EQ(options.PageRange, "A");
  EXPECT_FALSE(options.ReverseOrder);
  EXPECT_FALSE(options.ManualDuplex);
  EXPECT_EQ(options.Password, "N");
  EXPECT_EQ(options.DuplexMessage, kDefaultDuplexMessage);
  EXPECT_TRUE(recording_.shown().empty());
}

TEST_F(OfficeOptionsTest, ExcelFieldsAndTheirErrors) {
  TWXLSOptions options;
  ReadExcelOptions(JobFile("2|5|N"), nullptr, options, recording_.ui());
  EXPECT_EQ(options.FromPage, 2);
  EXPECT_EQ(options.ToPage, 5);
  EXPECT_EQ(options.Password, "N");
  EXPECT_ANY_THROW(ReadExcelOptions(JobFile("x|0|N"), nullptr, options, recording_.ui()));
  EXPECT_THROW(ReadExcelOptions(JobFile("0|N"), nullptr, options, recording_.ui()), ETrailerError);
  EXPECT_THROW(ReadExcelOptions(JobFile("no trailer", ""), nullptr, options, recording_.ui()), ETrailerError);
}

TEST_F(OfficeOptionsTest, TrailerBehindALargeDocumentIsFound) {
  TWXLSOptions options;
  ReadExcelOptions(JobFile("0|3|N", std::string(300 * 1024, 'x')), nullptr, options, recording_.ui());
  EXPECT_EQ(options.ToPage, 3);
}

TEST_F(OfficeOptionsTest, PasswordThatDoesNotDecryptLeavesTheCallersRecord) {
  const security::RsaKeyPair key = security::CreateClientKey(1024);
  TWDOCOptions options;
  ReadWordOptions(JobFile("2-3|1|" + Base64Encode("not an RSA block") + "|1|D"), &key, options,
                  recording_.ui());
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].text.rfind("Error while decrypting password: ", 0), 0u)
      << recording_.shown()[0].text;
  EXPECT_EQ(options.PageRange, "");
  EXPECT_FALSE(options.ManualDuplex);
  EXPECT_EQ(options.Password, "");
}

}  // namespace
}  // namespace korvalen::render
