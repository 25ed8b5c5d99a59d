// The options trailer at the end of job files and the PDF options read from it.
#include "render/options_trailer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "common/base64.h"
#include "common/convert_error.h"
#include "render/pdf/pdf_options.h"
#include "security/openssl/openssl_key.h"
#include "security/rsa_key_pair.h"
#include "support/job_container.h"
#include "support/recording_ui.h"

namespace korvalen::render {
namespace {

using test::OptionsTrailer;

// The body holds bars of its own and ends in a line break, so a reader that split the whole file
// at bars would return pieces of the body as fields. Only the length at the very end tells where
// the trailer starts.
const std::string kPdfBody = "%PDF-1.4\n...binary|with|bars...\n%%EOF\n";

TEST(OptionsTrailer, LengthCountsTheWholeTrailer) {
  // The eleven fields and their ten bars take 21 characters, and "|24" adds three more. The length
  // thus counts its own digits and the bar before them.
  EXPECT_EQ(OptionsTrailer("1|0|A|0|0|N|0|D|0|0|1"), "1|0|A|0|0|N|0|D|0|0|1|24");
  const std::vector<std::string> fields =
      ReadTrailerFields(kPdfBody + OptionsTrailer("1|0|A|0|0|N|0|D|0|0|1"), 11);
  // The length comes back as a twelfth entry after the eleven fields asked for. It does not count
  // towards those eleven, as the ten-field case in the next test shows.
  EXPECT_EQ(fields, (std::vector<std::string>{"1", "0", "A", "0", "0", "N", "0", "D", "0", "0", "1", "24"}));
}

TEST(OptionsTrailer, UnreadableTrailersFailWithTheirReason) {
  struct Case {
    std::string content;
    std::string message;
  };
  // In "a|b|500" the length is a good number but the whole content is 7 bytes. In the last case a
  // length of 6 takes only "|0|1|6", which splits into an empty field, "0" and "1" before the
  // length, hence 3 fields.
  const std::vector<Case> cases = {
      {"", "The file has no options trailer (no \"|\" found)"},
      {"%PDF-1.4 no trailer at all", "The file has no options trailer (no \"|\" found)"},
      {"a|b|", "The options trailer has no length after its last \"|\""},
      {"a|b|12x", "The options trailer length \"12x\" is not a valid number"},
      {"a|b|99999999999999999999",
       "The options trailer length \"99999999999999999999\" is not a valid number"},
      {"a|b|500", "The options trailer length 500 is larger than the file (7 bytes)"},
      {kPdfBody + OptionsTrailer("1|0|A|0|0|N|0|D|0|0"), "The options trailer has 10 fields; 11 are needed"},
      // A length that cuts into the fields leaves too few of them.
      {"1|0|A|0|0|N|0|D|0|0|1|6", "The options trailer has 3 fields; 11 are needed"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped because only the error matters. ADD_FAILURE does not end the loop,
      // so one content that is wrongly accepted does not hide the cases after it.
      ReadTrailerFields(c.content, 11);
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const ETrailerError& error) {
      EXPECT_EQ(error.what(), c.message) << c.content;
    }
  }
}

TEST(OptionsTrailer, FieldConversions) {
  // A leading 1 is enough to switch a flag on, so "1yes" counts, while the word "true" and an
  // empty field leave it off.
  EXPECT_TRUE(TrailerFlag("1"));
  EXPECT_TRUE(TrailerFlag("1yes"));
  EXPECT_FALSE(TrailerFlag(""));
  EXPECT_FALSE(TrailerFlag("0"));
  EXPECT_FALSE(TrailerFlag("true"));
  EXPECT_EQ(TrailerInteger("3"), 3);
  // Integers are strict where flags are lenient: an empty field or a fraction raises an error and
  // does not become 0 or 1.
  EXPECT_THROW(TrailerInteger(""), EConvertError);
  EXPECT_THROW(TrailerInteger("1.5"), EConvertError);
  // Padding missing and stray characters are tolerated.
  EXPECT_EQ(TrailerBase64("c2VjcmV0"), "secret");
  // The line break in the middle is skipped, and the final "MQ" gives the character 1 although its
  // two padding signs are absent.
  EXPECT_EQ(TrailerBase64("c2Vj\r\ncmV0MQ"), "secret1");
}

class PdfOptionsTest : public ::testing::Test {
 protected:
  // The result starts from a default-constructed TWPDFOptions, so a member that no field changes
  // still shows its default. The key may be null when the password field is not encrypted.
  // Conversion errors pass through to the test.
  TWPDFOptions Read(const std::string& fields, const security::RsaKeyPair* key = nullptr) {
    TWPDFOptions options;
    ReadPdfOptions(kPdfBody + OptionsTrailer(fields), key, options, recording_.ui());
    return options;
  }
  test::RecordingUi recording_;
};

TEST_F(PdfOptionsTest, EveryFieldLandsInItsMember) {
  // No key is given, so the password is only decoded from base64. Both free texts travel as
  // base64, whose alphabet has no bar that could split a field.
  const TWPDFOptions options =
      Read("1|1|2-4,7|1|3|" + Base64Encode("pass word") + "|1|" + Base64Encode("Turn it over") + "|1|1|1");
  EXPECT_TRUE(options.Grayscale);
  EXPECT_TRUE(options.PrintAnnotations);
  EXPECT_EQ(options.PageRange, "2-4,7");
  EXPECT_TRUE(options.ReverseOrder);
  EXPECT_EQ(options.Rotation, 3);
  EXPECT_EQ(options.Password, "pass word");
  EXPECT_TRUE(options.ManualDuplex);
  EXPECT_EQ(options.DuplexMessage, "Turn it over");
  EXPECT_TRUE(options.AutoRotate);
  EXPECT_TRUE(options.AutoCenter);
  EXPECT_EQ(options.PageScaling, 1);
  EXPECT_TRUE(recording_.shown().empty());
}

TEST_F(PdfOptionsTest, MarkersKeepTheDefaults) {
  // N in the password field and D in the message field stand for "keep the default". They are not
  // decoded as base64 text.
  const TWPDFOptions options = Read("0|0||0|0|N|0|D|0|0|0");
  EXPECT_EQ(options.Password, "");
  EXPECT_EQ(options.DuplexMessage, kDefaultDuplexMessage);
  EXPECT_EQ(options.PageRange, "");
  EXPECT_FALSE(options.Grayscale);
}

TEST_F(PdfOptionsTest, ANonNumericIntegerFieldFailsTheRead) {
  EXPECT_THROW(Read("0|0|A|0|x|N|0|D|0|0|0"), EConvertError);
  // The bar at the end makes the eleventh field empty, not absent. The field count is therefore
  // met, and it is the integer conversion that raises the error.
  EXPECT_THROW(Read("0|0|A|0|0|N|0|D|0|0|"), EConvertError);
}

std::string EncryptFor(const security::RsaKeyPair& key, const std::string& plain) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(OpenSslKey(key), nullptr);
  EVP_PKEY_encrypt_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
  size_t size = 0;
  // With a null output the call only reports the largest size the block can take. The second call
  // fills the buffer and sets the size really used, to which the string is then cut.
  EVP_PKEY_encrypt(context, nullptr, &size, reinterpret_cast<const unsigned char*>(plain.data()),
                   plain.size());
  std::string block(size, '\0');
  EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(block.data()), &size,
                   reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  EVP_PKEY_CTX_free(context);
  block.resize(size);
  return block;
}

TEST_F(PdfOptionsTest, AnEncryptedPasswordIsDecryptedWithTheClientKey) {
  // A 1024-bit RSA key gives blocks of 128 bytes, and PKCS #1 v1.5 padding takes at least 11 of
  // them, so a password of up to 117 bytes fits in one block.
  const security::RsaKeyPair key = security::CreateClientKey(1024);
  const TWPDFOptions options =
      Read("1|0|A|0|0|" + Base64Encode(EncryptFor(key, "open sesame")) + "|0|D|0|0|0", &key);
  EXPECT_EQ(options.Password, "open sesame");
  EXPECT_TRUE(options.Grayscale);
}

TEST_F(PdfOptionsTest, APasswordThatDoesNotDecryptLeavesEveryDefault) {
  const security::RsaKeyPair key = security::CreateClientKey(1024);
  // The decoded password is 11 bytes, not a 128-byte block, so it cannot be decrypted. The other
  // fields ask for values that differ from the defaults, so an option set before the failure would
  // show in the checks below.
  const TWPDFOptions options = Read("1|1|2|1|1|" + Base64Encode("not a block") + "|1|D|1|1|1", &key);
  EXPECT_FALSE(options.Grayscale);
  EXPECT_EQ(options.PageRange, "");
  EXPECT_EQ(options.Rotation, 0);
  EXPECT_EQ(options.Password, "");
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].title, "Korvalen Error");
  // rfind with position 0 matches only at the start of the text, so this is a prefix test. What
  // follows the line break is left open.
  EXPECT_EQ(recording_.shown()[0].text.rfind("Error while decrypting password: CryptoError\r\n", 0), 0u)
      << recording_.shown()[0].text;
}

}  // namespace
}  // namespace korvalen::render
