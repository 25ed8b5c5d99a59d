#pragma once

#include <memory>

namespace korvalen::security {

// An RSA key with its private part: the client's key of one download, or the installation's signing key.
// Move-only; the key material is freed (and its private numbers wiped) when the object ends.
class RsaKeyPair {
 public:
  // The key in the crypto library's own form (openssl_key.h on OpenSSL).
  struct Native;

  explicit RsaKeyPair(std::unique_ptr<Native> key);
  RsaKeyPair(RsaKeyPair&&) noexcept;
  RsaKeyPair& operator=(RsaKeyPair&&) noexcept;
  ~RsaKeyPair();

  const Native& native() const { return *key_; }
  // Size of the modulus in bytes, which is also the size of every block the key encrypts or signs.
  int BlockSize() const;

 private:
  std::unique_ptr<Native> key_;
};

inline constexpr int kClientKeyBits = 1024;

// A fresh key pair with a modulus of `bits` bits (1024 for a download; at most 4096) and the generator's
// standard public exponent. Throws CryptoError when the generator fails or `bits` is outside 1024..4096.
RsaKeyPair CreateClientKey(int bits);

}  // namespace korvalen::security
