// RSA on BCrypt: the key pair's own form, key generation, members, decryption and signing.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "security/bcrypt/bcrypt_error.h"
#include "security/bcrypt/bcrypt_key.h"
#include "security/bcrypt/bcrypt_rsa_member_checks.h"
#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

// Turns BCrypt handles into RSA key pairs and runs PKCS #1 decryption and SHA-1 signing with them.
// Keys arrive by two paths, generation and assembly from members, and both end in WrapBcryptKey,
// which works out the block size that the decryption later relies on. The assembly path must keep
// its order: sizes, then arithmetic, then the blob, the import and a trial signature, since each
// step depends on what the earlier ones have established. Failed statuses surface as SecurityError
// while a key is assembled from members and as CryptoError elsewhere.
template <typename Error>
void Require(NTSTATUS status, std::string_view what) {
  if (!BCRYPT_SUCCESS(status)) throw Error(WithNtStatusReason(what, status));
}

PUCHAR Input(const void* bytes) {
  // BCrypt takes its input through non-const pointers but only reads it.
  return static_cast<PUCHAR>(const_cast<void*>(bytes));
}

// The result is a view into the caller's bytes, so those must outlive it. 00 00 01 0F becomes 01
// 0F, and a number that is empty or all zeros becomes an empty view, which callers must expect
// before they look at a first byte.
std::string_view WithoutLeadingZeros(std::string_view number) {
  const std::size_t first = number.find_first_not_of('\0');
  return first == std::string_view::npos ? std::string_view() : number.substr(first);
}

// Bytes that held private key members; wiped when they end. Sized once, so they never move.
class SecretBytes {
 public:
  // The vector fills itself with zeros, and FullPrivateBlob::Put relies on that for the bytes in
  // front of a short number.
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  ~SecretBytes() { WipeBytes(bytes_.data(), bytes_.size()); }
  // A copy would be a second buffer of private bytes with a lifetime of its own, so there is none.
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  unsigned char* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<unsigned char> bytes_;
};

// --- Key blobs -------------------------------------------------------------------------------------------

NTSTATUS ExportBlob(BCRYPT_KEY_HANDLE key, LPCWSTR type, std::vector<unsigned char>& blob) {
  // The first call passes no buffer and only learns the size; the second one fills the blob.
  ULONG size = 0;
  NTSTATUS status = BCryptExportKey(key, nullptr, type, nullptr, 0, &size, 0);
  if (!BCRYPT_SUCCESS(status)) return status;
  blob.resize(size);
  status = BCryptExportKey(key, nullptr, type, blob.data(), size, &size, 0);
  // The second call reports how much it really wrote, so the blob is cut to that. After a failure
  // there it is empty, so no half-written blob can be parsed.
  blob.resize(BCRYPT_SUCCESS(status) ? size : 0);
  return status;
}

// The exponent and modulus of a BCRYPT_RSAPUBLIC_BLOB, or nothing when the blob is not one.
struct PublicParts {
  // The two views point into the blob that was parsed, so that vector must stay alive and
  // unchanged while they are used.
  ULONG bits;
  std::string_view exponent, modulus;
};

std::optional<PublicParts> ReadPublicBlob(const std::vector<unsigned char>& blob) {
  BCRYPT_RSAKEY_BLOB header;
  if (blob.size() < sizeof header) return std::nullopt;
  // The header is copied out rather than read in place, because a byte vector's contents are not
  // typed as a BCRYPT_RSAKEY_BLOB.
  std::copy_n(blob.begin(), sizeof header, reinterpret_cast<unsigned char*>(&header));
  // The lengths come from the blob itself, so they are compared with its real size before any view
  // is cut from it.
  if (header.Magic != BCRYPT_RSAPUBLIC_MAGIC ||
      blob.size() < sizeof header + std::size_t{header.cbPublicExp} + header.cbModulus)
    return std::nullopt;
  const std::string_view body(reinterpret_cast<const char*>(blob.data()) + sizeof header,
                              blob.size() - sizeof header);
  // The exponent comes directly after the header and the modulus after the exponent, both
  // big-endian.
  return PublicParts{header.BitLength, body.substr(0, header.cbPublicExp),
                     body.substr(header.cbPublicExp, header.cbModulus)};
}

constexpr const char* kInconsistent = "its members do not form a consistent RSA key";
// OpenSSL's limit too; it also keeps the checks above quick.
constexpr std::size_t kMaxModulusBytes = 16384 / 8;

// The members in BCrypt's BCRYPT_RSAFULLPRIVATE_BLOB; each field is as long as the modulus or the prime it
// belongs to, the numbers right-aligned in it.
class FullPrivateBlob {
 public:
  explicit FullPrivateBlob(const RsaMembers& members);
  SecretBytes& bytes() { return bytes_; }

 private:
  static std::size_t Size(const RsaMembers& members);
  void Put(std::string_view number, std::size_t field);

  SecretBytes bytes_;
  // Offset of the next field. It starts behind the header and moves on with each Put, so the order
  // of the Put calls is the layout of the blob.
  std::size_t at_ = sizeof(BCRYPT_RSAKEY_BLOB);
};

std::size_t FullPrivateBlob::Size(const RsaMembers& members) {
  const std::size_t n = WithoutLeadingZeros(members.modulus).size();
  const std::size_t p = WithoutLeadingZeros(members.p).size();
  const std::size_t q = WithoutLeadingZeros(members.q).size();
  // The modulus and D take n bytes each; P, DP and InverseQ take p each; Q and DQ take q each.
  // With a 256-byte modulus, 128-byte primes and a 3-byte exponent that is 3 + 512 + 384 + 256 =
  // 1155 bytes after the header. A field added in the constructor must be counted here too.
  return sizeof(BCRYPT_RSAKEY_BLOB) + WithoutLeadingZeros(members.exponent).size() + 2 * n + 3 * p + 2 * q;
}

// The members must have passed CheckSizes and RsaMembersInconsistency first: n[0] below needs a
// modulus that is not empty, and Put needs DP and InverseQ no longer than P, DQ no longer than Q,
// and D no longer than the modulus.
FullPrivateBlob::FullPrivateBlob(const RsaMembers& members) : bytes_(Size(members)) {
  const std::string_view n = WithoutLeadingZeros(members.modulus);
  const std::string_view e = WithoutLeadingZeros(members.exponent);
  const std::string_view p = WithoutLeadingZeros(members.p);
  const std::string_view q = WithoutLeadingZeros(members.q);
  BCRYPT_RSAKEY_BLOB header{};
  header.Magic = BCRYPT_RSAFULLPRIVATE_MAGIC;
  // Full bytes below the top one count 8 bits each, and the top byte counts only up to its highest
  // set bit. 256 bytes starting with 0xC5 give 8 * 255 + 8 = 2048; starting with 0x01 they give
  // 2041.
  header.BitLength =
      static_cast<ULONG>(8 * (n.size() - 1) + std::bit_width(static_cast<unsigned char>(n[0])));
  header.cbPublicExp = static_cast<ULONG>(e.size());
  header.cbModulus = static_cast<ULONG>(n.size());
  header.cbPrime1 = static_cast<ULONG>(p.size());
  header.cbPrime2 = static_cast<ULONG>(q.size());
  const auto* raw = reinterpret_cast<const unsigned char*>(&header);
  std::copy(raw, raw + sizeof header, bytes_.data());
  Put(e, e.size());
  Put(n, n.size());
  Put(p, p.size());
  Put(q, q.size());
  // DP and InverseQ are remainders modulo P-1 and P, so they take P's length even when their own
  // digits are fewer; DQ takes Q's in the same way.
  Put(WithoutLeadingZeros(members.dp), p.size());
  Put(WithoutLeadingZeros(members.dq), q.size());
  Put(WithoutLeadingZeros(members.inverse_q), p.size());
  Put(WithoutLeadingZeros(members.d), n.size());
}

// A 126-byte number in a 128-byte field is written from the field's third byte on, and the two
// bytes before it stay zero. That keeps the big-endian value unchanged.
void FullPrivateBlob::Put(std::string_view number, std::size_t field) {
  // Callers have checked that every number fits its field.
  std::copy(number.begin(), number.end(), bytes_.data() + at_ + field - number.size());
  at_ += field;
}

// Runs before the arithmetic checks, whose work grows with the length of the numbers. Leading zero
// bytes do not count towards a size, so a padded member is still accepted.
void CheckSizes(const RsaMembers& members) {
  const std::size_t n = WithoutLeadingZeros(members.modulus).size();
  if (n == 0 || n > kMaxModulusBytes)
    throw SecurityError(std::string(kInconsistent) + ": the modulus is not a number of 1 to 16384 bits");
  for (const std::string* member : {&members.exponent, &members.d, &members.p, &members.q, &members.dp,
                                    &members.dq, &members.inverse_q}) {
    if (WithoutLeadingZeros(*member).size() > n)
      throw SecurityError(std::string(kInconsistent) + ": a member is larger than the modulus");
  }
}

// --- Signing ---------------------------------------------------------------------------------------------

using Sha1Digest = std::array<unsigned char, 20>;

NTSTATUS HashSha1(std::string_view data, Sha1Digest& digest) {
  AlgorithmHandle provider;
  NTSTATUS status = OpenAlgorithm(provider, BCRYPT_SHA1_ALGORITHM);
  if (!BCRYPT_SUCCESS(status)) return status;
  BCRYPT_HASH_HANDLE raw = nullptr;
  status = BCryptCreateHash(provider.get(), &raw, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return status;
  // Owned from here on, and declared after the provider so that the hash is destroyed first on
  // each return.
  HashHandle hash(raw);
  status = BCryptHashData(hash.get(), Input(data.data()), static_cast<ULONG>(data.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return status;
  return BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
}

// RSASSA-PKCS1-v1_5: BCrypt puts SHA-1's DigestInfo in front of the digest when told the hash's name.
BCRYPT_PKCS1_PADDING_INFO Sha1Padding() {
  return BCRYPT_PKCS1_PADDING_INFO{BCRYPT_SHA1_ALGORITHM};
}

// Like ExportBlob, asks for the size first and then fills the buffer. The signature is empty if
// the second call fails. The digest is not const only because BCrypt's parameter is not.
NTSTATUS SignDigest(BCRYPT_KEY_HANDLE key, Sha1Digest& digest, std::string& signature) {
  BCRYPT_PKCS1_PADDING_INFO padding = Sha1Padding();
  ULONG size = 0;
  NTSTATUS status = BCryptSignHash(key, &padding, digest.data(), static_cast<ULONG>(digest.size()), nullptr,
                                   0, &size, BCRYPT_PAD_PKCS1);
  if (!BCRYPT_SUCCESS(status)) return status;
  signature.assign(size, '\0');
  status = BCryptSignHash(key, &padding, digest.data(), static_cast<ULONG>(digest.size()),
                          reinterpret_cast<PUCHAR>(signature.data()), size, &size, BCRYPT_PAD_PKCS1);
  signature.resize(BCRYPT_SUCCESS(status) ? size : 0);
  return status;
}

// Whether the key's private half undoes its public half: a key whose P or Q is no prime fails here.
void CheckRoundTrip(BCRYPT_KEY_HANDLE key) {
  Sha1Digest digest;
  // The text itself does not matter; it only has to be the same digest that is signed and then
  // verified.
  Require<SecurityError>(HashSha1("a consistent key signs what it verifies", digest), kInconsistent);
  std::string signature;
  Require<SecurityError>(SignDigest(key, digest, signature), kInconsistent);
  BCRYPT_PKCS1_PADDING_INFO padding = Sha1Padding();
  // The signature is made with the private half and checked with the public one, so a mismatch
  // between them shows up here as a failed status.
  Require<SecurityError>(
      BCryptVerifySignature(key, &padding, digest.data(), static_cast<ULONG>(digest.size()),
                            reinterpret_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()),
                            BCRYPT_PAD_PKCS1),
      kInconsistent);
}

constexpr const char* kNoDecrypt = "The RSA block does not decrypt with the client key";

}  // namespace

RsaKeyPair::RsaKeyPair(std::unique_ptr<Native> key) : key_(std::move(key)) {
  // A block size of 0 is how WrapBcryptKey reports a key whose public blob could not be read, so
  // such a key is refused here and no RsaKeyPair exists without a usable size.
  if (!key_ || !key_->key || key_->block_size <= 0) throw CryptoError("The key is not an RSA key.");
}
// The moves and the destructor are defined here because deleting a Native needs its full
// definition, which bcrypt_key.h supplies.
RsaKeyPair::RsaKeyPair(RsaKeyPair&&) noexcept = default;
RsaKeyPair& RsaKeyPair::operator=(RsaKeyPair&&) noexcept = default;
RsaKeyPair::~RsaKeyPair() = default;

RsaKeyPair WrapBcryptKey(AlgorithmHandle provider, KeyHandle key) {
  auto native = std::make_unique<RsaKeyPair::Native>();
  std::vector<unsigned char> blob;
  if (key && BCRYPT_SUCCESS(ExportBlob(key.get(), BCRYPT_RSAPUBLIC_BLOB, blob))) {
    // Bits are rounded up to whole bytes: 2048 and 2041 bits both give 256, 2049 gives 257. On
    // failure the size stays 0 and the constructor below throws.
    if (const std::optional<PublicParts> parts = ReadPublicBlob(blob))
      native->block_size = static_cast<int>((parts->bits + 7) / 8);
  }
  // Both handles move into the same Native, because the key may not outlive its provider.
  native->provider = std::move(provider);
  native->key = std::move(key);
  return RsaKeyPair(std::move(native));
}

RsaKeyPair GenerateRsaKeyPair(int bits) {
  constexpr const char* kWhat = "The RSA key pair could not be generated";
  AlgorithmHandle provider;
  Require<CryptoError>(OpenAlgorithm(provider, BCRYPT_RSA_ALGORITHM), kWhat);
  BCRYPT_KEY_HANDLE raw = nullptr;
  // BCrypt's generator uses the public exponent 65537.
  Require<CryptoError>(BCryptGenerateKeyPair(provider.get(), &raw, static_cast<ULONG>(bits), 0), kWhat);
  KeyHandle key(raw);
  // BCrypt does not let a generated key be used until it is finalized, so this comes before the
  // export in WrapBcryptKey.
  Require<CryptoError>(BCryptFinalizeKeyPair(key.get(), 0), kWhat);
  return WrapBcryptKey(std::move(provider), std::move(key));
}

RsaMembers PublicMembers(const RsaKeyPair& key) {
  std::vector<unsigned char> blob;
  Require<CryptoError>(ExportBlob(BcryptKey(key), BCRYPT_RSAPUBLIC_BLOB, blob),
                       "The RSA key has no readable n");
  const std::optional<PublicParts> parts = ReadPublicBlob(blob);
  if (!parts) throw CryptoError("The RSA key has no readable n");
  RsaMembers members;
  // The assignments copy the bytes into strings of their own, as the views end with the local
  // blob.
  members.modulus = WithoutLeadingZeros(parts->modulus);
  members.exponent = WithoutLeadingZeros(parts->exponent);
  return members;
}

RsaKeyPair KeyFromMembers(const RsaMembers& members) {
  CheckSizes(members);
  if (const std::optional<std::string> reason = RsaMembersInconsistency(members))
    throw SecurityError(std::string(kInconsistent) + ": " + *reason);
  // Holds the private members in the clear until the function ends; its destructor wipes them,
  // also when the import or the trial signature throws.
  FullPrivateBlob blob(members);
  AlgorithmHandle provider;
  Require<SecurityError>(OpenAlgorithm(provider, BCRYPT_RSA_ALGORITHM), "the key cannot be assembled");
  BCRYPT_KEY_HANDLE raw = nullptr;
  Require<SecurityError>(BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, &raw,
                                             blob.bytes().data(), static_cast<ULONG>(blob.bytes().size()), 0),
                         "the key cannot be assembled");
  KeyHandle key(raw);
  // The arithmetic checks leave the primality of P and Q open, so the key has to prove itself
  // before it is handed out.
  CheckRoundTrip(key.get());
  return WrapBcryptKey(std::move(provider), std::move(key));
}

int RsaBlockSize(const RsaKeyPair& key) {
  return key.native().block_size;
}

std::string RsaPkcs1Decrypt(std::string_view block, const RsaKeyPair& key) {
  // A block is a number below the modulus, of the modulus's size. Anything else is refused here, as OpenSSL
  // refuses it: what BCrypt's engine does with it is not promised (Wine's hands it on to a library that
  // requires it).
  std::string plain(static_cast<std::size_t>(RsaBlockSize(key)), '\0');
  // Both sides have the same length here and char_traits compares chars as unsigned bytes, so
  // comparing the strings gives the order of the big-endian numbers. The size test must stay
  // first, since for unequal lengths that would not hold.
  if (block.size() != plain.size() || !(block < std::string_view(PublicMembers(key).modulus)))
    throw CryptoError(std::string(kNoDecrypt) + ": the block is not a number below the key's modulus");
  // BCrypt's PKCS #1 v1.5 decryption reports a bad block as an error; it has no random-bytes answer.
  ULONG size = 0;
  Require<CryptoError>(BCryptDecrypt(BcryptKey(key), Input(block.data()), static_cast<ULONG>(block.size()),
                                     nullptr, nullptr, 0, reinterpret_cast<PUCHAR>(plain.data()),
                                     static_cast<ULONG>(plain.size()), &size, BCRYPT_PAD_PKCS1),
                       kNoDecrypt);
  // The buffer was as large as the block, while the message is shorter by its padding; size is
  // what BCrypt actually wrote.
  plain.resize(size);
  return plain;
}

std::string RsaSha1Sign(std::string_view data, const RsaKeyPair& key) {
  constexpr const char* kWhat = "The public key cannot be signed";
  Sha1Digest digest;
  Require<CryptoError>(HashSha1(data, digest), kWhat);
  std::string signature;
  // SignDigest takes the finished digest, not the data, so the hashing above has to succeed first.
  Require<CryptoError>(SignDigest(BcryptKey(key), digest, signature), kWhat);
  return signature;
}

}  // namespace korvalen::security
