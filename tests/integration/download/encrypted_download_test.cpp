// A download that asks for encryption: the client key and its signature as the server checks them with
// independent tools, and the cookie rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "download_fixture.h"
#include "net/job_download.h"
#include "platform/user_interface.h"
#include "security/rsa_key_xml.h"
#include "security/signing_key.h"
#include "support/server_side.h"
#include "support/system_texts.h"

namespace korvalen::test {
namespace {

using security::test::OpenSsl;
using security::test::QueryValue;

constexpr std::string_view kCookieMissing =
    "qvb_enc_metadata cookie was not found! The print job process was cancelled.";

// The installation's signing key, made by openssl and written in its XML form by the server-side script,
// and named by KORVALEN_SIGNING_KEY_FILE for the test.
class EncryptedDownload : public Download {
 protected:
  EncryptedDownload() { env_.Set(security::kSigningKeyFileVariable, keys_.xml().string()); }

  // The query parameters of a request target, still percent-encoded, in order.
  static std::vector<std::pair<std::string, std::string>> Parameters(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while (at <= query.size()) {
      std::size_t end = query.find('&', at);
      if (end == std::string::npos) end = query.size();
      const std::string part = query.substr(at, end - at);
      const std::size_t equals = part.find('=');
      out.emplace_back(part.substr(0, equals), equals == std::string::npos ? "" : part.substr(equals + 1));
      at = end + 1;
    }
    return out;
  }

  // What the server does with the two values: the key text must be the exact public form, and the
  // signature over it must verify with the public half of the installation's key.
  void ExpectServerAccepts(const std::string& key_parameter, const std::string& signature_parameter,
                           const std::string& expected_key_text) {
    // Both values are percent-encoded base64: "+", "/" and "=" never travel bare.
    for (const std::string* value : {&key_parameter, &signature_parameter})
      EXPECT_EQ(value->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
                std::string::npos)
          << *value;
    const std::string key_text = OpenSsl({"base64", "-d", "-A"}, QueryValue(key_parameter));
    EXPECT_EQ(key_text, expected_key_text);
    security::test::Server server(key_text);  // refuses any other form

    const std::string signature = QueryValue(signature_parameter);
    EXPECT_EQ(signature.size(), 172u);
    EXPECT_TRUE(keys_.Verifies(key_text, signature));
  }

  security::test::SigningKeyFiles keys_;
};

TEST_F(EncryptedDownload, TheSignedClientKeyTravelsAndTheCookieIsKept) {
  nlohmann::json answer = Answer(SingleJob("encrypted bytes", "record"));
  answer["cookies"] = {"other=1", "qvb_enc_metadata=F1|F2|F3|F4; path=/"};
  JobServer server(nlohmann::json::array({answer}));

  std::vector<std::string> keys_sent;
  for (const std::string query : {"id=5&Encrypt=TRUE", "id=6&encrypt=true&encryptPassword=true"}) {
    SCOPED_TRACE(query);
    jobs_.handed.clear();
    EXPECT_THAT(Run(server.Url("/job?" + query)), testing::IsEmpty());
    EXPECT_TRUE(state_.EncryptJob);
    EXPECT_EQ(state_.EncMetadata, "F1|F2|F3|F4; path=/");
    ASSERT_TRUE(state_.ClientKey.has_value());
    ASSERT_EQ(jobs_.handed.size(), 1u);
    EXPECT_EQ(jobs_.handed[0].content, "encrypted bytes");

    const std::vector<std::pair<std::string, std::string>> parameters =
        Parameters(server.Requests().back().query);
    ASSERT_GE(parameters.size(), 3u);
    EXPECT_EQ(server.Requests().back().query.substr(0, query.size() + 1),
              query + "&");  // the URL as given first
    const auto& key = parameters[parameters.size() - 2];
    const auto& signature = parameters.back();
    EXPECT_EQ(key.first, "qvb_pub_key_base64");
    EXPECT_EQ(signature.first, "qvb_pub_key_signature_base64");
    const std::string key_text = security::ExportPublicKey(*state_.ClientKey);
    ExpectServerAccepts(key.second, signature.second, key_text);
    keys_sent.push_back(key_text);
  }
  // Every download makes a new key.
  EXPECT_NE(keys_sent[0], keys_sent[1]);
}

TEST_F(EncryptedDownload, EncryptedPasswordsAloneSendTheKeyAndNeedNoCookie) {
  JobServer server(nlohmann::json::array({Answer(SingleJob("plain bytes", "record"))}));
  EXPECT_THAT(Run(server.Url("/job?encryptPassword=true")), testing::IsEmpty());
  EXPECT_FALSE(state_.EncryptJob);
  EXPECT_TRUE(state_.EncryptPasswords);
  ASSERT_TRUE(state_.ClientKey.has_value());
  ASSERT_EQ(jobs_.handed.size(), 1u);
  const auto parameters = Parameters(server.Requests().back().query);
  ASSERT_EQ(parameters.size(), 3u);
  ExpectServerAccepts(parameters[1].second, parameters[2].second,
                      security::ExportPublicKey(*state_.ClientKey));
}

TEST_F(EncryptedDownload, WithoutTheCookieNothingPrintsWhateverTheStatus) {
  const struct {
    std::string name;
    int status;
    std::vector<std::string> cookies;
  } cases[] = {
      {"a 404 without cookies", 404, {}},  // the cookie message, not the 404 report
      {"a job with an empty cookie", 200, {"qvb_enc_metadata="}},
      {"a cookie of another name", 200, {"qvb_enc_metadata_old=F1|F2|F3|F4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUi ui;
    nlohmann::json answer = Answer(SingleJob("encrypted bytes", "record"), c.status);
    answer["cookies"] = c.cookies;
    JobServer server(nlohmann::json::array({answer}));
    commands::ProcessPrintJob(ui.ui(), server.Url("/job?encrypt=true"), state_, jobs_.Printer());
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, platform::kErrorBoxTitle);
    EXPECT_EQ(ui.shown()[0].text, kCookieMissing);
    EXPECT_TRUE(jobs_.handed.empty());
  }
}

TEST_F(EncryptedDownload, AMissingSigningKeyEndsTheDownloadBeforeAnyRequest) {
  JobServer server(nlohmann::json::array({Answer(SingleJob("content", "record"))}));
  const std::string missing = (keys_.dir() / "no-such-key.xml").string();
  env_.Set(security::kSigningKeyFileVariable, missing);
  const std::string url = server.Url("/job?encrypt=true");

  const std::vector<RecordingUi::Shown> shown = Run(url);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, platform::kErrorBoxTitle);
  EXPECT_EQ(shown[0].text, "The URL '" + url + "' is not valid. The print job process was cancelled.\r\n" +
                               "Error Description: The signing key file " + missing +
                               " cannot be read: " + MissingFileText());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(jobs_.handed.empty());
}

}  // namespace
}  // namespace korvalen::test
