/*
 * Reads, stores or removes one setting per call in the user's XML settings file. Access loads the
 * file, or starts a new document in memory, finds the attribute on the root element, and writes
 * the document back only after a change. The value of the protected key passes through SecretStore
 * on its way in and out; other values are kept as they are. Nothing is cached between calls, so
 * each one sees the file as it is at that moment.
 */
#include "settings/settings_file.h"

#include <pugixml.hpp>
#include <sstream>

#include "platform/file_access.h"
#include "platform/paths.h"

namespace korvalen::settings {
namespace {

constexpr std::string_view kRootName = "CONFIG";
constexpr std::string_view kDeleteValue = "delete";
// The one key whose value goes through SecretStore; the comparison is case-sensitive.
constexpr std::string_view kProtectedKey = "ProxyPass";
// The file holds five short attributes; anything this large was not written by us.
constexpr size_t kMaxSettingsBytes = 1 << 20;

// The raw bytes of the settings file; false when it does not exist.
bool ReadSettingsBytes(const std::filesystem::path& path, std::string& bytes) {
  try {
    platform::ReadRegularFile(path, kMaxSettingsBytes, bytes);
    return true;
  } catch (const platform::FileReadError& error) {
    switch (error.problem()) {
      // Only a missing file counts as a fresh start. Treating other problems the same way would
      // let Access replace settings that exist but could not be read.
      case platform::FileProblem::kMissing:
        return false;
      case platform::FileProblem::kNotRegular:
        throw SettingsError("The settings file " + path.string() + " is not a regular file");
      case platform::FileProblem::kTooLarge:
        throw SettingsError("The settings file " + path.string() + " is too large");
      case platform::FileProblem::kUnreadable:
        break;
    }
    throw SettingsError("The settings file " + path.string() + " cannot be read: " + error.what());
  }
}

// Keeps the XML declaration as a node, so it is written back when the document is saved.
void ParseSettings(const std::filesystem::path& path, const std::string& bytes, pugi::xml_document& doc) {
  // Document type declarations are parsed only to be refused: entities have no place in a settings file.
  pugi::xml_parse_result parsed = doc.load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype,
      pugi::encoding_utf8);
  if (!parsed)
    throw SettingsError("The settings file " + path.string() + " is not well-formed XML: " +
                        parsed.description() + " at offset " + std::to_string(parsed.offset));
  for (pugi::xml_node node : doc.children())
    if (node.type() == pugi::node_doctype)
      throw SettingsError("The settings file " + path.string() + " carries a document type declaration");
}

void NewSettingsDocument(pugi::xml_document& doc) {
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  doc.append_child(std::string(kRootName).c_str());
}

// A reader never sees a half-written file, and a failed write leaves the old one untouched.
void WriteAtomically(const std::filesystem::path& path, const pugi::xml_document& doc) {
  // The whole text is built in memory first, so the replacement gets complete content.
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  try {
    platform::ReplaceFileAtomically(path, text.str());
  } catch (const std::runtime_error& error) {
    throw SettingsError("The settings file " + path.string() + " cannot be written: " + error.what());
  }
}

}  // namespace

// The key file lies beside the settings file. The initialiser uses path_, as path has been moved
// from by then; this relies on path_ being declared before secrets_.
SettingsFile::SettingsFile(std::filesystem::path path)
    : path_(std::move(path)), secrets_(path_.parent_path() / "zelt5.key") {}

std::string SettingsFile::Access(std::string_view key, std::string_view value) const {
  platform::MakeOwnFolder(path_.parent_path());

  pugi::xml_document doc;
  std::string bytes;
  if (ReadSettingsBytes(path_, bytes))
    ParseSettings(path_, bytes, doc);
  else
    NewSettingsDocument(doc);
  // The root's name is not checked: any first element serves, and "CONFIG" is used just for new
  // documents.
  pugi::xml_node root = doc.document_element();
  if (!root) throw SettingsError("The settings file " + path_.string() + " has no root element");

  const std::string name(key);
  pugi::xml_attribute attribute = root.attribute(name.c_str());
  const bool is_secret = key == kProtectedKey;

  // A missing attribute and an empty one both read as "". Reading returns here, so it does not
  // create the file.
  if (value.empty()) {
    if (!attribute) return "";
    return is_secret ? secrets_.Reveal(attribute.value()) : attribute.value();
  }

  if (value == kDeleteValue) {
    if (!attribute) return "";
    // Forget needs the stored text, so it runs before the attribute is removed.
    if (is_secret) secrets_.Forget(attribute.value());
    root.remove_attribute(attribute);
  } else {
    // An unchanged value ends here without a write; for a password this also avoids making another
    // keyring item.
    if (attribute && (is_secret ? SecretMatches(attribute.value(), value) : attribute.value() == value))
      return "";
    // Protect comes before Forget: if it throws, the old keyring item and the file are still
    // intact. Forget in turn must read the old text before set_value replaces it.
    std::string stored = is_secret ? secrets_.Protect(value) : std::string(value);
    if (is_secret && attribute) secrets_.Forget(attribute.value());
    if (!attribute) attribute = root.append_attribute(name.c_str());
    attribute.set_value(stored.c_str());
  }
  WriteAtomically(path_, doc);
  return "";
}

// Compares by revealing the old password, since protecting the same one twice gives different
// texts.
bool SettingsFile::SecretMatches(std::string_view stored, std::string_view secret) const {
  // A password found in the clear is rewritten protected, even when it is the same password.
  if (!SecretStore::IsProtected(stored)) return false;
  try {
    return secrets_.Reveal(stored) == secret;
  } catch (const std::exception&) {
    return false;  // an unreadable old value is simply replaced
  }
}

std::filesystem::path DefaultSettingsPath() {
  return platform::LocalAppDataFolder() / kApplicationTitle / kSettingsFileName;
}

std::string ConfigValue(std::string_view key, std::string_view value) {
  return SettingsFile(DefaultSettingsPath()).Access(key, value);
}

}  // namespace korvalen::settings
