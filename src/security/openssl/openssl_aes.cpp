// Key derivation and AES on OpenSSL, and the wiping of secrets.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "security/crypto_provider.h"
#include "security/openssl/openssl_error.h"
#include "security/openssl/openssl_handles.h"

namespace korvalen::security {

// Wipes secrets, derives keys with PBKDF2 and decrypts AES-256-CBC data in pieces. An
// AesCbcDecryption gets its key and IV when it is made, takes the data through Update calls in
// file order and ends with one Finish; the OpenSSL context carries the chaining and the held-back
// block between them. OPENSSL_cleanse does the wiping because a compiler may drop a plain memset
// of memory that is about to be freed.
void WipeBytes(void* data, std::size_t size) noexcept {
  if (data != nullptr) OPENSSL_cleanse(data, size);
}

void DerivePbkdf2Sha1(std::string_view passphrase, std::string_view salt, int iterations,
                      std::span<unsigned char> key) {
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha1(), static_cast<int>(key.size()), key.data()) != 1)
    throw std::runtime_error(WithOpenSslReason("the key cannot be derived"));
}

struct AesCbcDecryption::State {
  CipherCtxPtr context;
};

AesCbcDecryption::AesCbcDecryption(std::span<const unsigned char, kKeySize> key,
                                   std::span<const unsigned char, kBlockSize> iv)
    : state_(std::make_unique<State>()) {
  // The fetched cipher may be released at the end of the constructor, since the context takes its
  // own reference.
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  state_->context.reset(EVP_CIPHER_CTX_new());
  if (!cipher || !state_->context ||
      EVP_DecryptInit_ex2(state_->context.get(), cipher.get(), key.data(), iv.data(), nullptr) != 1)
    throw std::runtime_error(WithOpenSslReason("the AES-256-CBC cipher cannot be set up"));
}

AesCbcDecryption::~AesCbcDecryption() = default;

// With padding on, the last full block is held back: a first call with 32 bytes writes 16.
// `output` needs room for the input plus one block.
std::size_t AesCbcDecryption::Update(std::span<const unsigned char> input, unsigned char* output) {
  int written = 0;
  if (EVP_DecryptUpdate(state_->context.get(), output, &written, input.data(),
                        static_cast<int>(input.size())) != 1)
    throw std::runtime_error(WithOpenSslReason("the file cannot be decrypted"));
  return static_cast<std::size_t>(written);
}

// Strips the padding of the held-back block and writes the 0 to 15 bytes left; no value means bad
// padding or data that does not end on a block boundary.
std::optional<std::size_t> AesCbcDecryption::Finish(unsigned char* output) {
  int written = 0;
  if (EVP_DecryptFinal_ex(state_->context.get(), output, &written) != 1) {
    ERR_clear_error();  // the library's "bad decrypt" says less than the caller's own text
    return std::nullopt;
  }
  return static_cast<std::size_t>(written);
}

}  // namespace korvalen::security
