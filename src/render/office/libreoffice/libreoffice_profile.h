#pragma once

#include <filesystem>

namespace korvalen::render {

// The throw-away LibreOffice profile of one run, a folder in the run's working folder removed with this
// object; the template lives in the private temp folder. A new profile costs the suite most of a second to
// set up when it starts, so the profile of the first run that ends cleanly is kept as a template, and later
// runs start from a copy of it: still a profile of their own, which nothing of theirs outlives.
class OfficeProfile {
 public:
  // Throws std::runtime_error when the folder cannot be made; a template that cannot be copied is skipped.
  explicit OfficeProfile(const std::filesystem::path& folder);
  ~OfficeProfile();
  OfficeProfile(const OfficeProfile&) = delete;
  OfficeProfile& operator=(const OfficeProfile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool FromTemplate() const { return from_template_; }

  // Whether there is no template yet, so that this profile, once the suite has ended cleanly, should be kept.
  bool TemplateWanted() const;
  // Moves this profile into place as the template (unless another run was first); this object then owns
  // nothing. Only for a profile whose suite has ended.
  void KeepAsTemplate();
  // Removes the template, for one the suite cannot start with.
  static void DiscardTemplate();

 private:
  std::filesystem::path path_;
  bool from_template_ = false;
};

}  // namespace korvalen::render
