/*
 * Decrypts an AES-CBC stream into a memory buffer, with the key derived from the metadata by
 * PBKDF2. The input is measured first where possible, then read in chunks through one cipher
 * object, whose final step checks and removes the padding. Plain bytes therefore reach the output
 * before the last block is known to be good, and on failure everything appended is wiped and cut
 * off. Errors leave as DecryptionError with a common prefix.
 */
#include "security/aes_decrypt.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

constexpr size_t kKeySize = AesCbcDecryption::kKeySize;
constexpr size_t kBlockSize = AesCbcDecryption::kBlockSize;
// Small enough to stay in the processor's cache between reading and decrypting.
constexpr size_t kChunkSize = 128 * 1024;

// Failures of the AES stage before they get their "Decryption error: " prefix.
class AesFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Holds the key only for as long as the cipher is being set up; it cannot be copied, so no second
// object is left to wipe.
class DerivedKey {
 public:
  explicit DerivedKey(const TEncryptMetadata& metadata);
  ~DerivedKey() { WipeBytes(bytes_.data(), bytes_.size()); }
  DerivedKey(const DerivedKey&) = delete;
  DerivedKey& operator=(const DerivedKey&) = delete;

  std::span<const unsigned char, kKeySize> bytes() const { return bytes_; }

 private:
  std::array<unsigned char, kKeySize> bytes_{};
};

DerivedKey::DerivedKey(const TEncryptMetadata& metadata) {
  // Checked before the derivation, whose running time grows with the count.
  if (metadata.Iterations < 1 || metadata.Iterations > kMaxIterations)
    throw AesFailure("the iteration count " + std::to_string(metadata.Iterations) + " is outside 1 to " +
                     std::to_string(kMaxIterations));
  DerivePbkdf2Sha1(metadata.Passphrase, metadata.Salt, metadata.Iterations, bytes_);
}

std::unique_ptr<AesCbcDecryption> StartCipher(const TEncryptMetadata& metadata) {
  // The fixed-size span below takes 16 bytes without checking, so a shorter vector would be read
  // past its end.
  if (metadata.IV.size() != kBlockSize)
    throw AesFailure("the initialisation vector has " + std::to_string(metadata.IV.size()) +
                     " bytes; AES-CBC needs 16");
  DerivedKey key(metadata);
  const auto* iv = reinterpret_cast<const unsigned char*>(metadata.IV.data());
  return std::make_unique<AesCbcDecryption>(key.bytes(),
                                            std::span<const unsigned char, kBlockSize>(iv, kBlockSize));
}

void CheckLength(std::uint64_t length) {
  if (length > kMaxEncryptedFileSize) throw AesFailure("the encrypted file is larger than 1 GiB");
}

void CheckWholeBlocks(std::uint64_t length) {
  // Zero needs its own test because it is a multiple of 16 and would pass the next one; 40 bytes
  // fail there with 8 left over.
  if (length == 0) throw AesFailure("the encrypted file is empty; even an empty document takes one block");
  if (length % kBlockSize != 0)
    throw AesFailure("the encrypted file has " + std::to_string(length) +
                     " bytes, which is not a whole number of 16-byte blocks");
}

// Rewinds `input` and returns the number of bytes it holds, or -1 when it cannot tell.
std::streamoff RewindAndMeasure(std::istream& input) {
  // A stream in a failed state ignores seeks, so the flags are cleared before each one. The last
  // clear lets a stream that cannot seek still be read from where it stands, with -1 as its
  // length.
  input.clear();
  std::streamoff length = -1;
  if (input.seekg(0, std::ios::end)) length = input.tellg();
  input.clear();
  input.seekg(0, std::ios::beg);
  input.clear();
  return length;
}

void Decrypt(std::istream& input, PlainBytes& output, const TEncryptMetadata& metadata) {
  std::unique_ptr<AesCbcDecryption> cipher = StartCipher(metadata);
  std::streamoff length = RewindAndMeasure(input);
  // With a known length a bad file is refused before any of it is decrypted; otherwise the same
  // checks happen during and after the loop.
  if (length >= 0) {
    CheckLength(static_cast<std::uint64_t>(length));
    CheckWholeBlocks(static_cast<std::uint64_t>(length));
    // Room for the trailing block the cipher writes before the padding is removed, so the buffer never moves.
    output.reserve(output.size() + static_cast<size_t>(length) + kBlockSize);
  }

  std::vector<char> chunk(kChunkSize);
  std::uint64_t total = 0;
  while (input) {
    input.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    auto got = static_cast<size_t>(input.gcount());
    if (got == 0) break;
    total += got;
    // Counts what was really read, which covers an unknown length and a file that grew after it
    // was measured.
    CheckLength(total);
    size_t at = output.size();
    // One block more than was read, since the cipher can also release bytes held back from the
    // previous chunk. A full chunk of 131072 bytes gets room for 131088, and the resize after the
    // call keeps only what was written.
    output.resize(at + got + kBlockSize);
    const size_t written = cipher->Update({reinterpret_cast<const unsigned char*>(chunk.data()), got},
                                          reinterpret_cast<unsigned char*>(output.data() + at));
    output.resize(at + written);
  }
  // Tested before the block count, or a read error in mid-file could be reported as a wrong
  // length.
  if (input.bad()) throw AesFailure("the encrypted file cannot be read");
  CheckWholeBlocks(total);

  size_t at = output.size();
  output.resize(at + kBlockSize);
  const std::optional<size_t> written = cipher->Finish(reinterpret_cast<unsigned char*>(output.data() + at));
  if (!written) throw AesFailure("the padding of the last block is wrong (wrong key or damaged file)");
  output.resize(at + *written);
}

}  // namespace

void AesDecrypt(std::istream& input, PlainBytes& output, const TEncryptMetadata& metadata) {
  // Bytes the caller already had in `output` lie before this mark and survive a failure.
  const size_t kept = output.size();
  auto discard_plain = [&] {
    // Wiped before the resize, because shrinking a buffer does not by itself erase what it held.
    WipeBytes(output.data() + kept, output.size() - kept);
    output.resize(kept);
  };
  try {
    Decrypt(input, output, metadata);
  } catch (const std::bad_alloc&) {
    discard_plain();
    throw DecryptionError("Decryption error: there is not enough memory for the decrypted file");
  } catch (const std::exception& error) {
    discard_plain();
    throw DecryptionError(std::string("Decryption error: ") + error.what());
  }
}

}  // namespace korvalen::security
