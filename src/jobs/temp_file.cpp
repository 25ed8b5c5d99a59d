#include "jobs/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/unique_fd.h"

namespace korvalen::jobs {

std::filesystem::path SaveToFolder(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view bytes) {
  std::string file(name);
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
      file.find('\0') != std::string::npos)
    throw std::runtime_error("Invalid file name \"" + file + "\"");
  std::filesystem::path path = folder / file;
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd || !platform::WriteFull(fd.get(), bytes.data(), bytes.size()))
    throw std::runtime_error("Cannot create file \"" + path.string() + "\". " + std::strerror(errno));
  return path;
}

}  // namespace korvalen::jobs
