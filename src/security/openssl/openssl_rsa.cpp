// RSA on OpenSSL: the key pair's own form, key generation, members, decryption and signing.
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <string>
#include <utility>
#include <vector>

#include "security/crypto_provider.h"
#include "security/openssl/openssl_error.h"
#include "security/openssl/openssl_key.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

// Makes, takes apart and uses RSA keys through OpenSSL's EVP interface. Keys come from the
// generator or from numbers that AssembleKey joins and KeyFromMembers checks; both ways end in
// WrapOpenSslKey, and the RsaKeyPair constructor refuses anything that is not RSA. Decryption and
// signing borrow the key and make a new context for each call. BignumParam hands out a number as
// big-endian bytes without leading zeros, so the exponent 65537 becomes 01 00 01.
std::string BignumParam(const RsaKeyPair& key, const char* name) {
  // A null pointer makes OpenSSL allocate the number, which `number` then owns.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(OpenSslKey(key), name, &raw) != 1)
    throw CryptoError(WithOpenSslReason("The RSA key has no readable " + std::string(name)));
  BignumPtr number(raw);
  std::string bytes(static_cast<size_t>(BN_num_bytes(number.get())), '\0');
  BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

// Private members are flagged secret, so OpenSSL wipes them when they are freed and keeps them in its secure
// heap when the program has one.
BignumPtr Bignum(const std::string& bytes, bool is_private, const char* element) {
  BignumPtr number(is_private ? BN_secure_new() : BN_new());
  // BN_bin2bn fills the number it is given and returns that same pointer, or null on failure, so
  // nothing new has to be freed.
  if (!number || BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(bytes.size()), number.get()) == nullptr)
    throw SecurityError(WithOpenSslReason(std::string("element ") + element + " cannot be read"));
  return number;
}

// Ties one string of RsaMembers to the element name used in error texts and to OpenSSL's parameter
// name; `is_private` decides whether the number is made as a secret one.
struct KeyMember {
  const std::string RsaMembers::*member;
  const char* element;
  const char* param;
  bool is_private;
};

// AssembleKey walks this table, so a number without a row here never reaches the key. InverseQ is
// the inverse of q modulo p, which OpenSSL calls the first coefficient.
constexpr KeyMember kMembers[] = {
    {&RsaMembers::modulus, "Modulus", OSSL_PKEY_PARAM_RSA_N, false},
    {&RsaMembers::exponent, "Exponent", OSSL_PKEY_PARAM_RSA_E, false},
    {&RsaMembers::d, "D", OSSL_PKEY_PARAM_RSA_D, true},
    {&RsaMembers::p, "P", OSSL_PKEY_PARAM_RSA_FACTOR1, true},
    {&RsaMembers::q, "Q", OSSL_PKEY_PARAM_RSA_FACTOR2, true},
    {&RsaMembers::dp, "DP", OSSL_PKEY_PARAM_RSA_EXPONENT1, true},
    {&RsaMembers::dq, "DQ", OSSL_PKEY_PARAM_RSA_EXPONENT2, true},
    {&RsaMembers::inverse_q, "InverseQ", OSSL_PKEY_PARAM_RSA_COEFFICIENT1, true},
};

PkeyPtr AssembleKey(const RsaMembers& members) {
  ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build) throw SecurityError(WithOpenSslReason("out of memory"));
  // The builder refers to the numbers until the parameters are made, so they must outlive that step.
  std::vector<BignumPtr> numbers;
  // Growing the vector moves only the owners; the BIGNUMs stay where they are, so the pointers the
  // builder already holds remain good.
  for (const KeyMember& member : kMembers) {
    numbers.push_back(Bignum(members.*member.member, member.is_private, member.element));
    if (OSSL_PARAM_BLD_push_BN(build.get(), member.param, numbers.back().get()) != 1)
      throw SecurityError(WithOpenSslReason("the key cannot be assembled"));
  }
  // This step copies the numbers into the parameter array, which no longer needs the builder.
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  // Receives a new key that belongs to the caller; the PkeyPtr in the return statement takes it
  // over.
  EVP_PKEY* raw = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    throw SecurityError(WithOpenSslReason("the key cannot be assembled"));
  }
  return PkeyPtr(raw);
}

constexpr const char* kNoDecrypt = "The RSA block does not decrypt with the client key";

// A context ready to decrypt with PKCS #1 v1.5 padding. The padding can be set only after the init
// call, which tells the context its operation.
PkeyCtxPtr DecryptionContext(const RsaKeyPair& key) {
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, OpenSslKey(key), nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
    throw CryptoError(WithOpenSslReason("RSA decryption cannot be prepared"));
  }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
  // Newer libraries answer a bad block with random bytes instead of an error, a defence for servers that
  // decrypt for anyone who asks. This key is made for one download and decrypts only what that download's
  // server sent, so a clear error is worth more than hiding it.
  unsigned int implicit_rejection = 0;
  // The array points at `implicit_rejection` and does not copy it, so the variable must live until
  // the parameters are set. The end entry terminates the list.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicit_rejection),
      OSSL_PARAM_construct_end()};
  if (EVP_PKEY_CTX_set_params(context.get(), params) != 1)
    throw CryptoError(WithOpenSslReason("RSA decryption cannot be prepared"));
#endif
  return context;
}

}  // namespace

// The checks run from the outer pointer inwards, so a missing holder or a null key throws like a
// key of another type, and native() can rely on a key being there until the object is moved from.
RsaKeyPair::RsaKeyPair(std::unique_ptr<Native> key) : key_(std::move(key)) {
  if (!key_ || !key_->key || EVP_PKEY_is_a(key_->key.get(), "RSA") != 1)
    throw CryptoError("The key is not an RSA key.");
}
// The moves and the destructor are defined here because the header only declares Native, and a
// unique_ptr needs the complete type to delete it.
RsaKeyPair::RsaKeyPair(RsaKeyPair&&) noexcept = default;
RsaKeyPair& RsaKeyPair::operator=(RsaKeyPair&&) noexcept = default;
RsaKeyPair::~RsaKeyPair() = default;

RsaKeyPair WrapOpenSslKey(PkeyPtr key) {
  return RsaKeyPair(std::make_unique<RsaKeyPair::Native>(RsaKeyPair::Native{std::move(key)}));
}

// `bits` is not checked here; CreateClientKey limits it before calling. A negative value would
// turn into a huge unsigned one.
RsaKeyPair GenerateRsaKeyPair(int bits) {
  PkeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
  if (!key) throw CryptoError(WithOpenSslReason("The RSA key pair could not be generated"));
  return WrapOpenSslKey(std::move(key));
}

// Fills in the modulus and the exponent only; the private members stay empty.
RsaMembers PublicMembers(const RsaKeyPair& key) {
  RsaMembers members;
  members.modulus = BignumParam(key, OSSL_PKEY_PARAM_RSA_N);
  members.exponent = BignumParam(key, OSSL_PKEY_PARAM_RSA_E);
  return members;
}

// Assembling does not prove that the numbers belong together. EVP_PKEY_check does, for instance
// that the modulus is the product of p and q, so a damaged key fails here and not at its first
// use.
RsaKeyPair KeyFromMembers(const RsaMembers& members) {
  PkeyPtr key = AssembleKey(members);
  PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_check(check.get()) != 1)
    throw SecurityError(WithOpenSslReason("its members do not form a consistent RSA key"));
  return WrapOpenSslKey(std::move(key));
}

// The modulus size rounded up to whole bytes: 128 for a 1024-bit key.
int RsaBlockSize(const RsaKeyPair& key) {
  return EVP_PKEY_get_size(OpenSslKey(key));
}

std::string RsaPkcs1Decrypt(std::string_view block, const RsaKeyPair& key) {
  PkeyCtxPtr context = DecryptionContext(key);
  const auto* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t size = 0;
  // Without an output buffer the call only reports the largest possible size, 128 for a 1024-bit
  // key.
  if (EVP_PKEY_decrypt(context.get(), nullptr, &size, in, block.size()) != 1)
    throw CryptoError(WithOpenSslReason(kNoDecrypt));
  std::string plain(size, '\0');
  if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &size, in,
                       block.size()) != 1)
    throw CryptoError(WithOpenSslReason(kNoDecrypt));
  // `size` now holds the real length. The padding takes at least 11 bytes, so a 128-byte block
  // yields at most 117; a 16-byte plain text shrinks the string from 128 to 16.
  plain.resize(size);
  return plain;
}

// Hashes `data` with SHA-1 and signs the digest in one go; the result is raw bytes, as long as the
// modulus.
std::string RsaSha1Sign(std::string_view data, const RsaKeyPair& key) {
  MdCtxPtr context(EVP_MD_CTX_new());
  // RSA keys sign with PKCS #1 v1.5 padding unless told otherwise, which is the scheme the server verifies.
  if (!context ||
      EVP_DigestSignInit_ex(context.get(), nullptr, "SHA1", nullptr, nullptr, OpenSslKey(key), nullptr) != 1)
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  size_t size = 0;
  // As in decryption, the first call asks for the size and the second one writes the signature.
  if (EVP_DigestSign(context.get(), nullptr, &size, in, data.size()) != 1)
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, in,
                     data.size()) != 1)
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  signature.resize(size);
  return signature;
}

}  // namespace korvalen::security
