// Key derivation and AES on BCrypt, and the wiping of secrets.
#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "security/bcrypt/bcrypt_error.h"
#include "security/bcrypt/bcrypt_handles.h"
#include "security/crypto_provider.h"

namespace korvalen::security {
namespace {

constexpr std::size_t kBlockSize = AesCbcDecryption::kBlockSize;
// BCrypt counts bytes in a ULONG; larger pieces are decrypted in several calls.
constexpr std::size_t kMaxCall = std::size_t{1} << 24;

void Require(NTSTATUS status, std::string_view what) {
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error(WithNtStatusReason(what, status));
}

PUCHAR Input(const void* bytes) {
  // BCrypt takes its input through non-const pointers but only reads it.
  return static_cast<PUCHAR>(const_cast<void*>(bytes));
}

// PKCS #7 leaves n bytes of value n (1 to 16) at the end of the last block.
std::optional<std::size_t> UnpaddedSize(const std::array<unsigned char, kBlockSize>& block) {
  const unsigned char padding = block.back();
  if (padding == 0 || padding > kBlockSize) return std::nullopt;
  if (!std::all_of(block.end() - padding, block.end(), [&](unsigned char b) { return b == padding; }))
    return std::nullopt;
  return kBlockSize - padding;
}

}  // namespace

void WipeBytes(void* data, std::size_t size) noexcept {
  if (data != nullptr) SecureZeroMemory(data, size);
}

void DerivePbkdf2Sha1(std::string_view passphrase, std::string_view salt, int iterations,
                      std::span<unsigned char> key) {
  constexpr std::string_view kWhat = "the key cannot be derived";
  if (iterations < 1) throw std::runtime_error(std::string(kWhat) + ": the iteration count is below 1");
  AlgorithmHandle hmac;
  Require(OpenAlgorithm(hmac, BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG), kWhat);
  Require(BCryptDeriveKeyPBKDF2(hmac.get(), Input(passphrase.data()), static_cast<ULONG>(passphrase.size()),
                                Input(salt.data()), static_cast<ULONG>(salt.size()),
                                static_cast<ULONGLONG>(iterations), key.data(),
                                static_cast<ULONG>(key.size()), 0),
          kWhat);
}

// BCrypt decrypts without padding here: the padding is checked on the held-back block, so that a wrong one
// ends in "nothing" rather than in an error of the library. Each call gets the chaining value from us,
// because not every BCrypt writes the last cipher block back into the IV it was given.
struct AesCbcDecryption::State {
  AlgorithmHandle provider;  // declared first: the key must end before its provider
  KeyHandle key;
  std::array<unsigned char, kBlockSize> chain{};
  // Cipher bytes not yet decrypted: a partial block, or the last whole block until more input shows it is
  // not the last.
  std::array<unsigned char, kBlockSize> held{};
  std::size_t held_size = 0;

  // Decrypts `size` bytes (whole blocks) from `in` into `out`.
  void DecryptBlocks(const unsigned char* in, std::size_t size, unsigned char* out);
};

void AesCbcDecryption::State::DecryptBlocks(const unsigned char* in, std::size_t size, unsigned char* out) {
  while (size > 0) {
    const std::size_t piece = std::min(size, kMaxCall);
    std::array<unsigned char, kBlockSize> iv = chain;
    ULONG written = 0;
    Require(BCryptDecrypt(key.get(), Input(in), static_cast<ULONG>(piece), nullptr, iv.data(),
                          static_cast<ULONG>(iv.size()), out, static_cast<ULONG>(piece), &written, 0),
            "the file cannot be decrypted");
    if (written != piece)
      throw std::runtime_error("the file cannot be decrypted: the cipher wrote too little");
    std::copy(in + piece - kBlockSize, in + piece, chain.begin());
    in += piece;
    out += piece;
    size -= piece;
  }
}

AesCbcDecryption::AesCbcDecryption(std::span<const unsigned char, kKeySize> key,
                                   std::span<const unsigned char, kBlockSize> iv)
    : state_(std::make_unique<State>()) {
  constexpr std::string_view kWhat = "the AES-256-CBC cipher cannot be set up";
  Require(OpenAlgorithm(state_->provider, BCRYPT_AES_ALGORITHM), kWhat);
  Require(BCryptSetProperty(state_->provider.get(), BCRYPT_CHAINING_MODE, Input(BCRYPT_CHAIN_MODE_CBC),
                            sizeof(BCRYPT_CHAIN_MODE_CBC), 0),
          kWhat);
  BCRYPT_KEY_HANDLE raw = nullptr;
  Require(BCryptGenerateSymmetricKey(state_->provider.get(), &raw, nullptr, 0, Input(key.data()),
                                     static_cast<ULONG>(key.size()), 0),
          kWhat);
  state_->key.reset(raw);
  std::copy(iv.begin(), iv.end(), state_->chain.begin());
}

AesCbcDecryption::~AesCbcDecryption() = default;

std::size_t AesCbcDecryption::Update(std::span<const unsigned char> input, unsigned char* output) {
  State& state = *state_;
  const std::size_t total = state.held_size + input.size();
  if (total <= kBlockSize) {
    std::copy(input.begin(), input.end(), state.held.begin() + static_cast<std::ptrdiff_t>(state.held_size));
    state.held_size = total;
    return 0;
  }
  // Everything but the last 1 to 16 bytes, so that a last whole block waits for Finish.
  const std::size_t ready = (total - 1) / kBlockSize * kBlockSize;
  std::size_t used = 0;
  std::size_t written = 0;
  if (state.held_size > 0) {
    used = kBlockSize - state.held_size;
    std::copy_n(input.begin(), used, state.held.begin() + static_cast<std::ptrdiff_t>(state.held_size));
    state.DecryptBlocks(state.held.data(), kBlockSize, output);
    written = kBlockSize;
  }
  state.DecryptBlocks(input.data() + used, ready - written, output + written);
  used += ready - written;
  state.held_size = input.size() - used;
  std::copy(input.begin() + static_cast<std::ptrdiff_t>(used), input.end(), state.held.begin());
  return ready;
}

std::optional<std::size_t> AesCbcDecryption::Finish(unsigned char* output) {
  State& state = *state_;
  if (state.held_size != kBlockSize) return std::nullopt;  // no data, or not a whole number of blocks
  state.held_size = 0;
  std::array<unsigned char, kBlockSize> plain;
  struct Wipe {
    std::array<unsigned char, kBlockSize>& bytes;
    ~Wipe() { WipeBytes(bytes.data(), bytes.size()); }
  } wipe{plain};
  state.DecryptBlocks(state.held.data(), kBlockSize, plain.data());
  const std::optional<std::size_t> size = UnpaddedSize(plain);
  if (size) std::copy_n(plain.begin(), *size, output);
  return size;
}

}  // namespace korvalen::security
