#include "net/encryption_request.h"

#include <gtest/gtest.h>

namespace korvalen::net {
namespace {

TEST(EncryptionRequest, TheQueryAsksInAnyLetterCase) {
  const struct {
    std::string url;
    bool encrypt_job;
    bool encrypt_passwords;
  } cases[] = {
      {"http://h/job?id=1&encrypt=true", true, false},
      {"http://h/job?ENCRYPT=TRUE", true, false},
      {"http://h/job?encryptPassword=true", false, true},
      {"http://h/job?a=1&encryptpassword=TRUE&encrypt=true", true, true},
      {"http://h/job?xencrypt=truex", true, false},  // found anywhere in the query
      {"http://h/job?encrypt=false", false, false},
      {"http://h/encrypt=true/job?id=1", false, false},  // not the query
      {"http://h/job?id=1#encrypt=true", false, false},  // the anchor is not the query
      {"http://h/job", false, false},
  };
  for (const auto& c : cases) {
    const EncryptionRequest request = ReadEncryptionRequest(c.url);
    EXPECT_EQ(request.encrypt_job, c.encrypt_job) << c.url;
    EXPECT_EQ(request.encrypt_passwords, c.encrypt_passwords) << c.url;
  }
}

}  // namespace
}  // namespace korvalen::net
