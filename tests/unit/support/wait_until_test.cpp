#include "support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/thrown_message.h"

namespace korvalen::test {
namespace {

using std::chrono::milliseconds;
using testing::MatchesRegex;

TEST(WaitUntil, ReturnsOnceTheConditionHoldsAndAsksNoMoreAfterThat) {
  int asked = 0;
  WaitUntil([&] { return ++asked == 3; }, std::chrono::minutes(1), "the third question");
  EXPECT_EQ(asked, 3);
}

// A wait that gives up says what it waited for and how long, with the details asked for only then.
TEST(WaitUntil, ThrowsWithWhatItWaitedForAndTheTimeWhenItGivesUp) {
  int details_asked = 0;
  const auto details = [&] {
    ++details_asked;
    return std::string("--- end of the log ---");
  };
  const std::string message = ThrownMessage<std::runtime_error>(
      [&] { WaitUntil([] { return false; }, milliseconds(50), "a condition that never holds", details); });
  EXPECT_THAT(message,
              MatchesRegex("waited [0-9]+ ms for a condition that never holds\n--- end of the log ---"));
  EXPECT_EQ(details_asked, 1);
  EXPECT_THAT(
      ThrownMessage<std::runtime_error>([] { WaitUntil([] { return false; }, milliseconds(0), "nothing"); }),
      MatchesRegex("waited [0-9]+ ms for nothing"));
}

// A condition that holds already is no failure, even with no time to wait.
TEST(WaitUntil, AsksTheConditionAtLeastOnceEvenWithoutTime) {
  int asked = 0;
  WaitUntil([&] { return ++asked > 0; }, milliseconds(0), "the first answer");
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace korvalen::test
