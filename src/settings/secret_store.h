#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvalen::settings {

// Keeps a secret setting (the proxy password) out of the settings file in the clear. The stored text is a
// reference into the Secret Service keyring when one answers on the session bus, otherwise the secret
// encrypted with a random per-user key kept in its own mode-0600 file beside the settings.
class SecretStore {
 public:
  // `key_file` holds the per-user key; it is created on the first Protect without a keyring.
  explicit SecretStore(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

  // The text to write into the settings file for `secret`.
  std::string Protect(std::string_view secret) const;
  // The secret behind a stored text. A text that carries no protection marker was written in the clear
  // earlier and is returned unchanged. Throws std::runtime_error when a protected text cannot be opened.
  std::string Reveal(std::string_view stored) const;
  // Drops whatever a stored text refers to outside the settings file (a keyring item); never throws.
  void Forget(std::string_view stored) const noexcept;

  static bool IsProtected(std::string_view stored);

 private:
  std::string EncryptWithKeyFile(std::string_view secret) const;
  std::string DecryptWithKeyFile(std::string_view sealed) const;
  std::string LoadOrCreateKey(bool create) const;

  std::filesystem::path key_file_;
};

}  // namespace korvalen::settings
