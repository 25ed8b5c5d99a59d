/*
 * Tests a settings file whose reading, storing and deleting all go through Access: an empty value
 * reads, "delete" removes and other values are stored. Settings() builds a new object on the same
 * path for each call, so a read does not depend on the object that stored the value. The fixture
 * gives each test a temporary folder. Storing creates the program's folder inside it, while tests
 * that write the file by hand must create that folder first.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include "settings_file_fixture.h"

namespace korvalen::settings {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST_F(SettingsFileTest, ReadingAMissingFileCreatesNoFile) {
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "");
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SettingsFileTest, StoringCreatesAFileWithTheRootElement) {
  Settings().Access("ProxyPort", "8080");
  std::string text = ReadFile(File());
  EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos) << text;
  EXPECT_NE(text.find("<CONFIG ProxyPort=\"8080\""), std::string::npos) << text;
  EXPECT_EQ(Settings().Access("ProxyPort", ""), "8080");
}

TEST_F(SettingsFileTest, DeleteRemovesOnlyWithTheExactLowerCaseWord) {
  Settings().Access("ProxyHost", "proxy.example");
  Settings().Access("ProxyHost", "delete");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "");
  EXPECT_EQ(ReadFile(File()).find("ProxyHost"), std::string::npos);
  // With a capital letter the word is an ordinary value and is stored.
  Settings().Access("ProxyHost", "Delete");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "Delete");
  Settings().Access("ProxyUser", "delete");  // removing a missing key is fine
}

TEST_F(SettingsFileTest, KeysOfAnotherRootElementAreHonoured) {
  std::filesystem::create_directories(Folder());
  // The root is not the CONFIG that a new file gets; a later store must keep its name and the
  // attribute Other, which no call here touches.
  WriteFile(File(), "<?xml version=\"1.0\"?>\n<SETTINGS ProxyHost=\"h1\" Other=\"kept\"/>\n");
  EXPECT_EQ(Settings().Access("ProxyHost", ""), "h1");
  Settings().Access("ProxyPort", "3128");
  std::string text = ReadFile(File());
  EXPECT_NE(text.find("<SETTINGS"), std::string::npos) << text;
  EXPECT_NE(text.find("Other=\"kept\""), std::string::npos) << text;
  EXPECT_NE(text.find("ProxyPort=\"3128\""), std::string::npos) << text;
}

TEST_F(SettingsFileTest, ValuesWithMarkupCharactersRoundTrip) {
  // Holds both kinds of quotes, the markup characters and a two-byte UTF-8 letter, so escaping on
  // writing and unescaping on reading must match.
  const std::string value = "a\"b<c>&d'e \xc3\xa9";
  Settings().Access("ProxyUser", value);
  EXPECT_EQ(Settings().Access("ProxyUser", ""), value);
}

TEST_F(SettingsFileTest, ABadFileRaisesAndIsNeverOverwritten) {
  std::filesystem::create_directories(Folder());
  // In order: no XML, an empty file, an unclosed element, a document type that declares an entity,
  // and a well-formed file with a value of 2 MiB (2 << 20 bytes). An empty file is an error,
  // unlike a missing one, which reads as having no values.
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
    // Storing has to fail as well, because writing a new document here would destroy whatever the
    // user could still rescue from the bad one.
    EXPECT_THROW(Settings().Access("ProxyHost", "new"), SettingsError) << bad.substr(0, 40);
    EXPECT_EQ(ReadFile(File()), bad);
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenRaises) {
  SettingsFile nowhere(dir_ / "missing" / "deeper" / "zelt5.config");  // only the last level is created
  EXPECT_THROW(nowhere.Access("ProxyHost", "x"), SettingsError);
}

TEST_F(SettingsFileTest, WritesLeaveNoTemporaryFilesBehind) {
  // Five different values, since storing an unchanged one would not write at all.
  for (int i = 0; i < 5; ++i) Settings().Access("ProxyPort", std::to_string(8000 + i));
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".zelt5.config."), std::string::npos) << entry.path();
}

TEST_F(SettingsFileTest, TheProxyPasswordIsStoredProtected) {
  Settings().Access("ProxyPass", "s3cret-Pa55");
  std::string text = ReadFile(File());
  // Looks for the first part only, so a password stored partly in clear text is found too.
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "s3cret-Pa55");
  const std::string before = ReadFile(File());
  Settings().Access("ProxyPass", "s3cret-Pa55");
  EXPECT_EQ(ReadFile(File()), before) << "the same password must not rewrite the file";
}

TEST_F(SettingsFileTest, AClearTextPasswordWrittenEarlierIsReadAndProtectedOnTheNextStore) {
  std::filesystem::create_directories(Folder());
  WriteFile(File(), "<?xml version=\"1.0\"?><CONFIG ProxyPass=\"plain-old\"/>");
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "plain-old");
  // The value equals the one already stored, yet the file must change this time: the clear text
  // has to give way to the protected form.
  Settings().Access("ProxyPass", "plain-old");
  EXPECT_EQ(ReadFile(File()).find("plain-old"), std::string::npos);
  EXPECT_EQ(Settings().Access("ProxyPass", ""), "plain-old");
}

}  // namespace
}  // namespace korvalen::settings
