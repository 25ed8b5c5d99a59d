#include "net/request.h"

#include <gtest/gtest.h>

namespace korvalen::net {
namespace {

TEST(FormEncode, EscapesEverythingButUnreservedBytes) {
  EXPECT_EQ(FormEncode({{"printersInfoContent", "W3siZXJyb3IiOiJ4In1d+/="}}),
            "printersInfoContent=W3siZXJyb3IiOiJ4In1d%2B%2F%3D");
  EXPECT_EQ(FormEncode({{"a b", "1&2"}, {"c", ""}, {"\xC3\xBC", "-._~"}}), "a%20b=1%262&c=&%C3%BC=-._~");
  EXPECT_EQ(FormEncode({}), "");
}

TEST(Request, MakesItsUrlAnewForEveryAttempt) {
  int calls = 0;
  const Request request = Request::Get([&calls] { return "http://h/?n=" + std::to_string(++calls); });
  EXPECT_EQ(request.make_url(), "http://h/?n=1");
  EXPECT_EQ(request.make_url(), "http://h/?n=2");
  EXPECT_EQ(Request::PostForm("http://h/?printersInfo", {{"k", "v"}}).form_body, "k=v");
}

}  // namespace
}  // namespace korvalen::net
