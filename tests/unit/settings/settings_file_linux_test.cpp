// What the settings file is on Linux: mode 0600, a new file renamed into place, and the per-user key file
// that protects the proxy password where no keyring answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings_file_fixture.h"

namespace korvalen::settings {
namespace {

using test::WriteFile;

class SettingsFileOnLinux : public SettingsFileTest {
 protected:
  ino_t Inode() const {
    struct stat info {};
    stat(File().c_str(), &info);
    return info.st_ino;
  }
  mode_t Mode(const std::filesystem::path& file) const {
    struct stat info {};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 0777;
  }
};

TEST_F(SettingsFileOnLinux, TheFileAndTheKeyAreThisUsersOnly) {
  Settings().Access("ProxyPort", "8080");
  EXPECT_EQ(Mode(File()), 0600u);
  Settings().Access("ProxyPass", "s3cret-Pa55");
  EXPECT_EQ(Mode(Folder() / "zelt5.key"), 0600u);
}

TEST_F(SettingsFileOnLinux, StoringTheSameValueLeavesTheFileUntouched) {
  Settings().Access("ProxyHost", "proxy.example");
  ino_t before = Inode();
  Settings().Access("ProxyHost", "proxy.example");
  EXPECT_EQ(Inode(), before);  // every write renames a new file into place
  Settings().Access("ProxyHost", "other.example");
  EXPECT_NE(Inode(), before);
}

TEST_F(SettingsFileOnLinux, AProtectedPasswordNeedsThisUsersKey) {
  Settings().Access("ProxyPass", "secret");
  std::filesystem::remove(Folder() / "zelt5.key");
  EXPECT_THROW(Settings().Access("ProxyPass", ""), std::exception);

  Settings().Access("ProxyPass", "secret");  // a new key: the old value is replaced, not an error
  WriteFile(Folder() / "zelt5.key", std::string(32, 'k'));
  chmod((Folder() / "zelt5.key").c_str(), 0600);
  EXPECT_THROW(Settings().Access("ProxyPass", ""), std::exception);  // a different key cannot open it
  chmod((Folder() / "zelt5.key").c_str(), 0644);
  EXPECT_THROW(Settings().Access("ProxyPass", ""), std::exception);  // a key others can read is refused
}

}  // namespace
}  // namespace korvalen::settings
