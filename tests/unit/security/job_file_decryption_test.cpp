/*
 * Runs DecryptJobFile end to end: the server helper encrypts the parameters into a cookie,
 * OpenSslEncrypt makes the matching cipher text, and the result must equal the original bytes. The
 * cookie and the cipher text must be made with the same pass phrase, salt, IV and iteration count.
 * The failure test tells RSA errors from AES errors by exception type and message.
 */
#include "security/job_file_decryption.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "security/rsa_key_xml.h"
#include "security/security_error.h"
#include "support/server_side.h"
#include "support/temp_dir.h"

namespace korvalen::security {
namespace {

using korvalen::test::ReadFile;
using korvalen::test::TempDir;
using korvalen::test::WriteFile;
using test::OpenSslEncrypt;
using test::SampleBytes;
using test::Server;
using test::Text;

const std::string kSalt("saltsalt");
// Exactly 16 bytes, the AES block size, which the IV must have.
const std::string kIv("initialisation v");

// Walks subfolders too, so a file left at any depth below the folder would show up in the
// comparison.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    files.push_back(entry.path());
  return files;
}

TEST(DecryptJobFile, JobFileOnDiskIsDecryptedIntoMemoryAndStaysEncrypted) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  Server server(ExportPublicKey(key));
  const std::string cookie = server.Cookie("a pass phrase", kSalt, kIv, "2000") + "; path=/";
  const std::string plain = "%PDF-1.4 pretend document\n" + SampleBytes(70000);

  TempDir dir;
  const std::filesystem::path job_file = dir / "job.wpdf";
  const std::string cipher = OpenSslEncrypt(plain, "a pass phrase", kSalt, kIv, 2000);
  WriteFile(job_file, cipher);
  // Taken after the job file is written, so that file belongs to the expected listing.
  const auto files_before = FilesIn(dir.path());

  // Two files of one job: the metadata is read afresh for each.
  for (int file = 0; file < 2; ++file) {
    // Each round opens the file again, because the first decryption has already read from its
    // stream.
    std::ifstream input(job_file, std::ios::binary);
    PlainBytes document;
    DecryptJobFile(input, document, cookie, key);
    EXPECT_EQ(Text(document), plain);
  }
  EXPECT_EQ(ReadFile(job_file), cipher);
  EXPECT_EQ(FilesIn(dir.path()), files_before) << "nothing was written beside the job file";
}

TEST(DecryptJobFile, RsaFailuresKeepTheirMessageAndAesFailuresGetThePrefix) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  RsaKeyPair other_key = CreateClientKey(kClientKeyBits);
  const std::string plain = SampleBytes(1000);
  const std::string cipher = OpenSslEncrypt(plain, "a pass phrase", kSalt, kIv, 1000);

  PlainBytes output;
  std::istringstream input(cipher);
  const std::string for_other_key =
      Server(ExportPublicKey(other_key)).Cookie("a pass phrase", kSalt, kIv, "1000");
  try {
    DecryptJobFile(input, output, for_other_key, key);
    ADD_FAILURE() << "a cookie for another key decrypted";
  } catch (const CryptoError& error) {
    EXPECT_THAT(error.what(), testing::StartsWith("The RSA block does not decrypt with the client key"));
  }

  // The cipher text of 1000 bytes is padded to 1008, a multiple of 16. Cutting it back to 1000
  // leaves 62 whole blocks and 8 bytes over.
  std::istringstream truncated(cipher.substr(0, 1000));
  const std::string cookie = Server(ExportPublicKey(key)).Cookie("a pass phrase", kSalt, kIv, "1000");
  try {
    DecryptJobFile(truncated, output, cookie, key);
    ADD_FAILURE() << "a truncated file decrypted";
  } catch (const DecryptionError& error) {
    EXPECT_STREQ(
        error.what(),
        "Decryption error: the encrypted file has 1000 bytes, which is not a whole number of 16-byte blocks");
  }
  // Both failed calls were given this same output, so neither may leave partial plain text in it.
  EXPECT_TRUE(output.empty());
}

}  // namespace
}  // namespace korvalen::security
