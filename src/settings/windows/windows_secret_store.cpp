#include <windows.h>
// After windows.h, which it needs.
#include <dpapi.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "common/base64.h"
#include "settings/secret_store.h"

namespace korvalen::settings {
namespace {

// The secret sealed by the system for the user who runs the program (DPAPI): no key file to keep, and
// only this user on this machine can open it.
constexpr std::string_view kProtectedMarker = "kvdpapi:";

// Ties a sealed password to this program: another program of the same user that opens every DPAPI blob
// it finds does not get it without knowing this text too.
constexpr std::string_view kEntropy = "korvalen proxy password";

constexpr wchar_t kDescription[] = L"Korvalen proxy password";

DATA_BLOB BlobOf(std::string_view bytes) {
  // The system only reads input blobs; the structure has no const member for them.
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// A blob the system allocated for us. A revealed secret is wiped before the memory goes back.
class SystemBlob {
 public:
  explicit SystemBlob(bool wipe) : wipe_(wipe) {}
  ~SystemBlob() {
    if (blob_.pbData == nullptr) return;
    if (wipe_) ::SecureZeroMemory(blob_.pbData, blob_.cbData);
    ::LocalFree(blob_.pbData);
  }
  SystemBlob(const SystemBlob&) = delete;
  SystemBlob& operator=(const SystemBlob&) = delete;

  DATA_BLOB* out() { return &blob_; }
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(blob_.pbData), static_cast<size_t>(blob_.cbData)};
  }

 private:
  DATA_BLOB blob_{};
  bool wipe_;
};

}  // namespace

bool SecretStore::IsProtected(std::string_view stored) {
  return stored.starts_with(kProtectedMarker);
}

std::string SecretStore::Protect(std::string_view secret) const {
  DATA_BLOB plain = BlobOf(secret);
  DATA_BLOB entropy = BlobOf(kEntropy);
  SystemBlob sealed(/*wipe=*/false);
  if (!::CryptProtectData(&plain, kDescription, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          sealed.out()))
    throw std::runtime_error("the secret cannot be encrypted");
  return std::string(kProtectedMarker) + Base64Encode(sealed.bytes());
}

std::string SecretStore::Reveal(std::string_view stored) const {
  if (!IsProtected(stored)) return std::string(stored);
  std::optional<std::string> sealed_bytes = Base64Decode(stored.substr(kProtectedMarker.size()));
  if (!sealed_bytes || sealed_bytes->empty()) throw std::runtime_error("the stored secret is damaged");
  DATA_BLOB sealed = BlobOf(*sealed_bytes);
  DATA_BLOB entropy = BlobOf(kEntropy);
  SystemBlob plain(/*wipe=*/true);
  if (!::CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            plain.out()))
    throw std::runtime_error("the stored secret does not match this user's key");
  return std::string(plain.bytes());
}

// A sealed secret lives in the settings file alone: there is nothing elsewhere to drop.
void SecretStore::Forget(std::string_view) const noexcept {}

}  // namespace korvalen::settings
