#include "net/proxy_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace korvalen::net {
namespace {

// A settings file in memory that records which keys were read.
struct Settings {
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> read = {};

  ProxySettings Proxy() {
    return ReadProxySettings([this](std::string_view key) {
      read.emplace_back(key);
      const auto found = values.find(key);
      return found == values.end() ? std::string() : found->second;
    });
  }
};

TEST(ReadProxySettings, NoHostMeansNoProxyAndNothingElseIsRead) {
  Settings settings{.values = {{"ProxyPort", "80a"}, {"ProxyUser", "u"}, {"ProxyAuth", "BASIC"}}};
  const ProxySettings proxy = settings.Proxy();
  EXPECT_FALSE(proxy.enabled);
  EXPECT_EQ(settings.read, std::vector<std::string>{"ProxyHost"});
}

TEST(ReadProxySettings, TakesPortUserPasswordAndAuthentication) {
  const struct {
    std::map<std::string, std::string, std::less<>> values;
    int port;
    ProxyAuth auth;
  } cases[] = {
      {{{"ProxyPort", ""}}, 3128, ProxyAuth::kClientDefault},
      {{{"ProxyPort", "8080"}}, 8080, ProxyAuth::kClientDefault},
      {{{"ProxyPort", "1"}, {"ProxyAuth", "NTLM"}}, 1, ProxyAuth::kNtlm},
      {{{"ProxyPort", "65535"}, {"ProxyAuth", "DIGEST"}}, 65535, ProxyAuth::kDigest},
      {{{"ProxyPort", "0"}, {"ProxyAuth", "BASIC"}}, 3128, ProxyAuth::kBasic},
      {{{"ProxyPort", "70000"}, {"ProxyAuth", "ntlm"}}, 3128, ProxyAuth::kClientDefault},
      {{{"ProxyPort", "-8080"}, {"ProxyAuth", "Basic"}}, 3128, ProxyAuth::kClientDefault},
      {{{"ProxyPort", "+8080"}, {"ProxyAuth", " BASIC"}}, 8080, ProxyAuth::kClientDefault},
  };
  for (const auto& c : cases) {
    Settings settings{.values = c.values};
    settings.values["ProxyHost"] = "proxy.example";
    settings.values["ProxyUser"] = "alice";
    settings.values["ProxyPass"] = "s3cret:@";
    const ProxySettings proxy = settings.Proxy();
    EXPECT_TRUE(proxy.enabled);
    EXPECT_EQ(proxy.host, "proxy.example");
    EXPECT_EQ(proxy.port, c.port) << settings.values["ProxyPort"];
    EXPECT_EQ(proxy.auth, c.auth) << settings.values["ProxyAuth"];
    EXPECT_EQ(proxy.user, "alice");
    EXPECT_EQ(proxy.password, "s3cret:@");
  }
}

TEST(ReadProxySettings, APortThatIsNotAnIntegerIsAnError) {
  for (const char* port : {"80a", "a80", " 80", "80 ", "8.0", "0x50", "+", "-", "+-1", "99999999999"}) {
    Settings settings{.values = {{"ProxyHost", "proxy.example"}, {"ProxyPort", port}}};
    try {
      settings.Proxy();
      ADD_FAILURE() << "accepted " << port;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), "'" + std::string(port) + "' is not a valid integer value");
    }
  }
}

TEST(ProxyUrl, NamesAnHttpProxyAndRefusesHostsThatSmuggleMore) {
  const auto url = [](std::string host, int port) {
    ProxySettings proxy;
    proxy.enabled = true;
    proxy.host = std::move(host);
    proxy.port = port;
    return ProxyUrl(proxy);
  };
  EXPECT_EQ(url("proxy.example", 3128), "http://proxy.example:3128");
  EXPECT_EQ(url("127.0.0.1", 8080), "http://127.0.0.1:8080");
  EXPECT_EQ(url("::1", 3128), "http://[::1]:3128");
  EXPECT_EQ(url("[::1]", 3128), "http://[::1]:3128");
  for (const char* host :
       {"socks5://proxy", "proxy:9999", "user@proxy", "proxy/path", "pro xy", "proxy#x", ""})
    EXPECT_THROW(url(host, 3128), std::invalid_argument) << host;
}

}  // namespace
}  // namespace korvalen::net
