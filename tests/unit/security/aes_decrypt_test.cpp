/*
 * Decrypts cipher text made by OpenSslEncrypt and compares the plain bytes, the error messages and
 * what the output held before. The same cipher text is read through a string stream, which can
 * seek, and through SourceBuffer, which cannot. Encryption and Metadata must agree on pass phrase,
 * salt and iteration count, or the key differs.
 */
#include "security/aes_decrypt.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>

#include "security/security_error.h"
#include "support/server_side.h"

namespace korvalen::security {
namespace {

using test::Bytes;
using test::OpenSslEncrypt;
using test::SampleBytes;
using test::Text;

// The length is given because the sixth byte is zero, and a plain C string would end there.
const std::string kSalt("\x01\x02\x03\x04\xfe\x00\x7c\x3b", 8);
const std::string kIv("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f", 16);

TEncryptMetadata Metadata(int32_t iterations, std::string iv = kIv) {
  return TEncryptMetadata{"pass phrase", kSalt, std::move(iv), iterations};
}

std::string Decrypt(std::istream& input, const TEncryptMetadata& metadata) {
  PlainBytes plain;
  AesDecrypt(input, plain, metadata);
  return Text(plain);
}

std::string Decrypt(const std::string& cipher, const TEncryptMetadata& metadata) {
  std::istringstream input(cipher);
  return Decrypt(input, metadata);
}

// A source that cannot seek, like a pipe, and one that fails after some bytes, like a failing disk.
class SourceBuffer : public std::streambuf {
 public:
  SourceBuffer(std::string bytes, size_t fail_after) : bytes_(std::move(bytes)), fail_after_(fail_after) {}

 protected:
  // Hands out at most 4096 bytes a call and ends a piece at fail_after_, so the bytes before the
  // fault still arrive. With 48 bytes and a fail_after of 16, the first call gives 16 bytes and
  // the second throws; the istream above catches that and sets badbit.
  int_type underflow() override {
    // The end is tested first, so a fail_after equal to the size means no fault at all.
    if (offset_ >= bytes_.size()) return traits_type::eof();
    if (offset_ >= fail_after_) throw std::runtime_error("read error");
    size_t size = std::min<size_t>(4096, std::min(bytes_.size(), fail_after_) - offset_);
    setg(bytes_.data() + offset_, bytes_.data() + offset_, bytes_.data() + offset_ + size);
    offset_ += size;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string bytes_;
  size_t fail_after_;
  size_t offset_ = 0;
};

TEST(AesDecrypt, ServerFilesOfEverySizeDecryptToTheirBytes) {
  // Sizes around the block, around the decryption's own chunks of 128 KiB, and one that takes memory
  // straight from the kernel.
  const struct {
    size_t size;
    int32_t iterations;
  } cases[] = {{0, 1000},    {1, 1000},      {15, 1},        {16, 1000},     {17, 1000},     {32, 20000},
               {1000, 1000}, {131071, 1000}, {131072, 1000}, {131088, 1000}, {300001, 1000}, {3 << 20, 1000}};
  // Padding adds 1 to 16 bytes, so a multiple of 16 grows by a whole block: 0 bytes become 16,
  // 131071 become 131072, and 131072 become 131088.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string plain = SampleBytes(c.size, static_cast<unsigned>(c.size));
    std::string cipher = OpenSslEncrypt(plain, "pass phrase", kSalt, kIv, c.iterations);
    EXPECT_EQ(Decrypt(cipher, Metadata(c.iterations)), plain);

    SourceBuffer unseekable(cipher, cipher.size());
    std::istream pipe(&unseekable);
    EXPECT_EQ(Decrypt(pipe, Metadata(c.iterations)), plain);
  }
}

TEST(AesDecrypt, DecryptsFromTheStartAndAppendsToTheOutput) {
  std::string plain = SampleBytes(5000);
  std::istringstream input(OpenSslEncrypt(plain, "pass phrase", kSalt, kIv, 1000));
  // AesDecrypt has to go back to the start by itself; reading on from byte 77 would lose blocks
  // and shift the rest off the block grid.
  input.seekg(77);
  PlainBytes output = Bytes("already there|");
  AesDecrypt(input, output, Metadata(1000));
  EXPECT_EQ(Text(output), "already there|" + plain);
}

// In CBC the IV is mixed only into the first block, and each later block with the cipher block
// before it. The padding in the last of the seven blocks therefore stays right, and the wrong IV
// raises no error here.
TEST(AesDecrypt, AnotherIvSpoilsOnlyTheFirstBlock) {
  std::string plain = SampleBytes(100);
  std::string other_iv(16, 'x');
  std::string result = Decrypt(OpenSslEncrypt(plain, "pass phrase", kSalt, other_iv, 1000), Metadata(1000));
  ASSERT_EQ(result.size(), plain.size());
  EXPECT_NE(result.substr(0, 16), plain.substr(0, 16));
  EXPECT_EQ(result.substr(16), plain.substr(16));
}

TEST(AesDecrypt, BrokenFilesAndParametersGetTheirMessageAndLeaveTheOutputAlone) {
  // 40 bytes pad to 48, which is where the 47 and 49 in the messages come from.
  const std::string good = OpenSslEncrypt(SampleBytes(40), "pass phrase", kSalt, kIv, 1000);
  // Encrypted without padding, so the last plain byte (zero) is no valid padding length.
  const std::string bad_padding =
      OpenSslEncrypt(SampleBytes(31) + std::string(1, '\0'), "pass phrase", kSalt, kIv, 1000, true);
  const struct {
    const char* name;
    std::string cipher;
    TEncryptMetadata metadata;
    std::string message;
  } cases[] = {
      {"one byte short", good.substr(0, good.size() - 1), Metadata(1000),
       "Decryption error: the encrypted file has 47 bytes, which is not a whole number of 16-byte blocks"},
      {"one byte over", good + "x", Metadata(1000),
       "Decryption error: the encrypted file has 49 bytes, which is not a whole number of 16-byte blocks"},
      {"empty", "", Metadata(1000),
       "Decryption error: the encrypted file is empty; even an empty document takes one block"},
      {"wrong padding", bad_padding, Metadata(1000),
       "Decryption error: the padding of the last block is wrong (wrong key or damaged file)"},
      {"IV of 15 bytes", good, Metadata(1000, kIv.substr(1)),
       "Decryption error: the initialisation vector has 15 bytes; AES-CBC needs 16"},
      {"IV of 32 bytes", good, Metadata(1000, kIv + kIv),
       "Decryption error: the initialisation vector has 32 bytes; AES-CBC needs 16"},
      {"no iterations", good, Metadata(0),
       "Decryption error: the iteration count 0 is outside 1 to 10000000"},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.cipher);
    // Text already in the output makes a partial write visible. The wrong padding sits in the
    // second of two blocks, so it is found only after the first could have been decrypted, and
    // still nothing may be appended.
    PlainBytes output = Bytes("kept");
    try {
      AesDecrypt(input, output, c.metadata);
      ADD_FAILURE() << c.name << ": decrypted";
    } catch (const DecryptionError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
    EXPECT_EQ(Text(output), "kept") << c.name;
  }

  // A source that cannot seek learns the length only at its end, and a read error ends the decryption.
  const struct {
    std::string cipher;
    size_t fail_after;
    std::string message;
  } streams[] = {
      {good + "x", good.size() + 1,
       "Decryption error: the encrypted file has 49 bytes, which is not a whole number of 16-byte blocks"},
      {"", 0, "Decryption error: the encrypted file is empty; even an empty document takes one block"},
      {good, 16, "Decryption error: the encrypted file cannot be read"},
  };
  for (const auto& s : streams) {
    // The third source gives one whole block and then the fault, which must not pass for a
    // complete file of 16 bytes.
    SourceBuffer buffer(s.cipher, s.fail_after);
    std::istream input(&buffer);
    PlainBytes output = Bytes("kept");
    try {
      AesDecrypt(input, output, Metadata(1000));
      ADD_FAILURE() << s.message;
    } catch (const DecryptionError& error) {
      EXPECT_EQ(error.what(), s.message);
    }
    EXPECT_EQ(Text(output), "kept");
  }
}

}  // namespace
}  // namespace korvalen::security
