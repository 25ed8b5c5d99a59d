/*
 * Checks that SignPublicKey signs the exported public key text so that the holder of the matching
 * signing key can verify it, and that it refuses unusable key files with a precise reason.
 * SigningKeyFiles supplies the key as XML for the code under test and as PEM for the openssl tool,
 * which gives an independent reference. The key file is either passed as a path or, when left out,
 * found through SigningKeyFile and the environment.
 */
#include "security/public_key_signature.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "security/rsa_key_pair.h"
#include "security/rsa_key_xml.h"
#include "security/security_error.h"
#include "security/signing_key.h"
#include "support/scoped_env.h"
#include "support/server_side.h"
#include "support/system_texts.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace korvalen::security {
namespace {

using korvalen::test::ReadFile;
using korvalen::test::RunTool;
using korvalen::test::TempDir;
using korvalen::test::WriteFile;

using test::SigningKeyFiles;

TEST(PublicKeySignature, ServerVerifiesTheSignatureOverTheExactText) {
  SigningKeyFiles keys;
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  std::string signature = SignPublicKey(text, keys.xml());

  // A signature of 128 bytes gives 43 groups of four base64 characters, 172 in all, with no room
  // for line breaks.
  EXPECT_EQ(signature.size(), 172u);
  EXPECT_EQ(signature.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_TRUE(keys.Verifies(text, signature));
  std::string changed = text;
  // The replacement differs from whatever stood there, so the text has really changed and the old
  // signature must fail.
  changed[30] = changed[30] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(keys.Verifies(changed, signature));

  // PKCS #1 v1.5 signatures are deterministic: openssl signing the same text must agree byte for byte.
  WriteFile(keys.dir() / "text", text);
  std::string reference =
      RunTool({"openssl", "dgst", "-sha1", "-sign", keys.pem().string(), (keys.dir() / "text").string()});
  // The -A option keeps openssl's base64 on one line; its usual line breaks would make the
  // comparison fail.
  EXPECT_EQ(signature, test::OpenSsl({"base64", "-A"}, reference));
}

// Members have to be found by name and not by position, and white space between them has to be
// ignored.
TEST(PublicKeySignature, MemberOrderAndWhiteSpaceOfTheKeyFileDoNotMatter) {
  SigningKeyFiles keys({"--d-last", "--indent"});
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  EXPECT_TRUE(keys.Verifies(text, SignPublicKey(text, keys.xml())));
}

TEST(PublicKeySignature, KeyFileComesFromTheEnvironmentEachTime) {
  korvalen::test::ScopedEnv env;
  env.Unset(kSigningKeyFileVariable);
  EXPECT_EQ(SigningKeyFile(), "/etc/korvalen/signing-key.xml");
  // A variable that is set but empty counts as unset and gives the default path.
  env.Set(kSigningKeyFileVariable, "");
  EXPECT_EQ(SigningKeyFile(), "/etc/korvalen/signing-key.xml");

  SigningKeyFiles first;
  SigningKeyFiles second;
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  env.Set(kSigningKeyFileVariable, first.xml().string());
  EXPECT_TRUE(first.Verifies(text, SignPublicKey(text)));
  // Nothing is cached: a key replaced between two downloads is the one used for the next signature.
  env.Set(kSigningKeyFileVariable, second.xml().string());
  // The text is the same as before, so only reading the variable and the file again can yield a
  // signature that the second key verifies.
  EXPECT_TRUE(second.Verifies(text, SignPublicKey(text)));
}

TEST(PublicKeySignature, UnusableKeyFilesAreRefusedWithTheReason) {
  SigningKeyFiles keys;
  SigningKeyFiles other;
  const std::string good = ReadFile(keys.xml());
  auto replace_member = [&](const std::string& name, const std::string& value) {
    // The 2 stands for the angle brackets: "<DQ>" is the name's 2 characters plus 2. Searching
    // with the brackets keeps "P" from matching inside "DP".
    size_t open = good.find("<" + name + ">") + name.size() + 2;
    return good.substr(0, open) + value + good.substr(good.find("</" + name + ">"));
  };
  auto member_of = [](const std::string& xml, const std::string& name) {
    size_t open = xml.find("<" + name + ">") + name.size() + 2;
    return xml.substr(open, xml.find("</" + name + ">") - open);
  };
  // Cuts from the start of D to the end of InverseQ, whose closing tag has 11 characters. This
  // relies on D standing ahead of InverseQ in the file; in the other order the second piece would
  // bring D back in.
  const std::string public_only =
      good.substr(0, good.find("<D>")) + good.substr(good.find("</InverseQ>") + 11);

  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file at all
    std::string reason;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "cannot be read: " + korvalen::test::MissingFileText()},
      {"empty", "", "is empty."},
      {"too large", std::string(65 * 1024, ' '), "is too large to hold an RSA key."},
      {"not xml", "not a key",
       "is not a usable RSA private key: it is not well-formed XML (No document element found)."},
      {"other root", "<RSAKey><Modulus>AQAB</Modulus></RSAKey>",
       "is not a usable RSA private key: its root element is not RSAKeyValue."},
      {"public part only", public_only,
       "is not a usable RSA private key: it has no private part (element D is missing)."},
      {"member not base64", replace_member("P", "not*base64"),
       "is not a usable RSA private key: element P is not a base64 number."},
      {"member empty", replace_member("DQ", ""),
       "is not a usable RSA private key: element DQ is not a base64 number."},
  };
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  // The cases go from file to content: existence, size, XML form, root element, then the single
  // members. Unlike the cookie fields, a member with a character outside base64 is refused, not
  // skipped over.
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::path file = dir / "key.xml";
    // Without content no file is created, which keeps "missing" apart from "empty", where a file
    // of zero bytes exists.
    if (c.content) WriteFile(file, *c.content);
    try {
      SignPublicKey(text, file);
      ADD_FAILURE() << c.name;
    } catch (const SigningKeyError& error) {
      EXPECT_EQ(error.what(), "The signing key file " + file.string() + " " + c.reason) << c.name;
    }
  }

  // A folder, and a key whose P belongs to another key, which would sign what nobody can verify.
  TempDir dir;
  try {
    SignPublicKey(text, dir.path());
    ADD_FAILURE() << "a folder signed";
  } catch (const SigningKeyError& error) {
    EXPECT_EQ(error.what(), "The signing key file " + dir.path().string() + " is not a regular file.");
  }
  // The foreign P is a valid base64 number, so the checks on single members pass. Only a check of
  // the members against each other can notice that it does not fit the modulus.
  WriteFile(dir / "mixed.xml", replace_member("P", member_of(ReadFile(other.xml()), "P")));
  try {
    SignPublicKey(text, dir / "mixed.xml");
    ADD_FAILURE() << "a mixed key signed";
  } catch (const SigningKeyError& error) {
    // Only the beginning is compared, since the message may go on with further detail.
    EXPECT_THAT(error.what(),
                testing::StartsWith("The signing key file " + (dir / "mixed.xml").string() +
                                    " is not a usable RSA private key: its members do not form a "
                                    "consistent RSA key"));
  }
}

}  // namespace
}  // namespace korvalen::security
