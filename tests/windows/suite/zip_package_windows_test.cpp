// Packages unpacked on Windows: member names that are plain on Linux but would reach a device, a stream of
// another file or a file of another name here are refused, and nothing is written for them.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>

#include "jobs/zip_package.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"

namespace korvalen::jobs {
namespace {

void MakeZip(const std::filesystem::path& path, const std::string& name, const std::string& bytes) {
  int error = 0;
  zip_t* archive = zip_open(platform::Utf8FromPath(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  ASSERT_GE(zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                         ZIP_FL_ENC_UTF_8),
            0);
  ASSERT_EQ(zip_close(archive), 0);
}

TEST(ZipPackageWindows, NamesBeyondAsciiUnpackAndDevicesStreamsAndDrivesAreRefused) {
  test::TempDir dir;
  const std::filesystem::path zip = dir / "ZELT5-1";
  const std::filesystem::path folder = dir / "ZELT5-1.dir";
  MakeZip(zip, "Grüße/Ärger.wtxt", "text");
  ExtractPackage(zip, folder);
  EXPECT_EQ(test::ReadFile(folder / platform::PathFromUtf8("Grüße") / platform::PathFromUtf8("Ärger.wtxt")),
            "text");

  for (const std::string name :
       {"COM1", "nul.wtxt", "LPT3.txt", "sub/con", "COM\u00B9", "lpt\u00B2.wtxt", "Com\u00B3 .txt",
        "a.wtxt:hidden", "trailing.", "space ", "C:\\escape.wtxt", "sub\\..\\..\\escape.wtxt",
        "../escape.wtxt", "sub/../../escape.wtxt", "\\\\server\\share\\x"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(folder);
    MakeZip(zip, name, "refused");
    EXPECT_THROW(ExtractPackage(zip, folder), EPackageError);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "something was written";
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.wtxt"));
  }
}

// The later of two names that differ only in letter case would replace the earlier here: the package is
// refused before either is written.
TEST(ZipPackageWindows, NamesThatDifferOnlyInLetterCaseAreRefused) {
  test::TempDir dir;
  const std::filesystem::path zip = dir / "ZELT5-1";
  const std::filesystem::path folder = dir / "ZELT5-1.dir";
  int open_error = 0;
  zip_t* archive = zip_open(platform::Utf8FromPath(zip).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
  ASSERT_NE(archive, nullptr);
  for (const char* name : {"\u00C4rger.wtxt", "\u00E4rger.wtxt"})
    ASSERT_GE(zip_file_add(archive, name, zip_source_buffer(archive, name, 1, 0), ZIP_FL_ENC_UTF_8), 0);
  ASSERT_EQ(zip_close(archive), 0);
  try {
    ExtractPackage(zip, folder);
    ADD_FAILURE() << "unpacked";
  } catch (const EPackageError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The package holds two members whose names differ only in letter case: \"\u00C4rger.wtxt\" and "
              "\"\u00E4rger.wtxt\"");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace korvalen::jobs
