#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/system_name.h"
#include "settings/secret_store.h"

namespace korvalen::settings {

// The product's title on this platform; it also names the settings folder.
inline constexpr std::string_view kApplicationTitle = platform::kApplicationTitle;
inline constexpr std::string_view kSettingsFileName = "zelt5.config";

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user settings file: an XML document whose root element carries each setting as an attribute.
class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path);

  // One complete access. An empty value reads the key, "delete" removes it, any other value is stored.
  // The file is rewritten, atomically and with mode 0600, only when the document changed. Throws
  // SettingsError for a file that is not well-formed XML, too large, or cannot be written.
  std::string Access(std::string_view key, std::string_view value) const;

  const std::filesystem::path& Path() const { return path_; }

 private:
  bool SecretMatches(std::string_view stored, std::string_view secret) const;

  std::filesystem::path path_;
  SecretStore secrets_;
};

// The settings file of this user: "zelt5.config" in the folder named after the application title ("Korvalen
// for Linux") in the user's configuration folder.
std::filesystem::path DefaultSettingsPath();

// One access to the settings file of this user (see SettingsFile::Access).
std::string ConfigValue(std::string_view key, std::string_view value);

}  // namespace korvalen::settings
