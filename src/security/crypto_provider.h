#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

// What the system's crypto library does for this program; the rest of the layer (file and block sizes,
// the XML key form, messages, where plain bytes live) is shared by every platform. On Linux the library is
// OpenSSL (openssl/openssl_rsa.cpp, openssl/openssl_aes.cpp). Failures throw the layer's errors
// (security_error.h) with the library's reason appended where it gives one.

// Overwrites memory that held a secret in a way the compiler cannot leave out.
void WipeBytes(void* data, std::size_t size) noexcept;

// A fresh key pair with a modulus of `bits` bits and the standard public exponent. Throws CryptoError.
RsaKeyPair GenerateRsaKeyPair(int bits);

// The members of an RSA key as unsigned big-endian numbers without leading zero bytes.
struct RsaMembers {
  std::string modulus, exponent, d, p, q, dp, dq, inverse_q;
  ~RsaMembers();
};
// The public members of a key (modulus and exponent; the others stay empty). Throws CryptoError.
RsaMembers PublicMembers(const RsaKeyPair& key);
// A private key from all its members, checked for consistency. Throws SecurityError naming what is wrong.
RsaKeyPair KeyFromMembers(const RsaMembers& members);

// Size of the modulus in bytes.
int RsaBlockSize(const RsaKeyPair& key);
// RSAES-PKCS1-v1_5 decryption of one block of the key's size, with an explicit error (never random bytes)
// when the block does not decrypt. Throws CryptoError.
std::string RsaPkcs1Decrypt(std::string_view block, const RsaKeyPair& key);
// RSASSA-PKCS1-v1_5 signature over SHA-1 of `data`. Throws CryptoError.
std::string RsaSha1Sign(std::string_view data, const RsaKeyPair& key);

// PBKDF2-HMAC-SHA1 of the pass phrase and salt into `key`. Throws std::runtime_error with the reason.
void DerivePbkdf2Sha1(std::string_view passphrase, std::string_view salt, int iterations,
                      std::span<unsigned char> key);

// AES-256-CBC decryption with PKCS #7 padding, fed in pieces of any size.
class AesCbcDecryption {
 public:
  static constexpr std::size_t kKeySize = 32;
  static constexpr std::size_t kBlockSize = 16;

  // Throws std::runtime_error when the cipher cannot be set up.
  AesCbcDecryption(std::span<const unsigned char, kKeySize> key,
                   std::span<const unsigned char, kBlockSize> iv);
  ~AesCbcDecryption();
  AesCbcDecryption(const AesCbcDecryption&) = delete;
  AesCbcDecryption& operator=(const AesCbcDecryption&) = delete;

  // Decrypts `input` into `output`, which has room for input.size() + kBlockSize bytes; returns how many
  // were written (the last whole block is held back until Finish). Throws std::runtime_error.
  std::size_t Update(std::span<const unsigned char> input, unsigned char* output);
  // Writes the held-back block without its padding into `output` (room for kBlockSize bytes) and returns
  // how many bytes that is, or nothing when the padding is wrong.
  std::optional<std::size_t> Finish(unsigned char* output);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvalen::security
