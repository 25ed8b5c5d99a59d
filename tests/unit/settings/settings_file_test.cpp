#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::settings {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class SettingsFileTest : public testing::Test {
 protected:
  SettingsFileTest() { env_.Unset("DBUS_SESSION_BUS_ADDRESS"); }  // the key file, not a keyring

  std::filesystem::path Folder() const { return dir_ / "Korvalen for Linux"; }
  std::filesystem::path File() const { return Folder() / "zelt5.config"; }
  SettingsFile Settings() const { return SettingsFile(File()); }
  ino_t Inode() const {
    struct stat info {};
    stat(File().c_str(), &info);
    return info.st_ino;
  }

  TempDir dir_;
  test::ScopedEnv env_;
};

TEST_F(SettingsFileTest, ReadingAMissingFileCreatesNoFile) {
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "");
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SettingsFileTest, StoringCreatesAPrivateFileWithTheRootElement) {
  Settings().Access("ProxyPort", "8080");
  std::string text = ReadFile(File());
  EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos) << text;
  EXPECT_NE(text.find("<CONFIG ProxyPort=\"8080\""), std::string::npos) << text;
  struct stat info {};
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Settings().Access("ProxyPort", ""), "8080");
}

TEST_F(SettingsFileTest, StoringTheSameValueLeavesTheFileUntouched) {
  Settings().Access("ProxyHost", "proxy.example");
  ino_t before = Inode();
  Settings().Access("ProxyHost", "proxy.example");
  EXPECT_EQ(Inode(), before);  // every write renames a new file into place
  Settings().Access("ProxyHost", "other.example");
  EXPECT_NE(Inode(), before);
}

TEST_F(SettingsFileTest, DeleteRemovesOnlyWithTheExactLowerCaseWord) {
  Settings().Access("ProxyHost", "proxy.example");
  Settings().Access("ProxyHost", "delete");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "");
  EXPECT_EQ(ReadFile(File()).find("ProxyHost"), std::string::npos);
  Settings().Access("ProxyHost", "Delete");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "Delete");
  Settings().Access("ProxyUser", "delete");  // removing a missing key is fine
}

TEST_F(SettingsFileTest, KeysOfAnotherRootElementAreHonoured) {
  std::filesystem::create_directories(Folder());
  WriteFile(File(), "<?xml version=\"1.0\"?>\n<SETTINGS ProxyHost=\"h1\" Other=\"kept\"/>\n");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "h1");
  Settings().Access("ProxyPort", "3128");
  std::string text = ReadFile(File());
  EXPECT_NE(text.find("<SETTINGS"), std::string::npos) << text;
  EXPECT_NE(text.find("Other=\"kept\""), std::string::npos) << text;
  EXPECT_NE(text.find("ProxyPort=\"3128\""), std::string::npos) << text;
}

TEST_F(SettingsFileTest, ValuesWithMarkupCharactersRoundTrip) {
  const std::string value = "a\"b<c>&d'e \xc3\xa9";
  Settings().Access("ProxyUser", value);
  EXPECT_EQ(Settings().Access("ProxyUser", ""), value);
}

TEST_F(SettingsFileTest, ABadFileRaisesAndIsNeverOverwritten) {
  std::filesystem::create_directories(Folder());
  const std::string cases[] = {
      "not xml at all",
      "",
      "<CONFIG ProxyHost=\"a\"",
      "<!DOCTYPE CONFIG [<!ENTITY x \"y\">]><CONFIG ProxyHost=\"&x;\"/>",
      "<CONFIG ProxyHost=\"" + std::string(2 << 20, 'x') + "\"/>",
  };
  for (const std::string& bad : cases) {
    WriteFile(File(), bad);
    EXPECT_THROW(Settings().Access("ProxyHost", ""), SettingsError) << bad.substr(0, 40);
    EXPECT_THROW(Settings().Access("ProxyHost", "new"), SettingsError) << bad.substr(0, 40);
    EXPECT_EQ(ReadFile(File()), bad);
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenRaises) {
  SettingsFile nowhere(dir_ / "missing" / "deeper" / "zelt5.config");  // only the last level is created
  EXPECT_THROW(nowhere.Access("ProxyHost", "x"), SettingsError);
}

TEST_F(SettingsFileTest, WritesLeaveNoTemporaryFilesBehind) {
  for (int i = 0; i < 5; ++i) Settings().Access("ProxyPort", std::to_string(8000 + i));
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".zelt5.config."), std::string::npos) << entry.path();
}

TEST_F(SettingsFileTest, TheProxyPasswordIsStoredProtected) {
  Settings().Access("ProxyPass", "s3cret-Pa55");
  std::string text = ReadFile(File());
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "s3cret-Pa55");

  struct stat info {};
  ASSERT_EQ(stat((Folder() / "zelt5.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ino_t before = Inode();
  Settings().Access("ProxyPass", "s3cret-Pa55");
  EXPECT_EQ(Inode(), before) << "the same password must not rewrite the file";
}

TEST_F(SettingsFileTest, AClearTextPasswordWrittenEarlierIsReadAndProtectedOnTheNextStore) {
  std::filesystem::create_directories(Folder());
  WriteFile(File(), "<?xml version=\"1.0\"?><CONFIG ProxyPass=\"plain-old\"/>");
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "plain-old");
  Settings().Access("ProxyPass", "plain-old");
  EXPECT_EQ(ReadFile(File()).find("plain-old"), std::string::npos);
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "plain-old");
}

TEST_F(SettingsFileTest, AProtectedPasswordNeedsThisUsersKey) {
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
