#include "net/job_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalen::net {
namespace {

TEST(JobBuffer, KeepsEveryByteInOrderAcrossGrowth) {
  JobBuffer buffer(64u << 20);
  std::string expected;
  // Pieces of uneven sizes that cross the first reserve and several doublings.
  for (int i = 0; expected.size() < (5u << 20); ++i) {
    const std::string piece(static_cast<std::size_t>(1 + (i * 7919) % 70000),
                            static_cast<char>('a' + i % 26));
    ASSERT_TRUE(buffer.Append(piece));
    expected += piece;
  }
  ASSERT_TRUE(buffer.Append(""));
  EXPECT_EQ(buffer.View(), expected);
  EXPECT_EQ(buffer.Text(), expected);

  buffer.Clear();
  EXPECT_TRUE(buffer.View().empty());
  ASSERT_TRUE(buffer.Append("again"));
  EXPECT_EQ(buffer.View(), "again");
  buffer.Release();
  EXPECT_TRUE(buffer.View().empty());
}

TEST(JobBuffer, RefusesToGrowPastItsLimitAndKeepsWhatItHas) {
  JobBuffer buffer(10);
  EXPECT_TRUE(buffer.Append("0123456789"));
  EXPECT_FALSE(buffer.Append("x"));
  EXPECT_EQ(buffer.RefusalReason(), "The response is larger than 10 bytes");
  EXPECT_EQ(buffer.View(), "0123456789");
}

}  // namespace
}  // namespace korvalen::net
