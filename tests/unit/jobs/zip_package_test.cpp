#include "jobs/zip_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "support/temp_dir.h"

namespace korvalen::jobs {
namespace {

using test::ReadFile;
using test::TempDir;

struct Member {
  std::string name;
  std::string bytes;
  bool stored = false;
  mode_t unix_mode = 0;  // 0: leave the attributes alone
};

// Writes a real ZIP archive with libzip's writer.
void MakeZip(const std::filesystem::path& path, const std::vector<Member>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& m : members) {
    zip_source_t* source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << m.name;
    zip_set_file_compression(archive, zip_uint64_t(index), m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (m.unix_mode != 0)
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(m.unix_mode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class ZipPackageTest : public testing::Test {
 protected:
  std::filesystem::path Zip() const { return dir_ / "ZELT5-1"; }
  std::filesystem::path Folder() const { return dir_ / "ZELT5-1.dir"; }
  TempDir dir_;
};

TEST_F(ZipPackageTest, UnpacksStoredAndDeflatedMembersIntoSubFolders) {
  MakeZip(
      Zip(),
      {{"A.wtxt", "text", true}, {"b.wpdf", std::string(100000, 'p')}, {"sub/c.png", "png"}, {"dir/", ""}});
  ExtractPackage(Zip(), Folder());
  EXPECT_EQ(ReadFile(Folder() / "A.wtxt"), "text");
  EXPECT_EQ(ReadFile(Folder() / "b.wpdf"), std::string(100000, 'p'));
  EXPECT_EQ(ReadFile(Folder() / "sub" / "c.png"), "png");
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "dir"));
}

TEST_F(ZipPackageTest, AMemberWithPermissionsButNoFileTypeIsAPlainFile) {
  MakeZip(Zip(), {{"perms-only.wtxt", "text", false, 0600}, {"device", "x", false, S_IFCHR | 0600}});
  EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError);
  EXPECT_EQ(ReadFile(Folder() / "perms-only.wtxt"), "text");
  EXPECT_FALSE(std::filesystem::exists(Folder() / "device"));
}

TEST_F(ZipPackageTest, ReplacesAFileOfTheSameName) {
  std::filesystem::create_directory(Folder());
  test::WriteFile(Folder() / "A.wtxt", "old and longer");
  MakeZip(Zip(), {{"A.wtxt", "new"}});
  ExtractPackage(Zip(), Folder());
  EXPECT_EQ(ReadFile(Folder() / "A.wtxt"), "new");
}

TEST_F(ZipPackageTest, RefusesMembersThatLeaveTheFolder) {
  for (const char* name : {"../escape.wtxt", "/etc/escape.wtxt", "a/../../escape.wtxt", "..\\escape.wtxt",
                           "sub\\..\\..\\escape.wtxt", "C:\\escape.wtxt"}) {
    MakeZip(Zip(), {{name, "evil"}});
    EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.wtxt"));
  EXPECT_FALSE(std::filesystem::exists("/etc/escape.wtxt"));
}

TEST_F(ZipPackageTest, RefusesLinkMembers) {
  MakeZip(Zip(),
          {{"link", "/etc/passwd", false, S_IFLNK | 0777}, {"link/passwd", "written through the link"}});
  EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError);
  EXPECT_FALSE(std::filesystem::is_symlink(Folder() / "link"));
}

TEST_F(ZipPackageTest, StopsABombWhileInflating) {
  MakeZip(Zip(), {{"bomb.wtxt", std::string(8 << 20, '\0')}});
  EXPECT_LT(std::filesystem::file_size(Zip()), 100000u);
  PackageLimits limits;
  limits.max_total_bytes = 1 << 20;
  EXPECT_THROW(ExtractPackage(Zip(), Folder(), limits), EPackageError);
  EXPECT_LE(std::filesystem::file_size(Folder() / "bomb.wtxt"), uint64_t(1) << 20);
}

TEST_F(ZipPackageTest, RefusesTooManyMembersAndDamagedArchives) {
  std::vector<Member> many;
  for (int i = 0; i < 6; ++i) many.push_back({"f" + std::to_string(i), "x"});
  MakeZip(Zip(), many);
  PackageLimits limits;
  limits.max_members = 5;
  EXPECT_THROW(ExtractPackage(Zip(), Folder(), limits), EPackageError);

  test::WriteFile(Zip(), "PK\x03\x04 this is not really an archive");
  EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError);
  test::WriteFile(Zip(), "");
  EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError);
}

}  // namespace
}  // namespace korvalen::jobs
