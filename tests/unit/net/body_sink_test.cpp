#include "net/body_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalen::net {
namespace {

TEST(TextSink, KeepsTheFirstBytesUpToItsLimitAndCountsTheRest) {
  TextSink sink(10);
  EXPECT_TRUE(sink.Append("0123"));
  EXPECT_TRUE(sink.Append("456789ab"));
  EXPECT_TRUE(sink.Append(std::string(1000, 'z')));
  EXPECT_EQ(sink.Text(), "0123456789");
  EXPECT_EQ(sink.BytesNotKept(), 1002u);
}

TEST(TextSink, KeepsBinaryBytesAsTheyCame) {
  TextSink sink;
  const std::string bytes("a\0b\xff", 4);
  sink.Append(bytes);
  EXPECT_EQ(sink.Text(), bytes);
  EXPECT_EQ(sink.BytesNotKept(), 0u);
}

TEST(ByteSink, KeepsEverythingUpToItsLimitAndRefusesMore) {
  ByteSink sink(8);
  EXPECT_TRUE(sink.Append("cpjg"));
  EXPECT_TRUE(sink.Append(std::string("\x02\0\0\0", 4)));
  EXPECT_FALSE(sink.Append("x"));
  EXPECT_EQ(sink.Bytes().size(), 8u);
  EXPECT_EQ(sink.RefusalReason(), "The response is larger than 8 bytes");
  EXPECT_EQ(sink.TakeBytes().size(), 8u);
}

}  // namespace
}  // namespace korvalen::net
