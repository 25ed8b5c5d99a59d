/*
 * Turns the proxy password into a text fit for the settings file and back, by one of two routes.
 * With a session bus and a loadable libsecret, Protect puts the password into the keyring under a
 * random id and returns a marker plus that id. Otherwise, or when the keyring refuses, it seals
 * the password with AES-256-GCM under the key from the key file. Reveal chooses the route by the
 * marker alone. Libsecret is reached only through the function pointers in SecretService, which
 * Service fills once per process.
 */
#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>

#include "common/base64.h"
#include "platform/dynamic_library.h"
#include "platform/entry_point_binding.h"
#include "platform/linux/linux_unique_fd.h"
#include "settings/secret_store.h"

namespace korvalen::settings {
namespace {

// Later runs recognise a stored text by these prefixes. If one changed, Reveal would hand back
// older protected texts as if they were clear passwords.
constexpr std::string_view kKeyringMarker = "kvkeyring:";
constexpr std::string_view kSealedMarker = "kvaes:";
constexpr size_t kKeySize = 32;
// Nonce and tag sizes are part of the stored layout: a sealed secret is 12 + 16 = 28 bytes longer
// than the plain one, before Base64.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Store, lookup and clear must use the same schema, since libsecret matches its name as well as
// the "id" attribute. Renaming either would leave existing keyring items unfindable.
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

// The Secret Service client library, loaded the first time a keyring is used, so that a run that never
// stores or reads a proxy password does not map it with its D-Bus and crypto libraries.
struct SecretService {
  platform::DynamicLibrary secret;
  platform::DynamicLibrary glib;
  // decltype takes each signature from the libsecret or GLib header without referring to the
  // function itself, so the pointers stay type-checked while the library is loaded at run time.
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) free_password = nullptr;
  decltype(&g_error_free) free_error = nullptr;
};

constexpr char kSecretFile[] = "libsecret-1.so.0";
constexpr char kGlibFile[] = "libglib-2.0.so.0";

// An exception while loading either library or resolving a name gives null, so callers never get a
// half-filled table.
std::unique_ptr<SecretService> LoadSecretService() {
  try {
    auto service = std::make_unique<SecretService>();
    // Both register types with GLib: they stay mapped for the rest of the process.
    service->secret = platform::DynamicLibrary::System(kSecretFile, /*keep_mapped=*/true);
    service->glib = platform::DynamicLibrary::System(kGlibFile, /*keep_mapped=*/true);
    using Secret = platform::EntryPointBinding<kSecretFile>;
    Secret::Resolve(service->secret, "secret_password_store_sync", service->store);
    Secret::Resolve(service->secret, "secret_password_lookup_sync", service->lookup);
    Secret::Resolve(service->secret, "secret_password_clear_sync", service->clear);
    Secret::Resolve(service->secret, "secret_password_free", service->free_password);
    platform::EntryPointBinding<kGlibFile>::Resolve(service->glib, "g_error_free", service->free_error);
    return service;
  } catch (const std::exception&) {
    return nullptr;  // not installed, or not the library we know
  }
}

// Null when the library is not installed: the key file serves then.
const SecretService* Service() {
  // The static runs the load on first use and keeps its result, null included: a failed load is
  // not tried again in this process.
  static const std::unique_ptr<SecretService> service = LoadSecretService();
  return service.get();
}

// Frees an error that the library reported.
class ServiceError {
 public:
  explicit ServiceError(const SecretService& service) : service_(service) {}
  ~ServiceError() {
    if (error_ != nullptr) service_.free_error(error_);
  }
  ServiceError(const ServiceError&) = delete;
  ServiceError& operator=(const ServiceError&) = delete;
  // GLib expects the error pointer to be null before a call, so use one ServiceError for one
  // library call.
  GError** out() { return &error_; }

 private:
  const SecretService& service_;
  GError* error_ = nullptr;
};

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random numbers available");
  return bytes;
}

// Sixteen random bytes become 32 lowercase hex digits, high half first: 0xA7 gives "a7". The loop
// variable is unsigned so that the shift cannot yield a negative index.
std::string RandomId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : RandomBytes(16)) {
    id.push_back(kHex[byte >> 4]);
    id.push_back(kHex[byte & 15]);
  }
  return id;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using UniqueCipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// A modifiable string yields a writable pointer for OpenSSL output; the string_view overload below
// serves read-only input.
auto Bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}
auto Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Returns nonce, ciphertext and tag in one string; an 8-byte secret gives 12 + 8 + 16 = 36 bytes.
// The key must hold 32 bytes, because OpenSSL reads that many without being told a length. The
// nonce is drawn anew for each call, since GCM must not reuse one under the same key.
std::string Seal(std::string_view key, std::string_view plain) {
  std::string nonce = RandomBytes(kNonceSize);
  std::string out = nonce + std::string(plain.size() + kTagSize, '\0');
  UniqueCipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  unsigned char* body = Bytes(out) + kNonceSize;
  // The tag exists only after the final step, so it is fetched last. GCM ciphertext is as long as
  // the plain text, which puts the tag at body + plain.size().
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
    throw std::runtime_error("the secret cannot be encrypted");
  return out;
}

// Reverses Seal. The length check comes first because the subtractions below would wrap around for
// fewer than 28 bytes.
std::string Open(std::string_view key, std::string_view sealed) {
  if (sealed.size() < kNonceSize + kTagSize) throw std::runtime_error("the stored secret is damaged");
  std::string_view nonce = sealed.substr(0, kNonceSize);
  std::string_view body = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  std::string plain(body.size(), '\0');
  UniqueCipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  // The tag has to be set before the final step, which compares it. Until that step succeeds the
  // decrypted bytes are unverified, so a wrong key or an altered text throws instead of returning
  // them.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), Bytes(plain), &length, Bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + length, &length) != 1)
    throw std::runtime_error("the stored secret does not match this user's key");
  return plain;
}

}  // namespace

// Looks at the prefix only; a text that passes may still fail to open in Reveal.
bool SecretStore::IsProtected(std::string_view stored) {
  return stored.starts_with(kKeyringMarker) || stored.starts_with(kSealedMarker);
}

std::string SecretStore::Protect(std::string_view secret) const {
  const SecretService* service = KeyringReachable() ? Service() : nullptr;
  if (service != nullptr) {
    std::string id = RandomId();
    ServiceError error(*service);
    // The view need not end in a NUL, which the C function requires, hence the copy.
    std::string value(secret);
    // The arguments after the error pointer are name and value pairs that end with a null pointer.
    const gboolean stored =
        service->store(KeyringSchema(), SECRET_COLLECTION_DEFAULT, "Korvalen proxy password", value.c_str(),
                       nullptr, error.out(), "id", id.c_str(), nullptr);
    if (stored) return std::string(kKeyringMarker) + id;
    // No keyring service answered, or it refused: the key file serves.
  }
  return EncryptWithKeyFile(secret);
}

std::string SecretStore::Reveal(std::string_view stored) const {
  if (stored.starts_with(kSealedMarker)) return DecryptWithKeyFile(stored.substr(kSealedMarker.size()));
  if (!stored.starts_with(kKeyringMarker)) return std::string(stored);
  std::string id(stored.substr(kKeyringMarker.size()));
  const SecretService* service = KeyringReachable() ? Service() : nullptr;
  // There is no fallback here: the stored text holds just the id, so without the keyring the
  // password cannot be recovered.
  if (service == nullptr)
    throw std::runtime_error("the keyring that holds the proxy password is not reachable");
  ServiceError error(*service);
  gchar* secret = service->lookup(KeyringSchema(), nullptr, error.out(), "id", id.c_str(), nullptr);
  if (secret == nullptr) throw std::runtime_error("the proxy password is not in the keyring");
  // Copied first, because the library's buffer must go back through its own free function.
  std::string result(secret);
  service->free_password(secret);
  return result;
}

// Clears the keyring item and ignores the outcome. A sealed text needs nothing: it carries its own
// ciphertext, and the key file stays for other sealed texts.
void SecretStore::Forget(std::string_view stored) const noexcept {
  if (!stored.starts_with(kKeyringMarker) || !KeyringReachable()) return;
  const SecretService* service = Service();
  if (service == nullptr) return;
  std::string id(stored.substr(kKeyringMarker.size()));
  ServiceError error(*service);
  service->clear(KeyringSchema(), nullptr, error.out(), "id", id.c_str(), nullptr);
}

std::string SecretStore::EncryptWithKeyFile(std::string_view secret) const {
  return std::string(kSealedMarker) + Base64Encode(Seal(LoadOrCreateKey(true), secret));
}

// Passes false so that a missing key file is reported; a newly made key could not open an existing
// text.
std::string SecretStore::DecryptWithKeyFile(std::string_view sealed) const {
  auto bytes = Base64Decode(sealed);
  if (!bytes) throw std::runtime_error("the stored secret is damaged");
  return Open(LoadOrCreateKey(false), *bytes);
}

// Returns the 32-byte key, preferring an existing file even when create is true, so that earlier
// sealed texts stay readable. An existing file that fails the checks throws and is not replaced.
std::string SecretStore::LoadOrCreateKey(bool create) const {
  std::string key(kKeySize, '\0');
  platform::UniqueFd fd(::open(key_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) {
    struct stat info {};
    // The checks use the open descriptor, so they apply to the very file that is read. Any group
    // or other permission bit is refused: 0600 & 077 is 0, but 0640 & 077 is 040.
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kKeySize) ||
        !platform::ReadFull(fd.get(), key.data(), key.size()))
      throw std::runtime_error("the key file " + key_file_.string() + " is not this user's private key");
    return key;
  }
  if (!create) throw std::runtime_error("the key file " + key_file_.string() + " is missing");
  key = RandomBytes(kKeySize);
  // O_EXCL makes this fail if anything already stands at the path, such as a symbolic link that
  // the first open refused or a key another process just made. Mode 0600 applies from creation on,
  // and fsync runs before the key is used to seal anything.
  platform::UniqueFd out(
      ::open(key_file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out || !platform::WriteFull(out.get(), key.data(), key.size()) || fsync(out.get()) != 0)
    throw std::runtime_error("the key file " + key_file_.string() + " cannot be written");
  return key;
}

}  // namespace korvalen::settings
