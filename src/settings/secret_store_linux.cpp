/*
 * Implements the secret store with direct calls to libsecret and OpenSSL. Protect first offers the
 * password to the session keyring and, if there is no bus or the call fails, seals it with
 * AES-256-GCM under a key that LoadOrCreateKey reads or makes. The returned text starts with a
 * marker that tells Reveal and Forget where the password lives. Reveal follows that marker without
 * trying the other place, so a keyring text cannot be opened while the keyring is away.
 */
#include "settings/secret_store.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "common/base64.h"
#include "platform/unique_fd.h"

namespace korvalen::settings {
namespace {

// Settings files already written contain these markers, so they must stay as they are; a text with
// an unknown prefix counts as clear.
constexpr std::string_view kKeyringMarker = "kvkeyring:";
constexpr std::string_view kSealedMarker = "kvaes:";
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
// GCM's full 16-byte tag. Seal appends it and Open cuts it off by this size, so both must agree.
constexpr size_t kTagSize = 16;

// Static storage gives the three keyring calls one shared schema. Its name and the "id" attribute
// together identify an item, so both must match what was used when the item was stored.
const SecretSchema* KeyringSchema() {
  static const SecretSchema schema = {"org.korvalen.ProxyPassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"id", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Without a session bus libsecret would try to launch one; only a running bus can hold a keyring.
bool KeyringReachable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus != nullptr && bus[0] != '\0';
}

// unique_ptr skips the deleter for null, so a call that reports no error needs no special case.
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using UniqueGError = std::unique_ptr<GError, GErrorFree>;

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random numbers available");
  return bytes;
}

// The id is the item's only search attribute, so it must be unique among stored passwords; 128
// random bits make a clash negligible.
std::string RandomId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : RandomBytes(16)) {
    // The upper four bits come first: byte 0x3F appends '3' and then 'f'.
    id.push_back(kHex[byte >> 4]);
    id.push_back(kHex[byte & 15]);
  }
  return id;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using UniqueCipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

auto Bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}
auto Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Builds the output in place: 12 bytes of nonce, the ciphertext, then room for the 16-byte tag.
// The nonce travels with the text because Open needs the same one, and it need not be secret.
std::string Seal(std::string_view key, std::string_view plain) {
  std::string nonce = RandomBytes(kNonceSize);
  std::string out = nonce + std::string(plain.size() + kTagSize, '\0');
  UniqueCipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  unsigned char* body = Bytes(out) + kNonceSize;
  // The steps run in OpenSSL's required order and stop at the first failure, a null context
  // included. The key is passed without a length, so it must be 32 bytes long.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
    throw std::runtime_error("the secret cannot be encrypted");
  return out;
}

// Splits the text by fixed sizes: of 40 bytes, the first 12 are the nonce, the next 12 the
// ciphertext and the last 16 the tag. Anything under 28 bytes cannot hold both nonce and tag.
std::string Open(std::string_view key, std::string_view sealed) {
  if (sealed.size() < kNonceSize + kTagSize) throw std::runtime_error("the stored secret is damaged");
  std::string_view nonce = sealed.substr(0, kNonceSize);
  std::string_view body = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
  // A copy, because the OpenSSL control call takes a non-const pointer.
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  std::string plain(body.size(), '\0');
  UniqueCipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), Bytes(plain), &length, Bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + length, &length) != 1)
    throw std::runtime_error("the stored secret does not match this user's key");
  return plain;
}

}  // namespace

bool SecretStore::IsProtected(std::string_view stored) {
  return stored.starts_with(kKeyringMarker) || stored.starts_with(kSealedMarker);
}

// Each call makes a new id and so a new keyring item; replacing a password therefore means that
// the caller must Forget the old text.
std::string SecretStore::Protect(std::string_view secret) const {
  if (KeyringReachable()) {
    std::string id = RandomId();
    GError* raw_error = nullptr;
    std::string value(secret);
    gboolean stored =
        secret_password_store_sync(KeyringSchema(), SECRET_COLLECTION_DEFAULT, "Korvalen proxy password",
                                   value.c_str(), nullptr, &raw_error, "id", id.c_str(), nullptr);
    // Takes ownership only after the call, when raw_error has its final value, and before the
    // return below, so the error is freed on both paths.
    UniqueGError error(raw_error);
    if (stored) return std::string(kKeyringMarker) + id;
    // No keyring service answered, or it refused: the key file serves.
  }
  return EncryptWithKeyFile(secret);
}

// The sealed route needs no session bus, so it is settled before the keyring is considered.
std::string SecretStore::Reveal(std::string_view stored) const {
  if (stored.starts_with(kSealedMarker)) return DecryptWithKeyFile(stored.substr(kSealedMarker.size()));
  if (!stored.starts_with(kKeyringMarker)) return std::string(stored);
  std::string id(stored.substr(kKeyringMarker.size()));
  if (!KeyringReachable())
    throw std::runtime_error("the keyring that holds the proxy password is not reachable");
  GError* raw_error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(KeyringSchema(), nullptr, &raw_error, "id", id.c_str(), nullptr);
  UniqueGError error(raw_error);
  if (secret == nullptr) throw std::runtime_error("the proxy password is not in the keyring");
  // The password is copied out before the library's buffer is released with secret_password_free.
  std::string result(secret);
  secret_password_free(secret);
  return result;
}

// Acts on keyring texts alone, and without a bus does nothing, so the item then stays. The
// library's result is not passed on, as callers cannot act on it here.
void SecretStore::Forget(std::string_view stored) const noexcept {
  if (!stored.starts_with(kKeyringMarker) || !KeyringReachable()) return;
  std::string id(stored.substr(kKeyringMarker.size()));
  GError* raw_error = nullptr;
  secret_password_clear_sync(KeyringSchema(), nullptr, &raw_error, "id", id.c_str(), nullptr);
  UniqueGError error(raw_error);
}

// The only caller that lets LoadOrCreateKey make a key file.
std::string SecretStore::EncryptWithKeyFile(std::string_view secret) const {
  return std::string(kSealedMarker) + Base64Encode(Seal(LoadOrCreateKey(true), secret));
}

// Bad Base64 is reported before the key file is touched.
std::string SecretStore::DecryptWithKeyFile(std::string_view sealed) const {
  auto bytes = Base64Decode(sealed);
  if (!bytes) throw std::runtime_error("the stored secret is damaged");
  return Open(LoadOrCreateKey(false), *bytes);
}

// Any failed open leads to the second half: without create it is an error, with create a new key
// is attempted.
std::string SecretStore::LoadOrCreateKey(bool create) const {
  std::string key(kKeySize, '\0');
  platform::UniqueFd fd(::open(key_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) {
    struct stat info {};
    // All conditions must hold: a regular file, owned by the effective user, closed to group and
    // others, and exactly 32 bytes. A process running as root thus refuses an ordinary user's key.
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kKeySize) ||
        !platform::ReadFull(fd.get(), key.data(), key.size()))
      throw std::runtime_error("the key file " + key_file_.string() + " is not this user's private key");
    return key;
  }
  if (!create) throw std::runtime_error("the key file " + key_file_.string() + " is missing");
  key = RandomBytes(kKeySize);
  // An existing path makes O_EXCL fail, so a key that sealed texts may depend on is never
  // overwritten. The key is returned only once it has been written and synced.
  platform::UniqueFd out(
      ::open(key_file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out || !platform::WriteFull(out.get(), key.data(), key.size()) || fsync(out.get()) != 0)
    throw std::runtime_error("the key file " + key_file_.string() + " cannot be written");
  return key;
}

}  // namespace korvalen::settings
