#include "render/office/libreoffice/libreoffice_profile.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/temp_folder.h"

namespace korvalen::render {
namespace {

std::filesystem::path TemplateFolder() {
  return platform::PrivateTempFolder() / "office-profile";
}

// A real folder, not a link to one: the private temp folder is this user's alone, but a link could still
// lead the copy elsewhere.
bool IsRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
}

}  // namespace

OfficeProfile::OfficeProfile(const std::filesystem::path& parent) {
  std::string folder = (parent / "office-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    throw std::runtime_error(std::string("Cannot create the office profile folder: ") + std::strerror(errno));
  }
  path_ = folder;
  const std::filesystem::path source = TemplateFolder();
  if (!IsRealFolder(source)) return;
  std::error_code error;
  std::filesystem::copy(
      source, path_, std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks,
      error);
  if (!error) {
    from_template_ = true;
    return;
  }
  // Whatever was copied goes again: the suite then sets up a new profile as on a first run.
  for (const auto& entry : std::filesystem::directory_iterator(path_, error))
    std::filesystem::remove_all(entry.path(), error);
}

OfficeProfile::~OfficeProfile() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool OfficeProfile::TemplateWanted() const {
  return !path_.empty() && !from_template_ && !IsRealFolder(TemplateFolder());
}

void OfficeProfile::KeepAsTemplate() {
  std::error_code error;
  // A rename is atomic: a run copying the template sees all of it or none. When another run was first, the
  // rename fails and this profile is removed as usual.
  std::filesystem::rename(path_, TemplateFolder(), error);
  if (!error) path_.clear();
}

void OfficeProfile::DiscardTemplate() {
  std::error_code ignored;
  std::filesystem::remove_all(TemplateFolder(), ignored);
}

}  // namespace korvalen::render
