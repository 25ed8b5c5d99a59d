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
#include "server_side.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::security {
namespace {

using korvalen::test::ReadFile;
using korvalen::test::TempDir;
using korvalen::test::WriteFile;
using test::Tool;
using test::TryTool;

// An installation signing key made by openssl, its XML form written by the server-side script, and the
// public half the server verifies with.
class SigningKeyFiles {
 public:
  explicit SigningKeyFiles(std::vector<std::string> xml_options = {}) {
    Tool({"openssl", "genrsa", "-out", pem().string(), "1024"});
    Tool({"openssl", "pkey", "-in", pem().string(), "-pubout", "-out", public_pem().string()});
    std::vector<std::string> argv = {"/usr/bin/python3", KORVALEN_SERVER_SIDE_SCRIPT, "signing-key",
                                     pem().string()};
    argv.insert(argv.end(), xml_options.begin(), xml_options.end());
    WriteFile(xml(), Tool(argv));
  }

  std::filesystem::path pem() const { return dir_ / "signing.pem"; }
  std::filesystem::path public_pem() const { return dir_ / "signing-public.pem"; }
  std::filesystem::path xml() const { return dir_ / "signing-key.xml"; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// What the server does with the two query values: decode the signature and check it against the text.
bool ServerAccepts(const SigningKeyFiles& keys, const std::string& text, const std::string& signature) {
  WriteFile(keys.dir() / "text", text);
  WriteFile(keys.dir() / "signature", test::OpenSsl({"base64", "-d", "-A"}, signature));
  test::ToolRun run =
      TryTool({"openssl", "dgst", "-sha1", "-verify", keys.public_pem().string(), "-signature",
               (keys.dir() / "signature").string(), (keys.dir() / "text").string()});
  return run.exit_code == 0 && run.out == "Verified OK\n";
}

TEST(PublicKeySignature, ServerVerifiesTheSignatureOverTheExactText) {
  SigningKeyFiles keys;
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  std::string signature = SignPublicKey(text, keys.xml());

  EXPECT_EQ(signature.size(), 172u);
  EXPECT_EQ(signature.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_TRUE(ServerAccepts(keys, text, signature));
  std::string changed = text;
  changed[30] = changed[30] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ServerAccepts(keys, changed, signature));

  // PKCS #1 v1.5 signatures are deterministic: openssl signing the same text must agree byte for byte.
  WriteFile(keys.dir() / "text", text);
  std::string reference =
      Tool({"openssl", "dgst", "-sha1", "-sign", keys.pem().string(), (keys.dir() / "text").string()});
  EXPECT_EQ(signature, test::OpenSsl({"base64", "-A"}, reference));
}

TEST(PublicKeySignature, MemberOrderAndWhiteSpaceOfTheKeyFileDoNotMatter) {
  SigningKeyFiles keys({"--d-last", "--indent"});
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  EXPECT_TRUE(ServerAccepts(keys, text, SignPublicKey(text, keys.xml())));
}

TEST(PublicKeySignature, KeyFileComesFromTheEnvironmentEachTime) {
  std::optional<std::string> saved;
  if (const char* value = std::getenv(kSigningKeyFileVariable)) saved = value;

  unsetenv(kSigningKeyFileVariable);
  EXPECT_EQ(SigningKeyFile(), "/etc/korvalen/signing-key.xml");
  setenv(kSigningKeyFileVariable, "", 1);
  EXPECT_EQ(SigningKeyFile(), "/etc/korvalen/signing-key.xml");

  SigningKeyFiles first;
  SigningKeyFiles second;
  std::string text = ExportPublicKey(CreateClientKey(kClientKeyBits));
  setenv(kSigningKeyFileVariable, first.xml().c_str(), 1);
  EXPECT_TRUE(ServerAccepts(first, text, SignPublicKey(text)));
  // Nothing is cached: a key replaced between two downloads is the one used for the next signature.
  setenv(kSigningKeyFileVariable, second.xml().c_str(), 1);
  EXPECT_TRUE(ServerAccepts(second, text, SignPublicKey(text)));

  if (saved)
    setenv(kSigningKeyFileVariable, saved->c_str(), 1);
  else
    unsetenv(kSigningKeyFileVariable);
}

TEST(PublicKeySignature, UnusableKeyFilesAreRefusedWithTheReason) {
  SigningKeyFiles keys;
  SigningKeyFiles other;
  const std::string good = ReadFile(keys.xml());
  auto replace_member = [&](const std::string& name, const std::string& value) {
    size_t open = good.find("<" + name + ">") + name.size() + 2;
    return good.substr(0, open) + value + good.substr(good.find("</" + name + ">"));
  };
  auto member_of = [](const std::string& xml, const std::string& name) {
    size_t open = xml.find("<" + name + ">") + name.size() + 2;
    return xml.substr(open, xml.find("</" + name + ">") - open);
  };
  const std::string public_only =
      good.substr(0, good.find("<D>")) + good.substr(good.find("</InverseQ>") + 11);

  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file at all
    std::string reason;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "cannot be read: No such file or directory."},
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
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::path file = dir / "key.xml";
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
  WriteFile(dir / "mixed.xml", replace_member("P", member_of(ReadFile(other.xml()), "P")));
  try {
    SignPublicKey(text, dir / "mixed.xml");
    ADD_FAILURE() << "a mixed key signed";
  } catch (const SigningKeyError& error) {
    EXPECT_THAT(error.what(),
                testing::StartsWith("The signing key file " + (dir / "mixed.xml").string() +
                                    " is not a usable RSA private key: its members do not form a "
                                    "consistent RSA key"));
  }
}

}  // namespace
}  // namespace korvalen::security
