#include "jobs/zip_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace korvalen::jobs {
namespace {

struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The parts of a member name, with "\" read as a separator too; refused when the name could leave the folder.
std::vector<std::string> SafeParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") throw EPackageError("The package member \"" + name + "\" points outside its folder");
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
    throw EPackageError("The package member \"" + name + "\" has an absolute name");
  for (char c : name) {
    if (c == '\0') throw EPackageError("The package member name contains a NUL byte");
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  return parts;
}

bool IsLinkOrSpecial(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  // Some writers record only the permission bits; a member without a file type is a plain file.
  const mode_t type = (attributes >> 16) & S_IFMT;
  return type != 0 && type != S_IFREG && type != S_IFDIR;
}

void Unpack(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target, uint64_t& total,
            const PackageLimits& limits, const std::string& name) {
  std::unique_ptr<zip_file_t, ZipFileClose> member(zip_fopen_index(archive, index, 0));
  if (!member)
    throw EPackageError("The package member \"" + name + "\" cannot be read: " + zip_strerror(archive));
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) throw EPackageError("Cannot create file \"" + target.string() + "\". " + std::strerror(errno));
  char buffer[65536];
  for (;;) {
    zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
    if (n < 0)
      throw EPackageError("The package member \"" + name +
                          "\" is damaged: " + zip_file_strerror(member.get()));
    if (n == 0) break;
    // Counted as it inflates: the sizes an archive declares are not to be trusted.
    total += uint64_t(n);
    if (total > limits.max_total_bytes) throw EPackageError("The package is too large when unpacked");
    if (!platform::WriteFull(out.get(), buffer, size_t(n)))
      throw EPackageError("Cannot write file \"" + target.string() + "\". " + std::strerror(errno));
  }
}

}  // namespace

void ExtractPackage(const std::filesystem::path& zip, const std::filesystem::path& folder,
                    const PackageLimits& limits) {
  int error = 0;
  std::unique_ptr<zip_t, ZipClose> archive(zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    zip_error_t why;
    zip_error_init_with_code(&why, error);
    std::string text = zip_error_strerror(&why);
    zip_error_fini(&why);
    throw EPackageError("The package cannot be opened: " + text);
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || uint64_t(count) > limits.max_members)
    throw EPackageError("The package has too many members");
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EPackageError("Cannot create folder \"" + folder.string() + "\". " + std::strerror(errno));

  uint64_t total = 0;
  for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    std::string name = raw_name != nullptr ? raw_name : "";
    std::vector<std::string> parts = SafeParts(name);
    if (IsLinkOrSpecial(archive.get(), index))
      throw EPackageError("The package member \"" + name + "\" is a link, not a file");
    if (parts.empty()) continue;
    bool is_folder = name.back() == '/' || name.back() == '\\';
    std::filesystem::path target = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
      target /= parts[i];
      bool last = i + 1 == parts.size();
      if (last && !is_folder) break;
      struct stat info {};
      if (::lstat(target.c_str(), &info) == 0 ? !S_ISDIR(info.st_mode) : ::mkdir(target.c_str(), 0700) != 0)
        throw EPackageError("Cannot create folder \"" + target.string() + "\"");
    }
    if (!is_folder) Unpack(archive.get(), index, target, total, limits, name);
  }
}

}  // namespace korvalen::jobs
