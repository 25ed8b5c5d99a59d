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
       {"COM1", "nul.wtxt", "LPT3.txt", "sub/con", "a.wtxt:hidden", "trailing.", "space ", "C:\\escape.wtxt",
        "sub\\..\\..\\escape.wtxt", "../escape.wtxt", "sub/../../escape.wtxt", "\\\\server\\share\\x"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(folder);
    MakeZip(zip, name, "refused");
    EXPECT_THROW(ExtractPackage(zip, folder), EPackageError);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      EXPECT_TRUE(entry.is_directory()) << entry.path().string() << " was written";
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.wtxt"));
  }
}

}  // namespace
}  // namespace korvalen::jobs
