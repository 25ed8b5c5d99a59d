// The private folder for job files on every system: made for this user alone in the folder the system names
// for temporary files, and refused when anything else stands in its place. How a folder is closed to others
// and what stands in its place are each system's own (support/temp_root.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/temp_folder.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/temp_root.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public testing::Test {
 protected:
  fs::path Expected() const { return temp_ / test::PrivateFolderName(); }
  // Both ways to the folder refuse it with the same message.
  void ExpectRefused(const std::string& what) const {
    const std::string refusal = "The temporary folder " + Utf8FromPath(Expected()) +
                                " is not a private folder of this user; remove it and try again";
    for (const auto& open : {+[] { PrivateTempFolder(); }, +[] { ExistingPrivateTempFolder(); }}) {
      try {
        open();
        ADD_FAILURE() << what << " was taken";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), refusal) << what;
      }
    }
  }

  test::TempRoot temp_;
};

TEST_F(PrivateFolderTest, IsMadeInTheFolderThatTmpNamesForThisUserAlone) {
  EXPECT_EQ(ExistingPrivateTempFolder(), std::nullopt);
  const fs::path folder = PrivateTempFolder();
  EXPECT_EQ(folder, Expected());
  EXPECT_TRUE(test::IsOwnFolder(folder));
  EXPECT_EQ(PrivateTempFolder(), folder) << "an existing private folder is taken again";
  EXPECT_EQ(ExistingPrivateTempFolder(), folder);
}

TEST_F(PrivateFolderTest, RefusesAFileOrAFolderOthersMayUse) {
  test::WriteFile(Expected(), "planted");
  ExpectRefused("a file");
  ASSERT_TRUE(fs::remove(Expected()));
  test::MakeFolderOthersMayRead(Expected());
  ExpectRefused("a folder everyone may read");
}

TEST_F(PrivateFolderTest, RefusesALink) {
  const fs::path target = temp_ / "elsewhere";
  fs::create_directory(target);
  if (!test::MakeFolderLink(Expected(), target)) GTEST_SKIP() << "this system makes no link";
  ExpectRefused("a link");
  EXPECT_TRUE(fs::is_empty(target)) << "nothing was made where the link points";
  test::RemoveLink(Expected());
}

TEST_F(PrivateFolderTest, RefusesAFolderOfAnotherOwner) {
  if (!test::MakeFolderOfAnotherOwner(Expected())) GTEST_SKIP() << "this user cannot give a folder away";
  ExpectRefused("a folder of another user");
}

TEST(TickCount, CountsTheMillisecondsOfTheSystem) {
  const uint32_t before = test::SystemTickCount();
  const uint32_t count = TickCount();
  EXPECT_LE(count - before, 1000u) << "the same clock, wrapping the same way";
}

}  // namespace
}  // namespace korvalen::platform
