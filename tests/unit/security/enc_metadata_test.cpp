/*
 * Checks how ReadEncMetadata turns a cookie into a pass phrase, salt, IV and iteration count, and
 * how it refuses a bad one. The suite makes one client key pair and one Server built on its public
 * half, which encrypts the four parameters once; the tests join, escape, cut or swap those ready
 * fields to build their cookies. Faults of form, such as too few fields, an oversized cookie or a
 * bad iteration count, must raise MetadataError, while a block that cannot be decrypted must raise
 * CryptoError.
 */
#include "security/enc_metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "security/rsa_key_xml.h"
#include "security/security_error.h"
#include "support/server_side.h"

namespace korvalen::security {
namespace {

using test::Server;
using testing::StartsWith;

// The explicit length is needed because the first byte is zero: without it the constructor would
// stop there and give an empty string.
const std::string kSalt("\x00|;%=\xff\x10\x7c", 8);  // raw bytes, including the cookie's own separators
const std::string kIv("0123456789abcdef");

class EncMetadataTest : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the key generation and these encryptions are
  // not repeated for each test. The order matters: the server is built from the exported public
  // key, and the fields are encrypted by the server.
  static void SetUpTestSuite() {
    key_ = std::make_unique<RsaKeyPair>(CreateClientKey(kClientKeyBits));
    server_ = std::make_unique<Server>(ExportPublicKey(*key_));
    fields_ = {server_->EncryptField("pass phrase"), server_->EncryptField(kSalt), server_->EncryptField(kIv),
               server_->EncryptField("1000")};
  }
  static void TearDownTestSuite() {
    server_.reset();
    key_.reset();
  }

  // The fields stand in the order the reader expects: pass phrase, salt, IV, iteration count.
  static std::string Joined(const std::string& separator) {
    return fields_[0] + separator + fields_[1] + separator + fields_[2] + separator + fields_[3];
  }

  static std::unique_ptr<RsaKeyPair> key_;
  static std::unique_ptr<Server> server_;
  static std::vector<std::string> fields_;
};
std::unique_ptr<RsaKeyPair> EncMetadataTest::key_;
std::unique_ptr<Server> EncMetadataTest::server_;
std::vector<std::string> EncMetadataTest::fields_;

// Leaves '%' alone, so bars already written as %7C are not escaped twice. Both %2B and %2f occur,
// which puts upper and lower case hex digits before the decoder.
std::string EscapeBase64Characters(std::string text) {
  std::string escaped;
  for (char c : text) {
    if (c == '+')
      escaped += "%2B";
    else if (c == '/')
      escaped += "%2f";
    else if (c == '=')
      escaped += "%3D";
    else
      escaped += c;
  }
  return escaped;
}

// Breaks go in before source characters 64, 128 and so on, and the '=' padding is dropped, so the
// decoder must skip the breaks and cope without padding.
std::string WithLineBreaksAndNoPadding(const std::string& field) {
  std::string broken;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '=') continue;
    if (i > 0 && i % 64 == 0) broken += "\r\n";
    broken += field[i];
  }
  return broken;
}

std::string Changed(std::string field) {
  // The new letter differs from the old one whatever that was, and it is still base64. The block
  // therefore keeps its length, passes the size check and fails in the decryption itself. The
  // field must have more than 50 characters.
  field[50] = field[50] == 'A' ? 'B' : 'A';
  return field;
}

// The accepted forms fix two rules: the value ends at the first semicolon, plain or written as
// %3B, and fields after the fourth are ignored. The value given twice, for example, splits into
// eight fields, of which the first four count.
TEST_F(EncMetadataTest, EveryFormTheCookieArrivesInGivesTheSameParameters) {
  const struct {
    const char* name;
    std::string cookie;
  } cases[] = {
      {"plain", Joined("|")},
      {"attributes after the value", Joined("|") + "; path=/; HttpOnly"},
      {"attributes holding bars", Joined("|") + ";a|b|c"},
      {"escaped bars", Joined("%7C")},
      {"escaped bars in lower case", Joined("%7c")},
      {"every base64 sign escaped", EscapeBase64Characters(Joined("%7C")) + "%3B%20path=/"},
      {"a fifth field", Joined("|") + "|ignored"},
      {"the value twice", Joined("|") + "|" + Joined("|")},
      {"line breaks, no padding", WithLineBreaksAndNoPadding(fields_[0]) + "|" +
                                      WithLineBreaksAndNoPadding(fields_[1]) + "|" + fields_[2] + "|" +
                                      WithLineBreaksAndNoPadding(fields_[3])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEncryptMetadata metadata = ReadEncMetadata(c.cookie, *key_);
    EXPECT_EQ(metadata.Passphrase, "pass phrase");
    EXPECT_EQ(metadata.Salt, kSalt);
    EXPECT_EQ(metadata.IV, kIv);
    EXPECT_EQ(metadata.Iterations, 1000);
  }
}

// Digits with an optional minus sign count as a number, so "-5" gets the range message but "+5"
// does not. A number too long for an integer type must also be reported as out of range. Leading
// zeros do not mean octal: "0001000" is 1000.
TEST_F(EncMetadataTest, IterationCountMustBeADecimalNumberInRange) {
  const std::string kNotDecimal = "The iteration count of the encrypted metadata is not a decimal number.";
  auto out_of_range = [](const std::string& text) {
    return "The iteration count of the encrypted metadata (" + text +
           ") lies outside the accepted range of 1 to 10000000.";
  };
  const struct {
    std::string text;
    int32_t iterations;  // 0: refused with `message`
    std::string message;
  } cases[] = {
      {"1", 1, ""},
      {"0001000", 1000, ""},
      {"10000000", 10000000, ""},
      {"0", 0, out_of_range("0")},
      {"-5", 0, out_of_range("-5")},
      {"10000001", 0, out_of_range("10000001")},
      {"99999999999999999999999", 0, out_of_range("99999999999999999999999")},
      {"", 0, kNotDecimal},
      {"12a", 0, kNotDecimal},
      {" 1000", 0, kNotDecimal},
      {"1000\n", 0, kNotDecimal},
      {"+5", 0, kNotDecimal},
      {"0x10", 0, kNotDecimal},
      {"1e3", 0, kNotDecimal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("iteration count \"" + c.text + "\"");
    std::string cookie =
        fields_[0] + "|" + fields_[1] + "|" + fields_[2] + "|" + server_->EncryptField(c.text);
    // Zero can mark the refused cases because it lies outside the accepted range itself.
    if (c.iterations != 0) {
      EXPECT_EQ(ReadEncMetadata(cookie, *key_).Iterations, c.iterations);
      continue;
    }
    try {
      ReadEncMetadata(cookie, *key_);
      // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const MetadataError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST_F(EncMetadataTest, MalformedValuesAreRefusedBeforeAnyBlockIsDecrypted) {
  // The first field does not decrypt: reaching it would raise CryptoError instead of the expected error.
  const std::string junk = server_->EncryptField("x").substr(0, 40);
  const struct {
    const char* name;
    std::string cookie;
    std::string message;
  } cases[] = {
      {"empty", "", "The encrypted metadata has 1 field; four fields separated by \"|\" are needed."},
      {"three fields", junk + "|" + junk + "|" + junk,
       "The encrypted metadata has 3 fields; four fields separated by \"|\" are needed."},
      {"fourth bar inside the attributes", junk + "|" + junk + "|" + junk + "; a|b",
       "The encrypted metadata has 3 fields; four fields separated by \"|\" are needed."},
      {"escaped semicolon before the bars", junk + "%3B|" + junk + "|" + junk + "|" + junk,
       "The encrypted metadata has 1 field; four fields separated by \"|\" are needed."},
      {"one megabyte", Joined("|") + "; " + std::string(1 << 20, 'a'),
       "The encrypted metadata is " + std::to_string(Joined("|").size() + 2 + (1 << 20)) +
           " bytes long; at most 16384 are accepted."},
  };
  for (const auto& c : cases) {
    try {
      ReadEncMetadata(c.cookie, *key_);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const MetadataError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
  }
}

TEST_F(EncMetadataTest, BlocksThatDoNotDecryptRaiseTheRsaError) {
  RsaKeyPair other_key = CreateClientKey(kClientKeyBits);
  Server other_server(ExportPublicKey(other_key));
  const std::string kNoDecrypt = "The RSA block does not decrypt with the client key: ";
  const struct {
    const char* name;
    std::string cookie;
    std::string message;  // a prefix when it ends with ": "
  } cases[] = {
      {"encrypted for another key",
       fields_[0] + "|" + other_server.EncryptField(kSalt) + "|" + fields_[2] + "|" + fields_[3], kNoDecrypt},
      {"not base64 at all", fields_[0] + "|" + fields_[1] + "|!!!!|" + fields_[3],
       "The RSA block has 0 bytes; the client key decrypts blocks of 128 bytes."},
      {"empty field", "|" + fields_[1] + "|" + fields_[2] + "|" + fields_[3],
       "The RSA block has 0 bytes; the client key decrypts blocks of 128 bytes."},
      {"cut short", fields_[0] + "|" + fields_[1] + "|" + fields_[2] + "|" + fields_[3].substr(0, 100),
       "The RSA block has 75 bytes; the client key decrypts blocks of 128 bytes."},
      {"two values run together", Joined("|") + "," + Joined("|"),
       "The RSA block has 256 bytes; the client key decrypts blocks of 128 bytes."},
      {"one character changed", fields_[0] + "|" + fields_[1] + "|" + Changed(fields_[2]) + "|" + fields_[3],
       kNoDecrypt},
  };
  // Characters outside the base64 alphabet are skipped, so "!!!!" decodes to 0 bytes. Cutting a
  // field to 100 characters leaves 100 / 4 * 3 = 75 bytes, and the two values joined by a comma
  // make the fourth field two blocks long, 2 * 128 = 256 bytes.
  for (const auto& c : cases) {
    try {
      ReadEncMetadata(c.cookie, *key_);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const CryptoError& error) {
      // Messages ending in ": " go on with a reason that the test does not fix, so only their
      // beginning is compared.
      if (c.message.ends_with(": ")) {
        EXPECT_THAT(error.what(), StartsWith(c.message)) << c.name;
      } else {
        EXPECT_EQ(error.what(), c.message) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace korvalen::security
