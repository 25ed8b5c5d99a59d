#include "jobs/zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>

#include "jobs/zip_member_count.h"
#include "platform/utf8_path.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::jobs {
namespace {

using test::ReadFile;
using test::TempDir;

struct Member {
  std::string name;
  std::string bytes;
  bool stored = false;
  std::uint32_t unix_mode = 0;  // 0: leave the attributes alone
};

// The file types of Unix file modes, as ZIP archives made on Unix carry them.
constexpr std::uint32_t kLink = 0120000, kRegular = 0100000, kCharDevice = 0020000, kFifo = 0010000,
                        kSocket = 0140000;

// libzip takes file names in UTF-8.
zip_t* OpenNewZip(const std::filesystem::path& path, int& error) {
  return zip_open(platform::Utf8FromPath(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
}

// Writes a real ZIP archive with libzip's writer.
void MakeZip(const std::filesystem::path& path, const std::vector<Member>& members) {
  int error = 0;
  zip_t* archive = OpenNewZip(path, error);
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
  MakeZip(Zip(), {{"link", "/etc/passwd", false, kLink | 0777}, {"link/passwd", "written through the link"}});
  EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError);
  EXPECT_FALSE(std::filesystem::is_symlink(Folder() / "link"));
}

TEST_F(ZipPackageTest, MembersWithPermissionsButNoFileTypeArePlainFiles) {
  // Python's zipfile.writestr stores 0600 and no type; other special types are still links or devices.
  MakeZip(Zip(), {{"a.wtxt", "plain", false, 0600}, {"b.wtxt", "regular", false, kRegular | 0644}});
  ExtractPackage(Zip(), Folder());
  EXPECT_EQ(ReadFile(Folder() / "a.wtxt"), "plain");
  EXPECT_EQ(ReadFile(Folder() / "b.wtxt"), "regular");
  for (std::uint32_t special : {kCharDevice | 0600, kFifo | 0600, kSocket | 0600}) {
    MakeZip(Zip(), {{"device", "", false, special}});
    EXPECT_THROW(ExtractPackage(Zip(), Folder()), EPackageError) << std::oct << special;
  }
}

TEST_F(ZipPackageTest, StopsABombAtTheLimitAndRemovesWhatItInflated) {
  MakeZip(Zip(), {{"bomb.wtxt", std::string(8 << 20, '\0')}});
  EXPECT_LT(std::filesystem::file_size(Zip()), 100000u);
  PackageLimits limits;
  limits.max_total_bytes = 1 << 20;
  EXPECT_THROW(ExtractPackage(Zip(), Folder(), limits), EPackageError);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "bomb.wtxt"));
}

TEST(PackageLimits, SmallPackagesMayUnpackFreelyLargeOnesAHundredfold) {
  const PackageLimits limits;
  EXPECT_EQ(limits.UnpackedCap(1000), uint64_t(128) << 20);
  EXPECT_EQ(limits.UnpackedCap(uint64_t(10) << 20), uint64_t(1000) << 20);
  EXPECT_EQ(limits.UnpackedCap(uint64_t(1) << 30), uint64_t(2) << 30);
  EXPECT_EQ(limits.UnpackedCap(UINT64_MAX), uint64_t(2) << 30);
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

// Archives that Python's zipfile writes, for what libzip's writer will not make.
void PythonZip(const std::filesystem::path& path, const std::string& body) {
  test::ProcessOptions options;
  options.env = test::BaseEnvironment();
  const std::string script = "import sys, zipfile\np = sys.argv[1]\n" + body;
  const test::ProcessResult result =
      test::RunProcess({"/usr/bin/python3", "-c", script, path.string()}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

// Changes one byte of a stored member's data, so that only its check sum gives it away.
void DamageStoredBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::string archive = ReadFile(path);
  const size_t at = archive.find(bytes);
  ASSERT_NE(at, std::string::npos);
  archive[at + bytes.size() / 2] ^= 0x20;
  test::WriteFile(path, archive);
}

TEST_F(ZipPackageTest, UnreadableArchivesFailWithTheirReasonAndWriteNothingOutside) {
  const std::string stored = "stored member bytes that will be damaged";
  const struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  } cases[] = {
      {"encrypted member",
       [](const std::filesystem::path& p) {
         int error = 0;
         zip_t* archive = OpenNewZip(p, error);
         const std::string bytes = "secret";
         zip_file_add(archive, "secret.wtxt", zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
         zip_file_set_encryption(archive, 0, ZIP_EM_AES_256, "password");
         ASSERT_EQ(zip_close(archive), 0);
       },
       "The package member \"secret.wtxt\" cannot be read: "},
      {"bad check sum",
       [&](const std::filesystem::path& p) {
         MakeZip(p, {{"a.wtxt", "fine"}, {"b.wtxt", stored, true}});
         DamageStoredBytes(p, stored);
       },
       "The package member \"b.wtxt\" is damaged: "},
      {"truncated archive",
       [](const std::filesystem::path& p) {
         MakeZip(p, {{"a.wtxt", std::string(5000, 'a')}, {"b.wtxt", std::string(5000, 'b')}});
         std::string bytes = ReadFile(p);
         test::WriteFile(p, bytes.substr(0, bytes.size() / 2));
       },
       "The package cannot be opened: "},
      {"a name twice",
       [](const std::filesystem::path& p) {
         PythonZip(p,
                   "import warnings\n"
                   "warnings.simplefilter('ignore')\n"
                   "with zipfile.ZipFile(p, 'w') as z:\n"
                   "    z.writestr('a.wtxt', 'first')\n"
                   "    z.writestr('twice.wtxt', 'one')\n"
                   "    z.writestr('twice.wtxt', 'other')\n");
       },
       "The package holds more than one member named \"twice.wtxt\""},
      {"100 000 members",
       [](const std::filesystem::path& p) {
         // Empty stored members written by hand, with the 64-bit end records that their count needs.
         PythonZip(
             p,
             "import struct\n"
             "local, central = [], []\n"
             "offset = 0\n"
             "for i in range(100000):\n"
             "    name = b'm%d' % i\n"
             "    head = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, 0, 0, 0, len(name), 0)"
             " + name\n"
             "    central.append(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 20, 0, 0, 0, 0, 0, 0,"
             " 0, len(name), 0, 0, 0, 0, 0, offset) + name)\n"
             "    local.append(head)\n"
             "    offset += len(head)\n"
             "directory = b''.join(central)\n"
             "end64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, 100000, 100000,"
             " len(directory), offset)\n"
             "locator = struct.pack('<IIQI', 0x07064b50, 0, offset + len(directory), 1)\n"
             "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF,"
             " 0)\n"
             "open(p, 'wb').write(b''.join(local) + directory + end64 + locator + end)\n");
       },
       "The package has too many members"},
      {"1 GB of zeros",
       [](const std::filesystem::path& p) {
         // Deflated by hand: one megabyte of zeros deflates to the same block after the first, so the
         // archive is written in well under a second.
         PythonZip(p,
                   "import struct, zlib\n"
                   "mib = bytes(1 << 20)\n"
                   "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                   "first = c.compress(mib) + c.flush(zlib.Z_SYNC_FLUSH)\n"
                   "block = c.compress(mib) + c.flush(zlib.Z_SYNC_FLUSH)\n"
                   "data = first + block * 1023 + c.flush()\n"
                   "crc = 0\n"
                   "for i in range(1024): crc = zlib.crc32(mib, crc)\n"
                   "name, size = b'bomb.wtxt', 1 << 30\n"
                   "head = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, crc, len(data), size,"
                   " len(name), 0)\n"
                   "central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, crc,"
                   " len(data), size, len(name), 0, 0, 0, 0, 0, 0) + name\n"
                   "local = head + name + data\n"
                   "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)\n"
                   "open(p, 'wb').write(local + central + end)\n");
       },
       "The package is too large when unpacked (more than 134217728 bytes)"},
      {"a name longer than the file system allows",
       [](const std::filesystem::path& p) {
         MakeZip(p, {{std::string(300, 'n') + ".wtxt", "x"}});
       },
       "File name too long"},
      {"a path longer than the file system allows",
       [](const std::filesystem::path& p) {
         std::string deep;
         for (int i = 0; i < 17; ++i) deep += std::string(250, 'd') + "/";
         MakeZip(p, {{deep + "x.wtxt", "x"}});
       },
       "Cannot create folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Folder());
    c.make(Zip());
    try {
      ExtractPackage(Zip(), Folder());
      ADD_FAILURE() << "unpacked";
    } catch (const EPackageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_TRUE(entry.path() == Zip() || entry.path() == Folder()) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(Folder() / "bomb.wtxt"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "b.wtxt")) << "a damaged member is not left behind";
  }
}

// Windows keeps one file for names that differ only in letter case, the later member replacing the earlier:
// such a package is refused on every system, before anything is written, and names both members.
TEST_F(ZipPackageTest, MembersWhoseNamesDifferOnlyInLetterCaseRefuseThePackage) {
  const struct {
    std::string first;
    std::string second;
  } doubled[] = {
      {"Report.wtxt", "report.wtxt"},
      {"\u00C4rger.wtxt", "\u00E4rger.wtxt"},  // Ärger, ärger
      {"Sub/a.wtxt", "sub/A.wtxt"},
      {"sub\\x.wtxt", "SUB/X.WTXT"},
  };
  for (const auto& c : doubled) {
    SCOPED_TRACE(c.second);
    std::filesystem::remove_all(Folder());
    MakeZip(Zip(), {{"0.wtxt", "first member"}, {c.first, "one"}, {c.second, "other"}});
    try {
      ExtractPackage(Zip(), Folder());
      ADD_FAILURE() << "unpacked";
    } catch (const EPackageError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The package holds two members whose names differ only in letter case: \"" + c.first +
                    "\" and \"" + c.second + "\"");
    }
    EXPECT_FALSE(std::filesystem::exists(Folder()));
  }
  // Names that only a language equates, and folder entries, are no doubles.
  MakeZip(Zip(), {{"Stra\u00DFe.wtxt", "sharp s"}, {"STRASSE.wtxt", "two s"}, {"Dir/", ""}, {"dir/", ""}});
  ExtractPackage(Zip(), Folder());
  EXPECT_EQ(ReadFile(Folder() / "Stra\u00DFe.wtxt"), "sharp s");
  EXPECT_EQ(ReadFile(Folder() / "STRASSE.wtxt"), "two s");
}

TEST_F(ZipPackageTest, TheDeclaredMemberCountIsReadFromTheEndRecord) {
  MakeZip(Zip(), {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  EXPECT_EQ(DeclaredMemberCount(Zip()), 3u);
  test::WriteFile(Zip(), ReadFile(Zip()) + "trailing bytes");  // the end record no longer ends the file
  EXPECT_EQ(DeclaredMemberCount(Zip()), std::nullopt);
  for (const std::string& bytes : {std::string(), std::string("PK\x05\x06", 4), std::string(100000, 'x')}) {
    test::WriteFile(Zip(), bytes);
    EXPECT_EQ(DeclaredMemberCount(Zip()), std::nullopt) << bytes.size();
  }
  // A 64-bit count whose record lies outside the file.
  std::string end = std::string("PK\x06\x07", 4) + std::string(4, '\0') + std::string(8, '\x7f') +
                    std::string("\x01\0\0\0", 4) + std::string("PK\x05\x06", 4) + std::string(4, '\0') +
                    std::string(4, '\xff') + std::string(10, '\0');
  test::WriteFile(Zip(), end);
  EXPECT_EQ(DeclaredMemberCount(Zip()), std::nullopt);
}

}  // namespace
}  // namespace korvalen::jobs
