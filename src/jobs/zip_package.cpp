#include "jobs/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/unique_handle.h"
#include "jobs/zip_member_count.h"
#include "platform/collation.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/own_file.h"
#include "platform/utf8_path.h"

namespace korvalen::jobs {
namespace {

// The package is only read: it is discarded, never written back.
using ZipArchive = UniqueHandle<zip_t, zip_discard>;
using ZipMember = UniqueHandle<zip_file_t, zip_fclose>;

// libzip reads a name with control characters as code page 437, whose glyphs stand for them, but takes DEL
// as ASCII. A control character left in a name would end up in the job's title, which the spooler then
// refuses for "Untitled"; each becomes its code page 437 glyph here too.
std::string ControlsAsGlyphs(std::string_view name) {
  static constexpr std::string_view kGlyphs[] = {
      "",       "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
      "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
      "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
      "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC"};
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x7F) {
      out.append("\u2302");
    } else if (byte > 0 && byte < 0x20) {
      out.append(kGlyphs[byte]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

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
  for (const std::string& each : parts) {
    // A name this system cannot hold as a file, or one that would reach a device instead.
    if (!platform::IsPlainFileName(each))
      throw EPackageError("The package member \"" + name + "\" is not a plain file name");
  }
  return parts;
}

bool IsLinkOrSpecial(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  // Writers that give only the permission bits (Python's zipfile does) leave the type out: a plain file.
  constexpr zip_uint32_t kTypeMask = 0170000, kRegular = 0100000, kFolder = 0040000;  // Unix file types
  const zip_uint32_t type = (attributes >> 16) & kTypeMask;
  return type != 0 && type != kRegular && type != kFolder;
}

// Removes a member's file unless it was unpacked whole.
class PartialFile {
 public:
  explicit PartialFile(const std::filesystem::path& path) : path_(path) {}
  ~PartialFile() {
    std::error_code ignored;
    if (!done_) std::filesystem::remove(path_, ignored);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  void Done() { done_ = true; }

 private:
  const std::filesystem::path& path_;
  bool done_ = false;
};

void Unpack(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target, uint64_t& total,
            uint64_t cap, const std::string& name) {
  ZipMember member(zip_fopen_index(archive, index, 0));
  if (!member)
    throw EPackageError("The package member \"" + name + "\" cannot be read: " + zip_strerror(archive));
  std::optional<platform::OwnFile> out;
  try {
    out.emplace(target);
  } catch (const std::runtime_error& error) {
    throw EPackageError("Cannot create file \"" + platform::Utf8FromPath(target) + "\". " + error.what());
  }
  PartialFile partial(target);
  char buffer[65536];
  for (;;) {
    zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
    if (n < 0)
      throw EPackageError("The package member \"" + name +
                          "\" is damaged: " + zip_file_strerror(member.get()));
    if (n == 0) break;
    // Counted as it inflates: the sizes an archive declares are not to be trusted.
    total += uint64_t(n);
    if (total > cap)
      throw EPackageError("The package is too large when unpacked (more than " + std::to_string(cap) +
                          " bytes)");
    try {
      out->Write(std::string_view(buffer, size_t(n)));
    } catch (const std::runtime_error& error) {
      throw EPackageError("Cannot write file \"" + platform::Utf8FromPath(target) + "\". " + error.what());
    }
  }
  out.reset();
  partial.Done();
}

// A folder of ours for the members, or one made for an earlier member; never a link or a file in its place.
void MakeFolder(const std::filesystem::path& folder) {
  platform::MakeOwnFolder(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
    throw EPackageError("Cannot create folder \"" + platform::Utf8FromPath(folder) + "\"");
}

std::string ZipErrorText(int code) {
  zip_error_t why;
  zip_error_init_with_code(&why, code);
  std::string text = zip_error_strerror(&why);
  zip_error_fini(&why);
  return text;
}

// libzip's own answer to two members of one name is only "File already exists"; opened without the
// consistency checks it takes the archive, and the doubled name can be found and named.
[[noreturn]] void ThrowForDoubledName(const std::filesystem::path& zip) {
  int error = 0;
  ZipArchive archive(zip_open(platform::Utf8FromPath(zip).c_str(), ZIP_RDONLY, &error));
  const zip_int64_t count = archive ? zip_get_num_entries(archive.get(), 0) : 0;
  std::set<std::string> seen;
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(archive.get(), zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    if (name != nullptr && !seen.insert(name).second)
      throw EPackageError("The package holds more than one member named \"" + std::string(name) + "\"");
  }
  throw EPackageError("The package cannot be opened: " + ZipErrorText(ZIP_ER_EXISTS));
}

struct PackageMember {
  zip_uint64_t index;
  std::string name;
  std::vector<std::string> parts;
  bool is_folder;
  std::filesystem::path target;
};

// Where a member goes below `folder`; refused when the system could not write there.
std::filesystem::path TargetOf(const std::filesystem::path& folder, const std::string& name,
                               const std::vector<std::string>& parts) {
  std::filesystem::path target = folder;
  for (const std::string& part : parts) target /= platform::PathFromUtf8(part);
  if (platform::IsTooLongPath(target))
    throw EPackageError("The package member \"" + name + "\" makes a path longer than this system allows");
  return target;
}

// Every member's name is checked before the first is written, so a refused package leaves nothing behind.
// Two files whose names differ only in letter case would be one file on Windows, the later replacing the
// earlier unseen; the package is refused on every system, so that it prints alike everywhere.
std::vector<PackageMember> ReadMembers(zip_t* archive, zip_uint64_t count,
                                       const std::filesystem::path& folder) {
  std::vector<PackageMember> members;
  std::map<std::string, std::string> files;  // the file names by their case key
  for (zip_uint64_t index = 0; index < count; ++index) {
    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    std::string name = ControlsAsGlyphs(raw_name != nullptr ? raw_name : "");
    std::vector<std::string> parts = SafeParts(name);
    if (IsLinkOrSpecial(archive, index))
      throw EPackageError("The package member \"" + name + "\" is a link, not a file");
    if (parts.empty()) continue;
    const bool is_folder = name.back() == '/' || name.back() == '\\';
    std::filesystem::path target = TargetOf(folder, name, parts);
    if (!is_folder) {
      std::string key;
      for (const std::string& part : parts) key += platform::FileNameCaseKey(part) + '/';
      if (const auto [at, added] = files.emplace(key, name); !added)
        throw EPackageError("The package holds two members whose names differ only in letter case: \"" +
                            at->second + "\" and \"" + name + "\"");
    }
    members.push_back({index, std::move(name), std::move(parts), is_folder, std::move(target)});
  }
  return members;
}

}  // namespace

uint64_t PackageLimits::UnpackedCap(uint64_t package_size) const {
  const uint64_t scaled = package_size > max_total_bytes / std::max<uint64_t>(max_ratio, 1)
                              ? max_total_bytes
                              : package_size * max_ratio;
  return std::min(max_total_bytes, std::max(free_bytes, scaled));
}

void ExtractPackage(const std::filesystem::path& zip, const std::filesystem::path& folder,
                    const PackageLimits& limits) {
  // Reading the directory of a package of a hundred thousand members takes seconds: its claim is enough.
  if (const std::optional<uint64_t> declared = DeclaredMemberCount(zip);
      declared && *declared > limits.max_members)
    throw EPackageError("The package has too many members");
  int error = 0;
  // libzip takes file names in UTF-8 on every system.
  ZipArchive archive(zip_open(platform::Utf8FromPath(zip).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    if (error == ZIP_ER_EXISTS) ThrowForDoubledName(zip);
    throw EPackageError("The package cannot be opened: " + ZipErrorText(error));
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || uint64_t(count) > limits.max_members)
    throw EPackageError("The package has too many members");
  const std::vector<PackageMember> members = ReadMembers(archive.get(), zip_uint64_t(count), folder);
  MakeFolder(folder);

  std::error_code size_error;
  const uint64_t cap = limits.UnpackedCap(std::filesystem::file_size(zip, size_error));
  uint64_t total = 0;
  for (const PackageMember& member : members) {
    std::filesystem::path path = folder;
    for (size_t i = 0; i + 1 < member.parts.size(); ++i)
      MakeFolder(path /= platform::PathFromUtf8(member.parts[i]));
    if (member.is_folder) {
      MakeFolder(member.target);
    } else {
      Unpack(archive.get(), member.index, member.target, total, cap, member.name);
    }
  }
}

}  // namespace korvalen::jobs
