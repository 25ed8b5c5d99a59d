/*
 * Writes bytes to a named file in a folder, checking the name before it becomes part of a path.
 */
#include "jobs/temp_file.h"

#include <stdexcept>
#include <string>

#include "platform/file_names.h"
#include "platform/own_file.h"
#include "platform/utf8_path.h"

namespace korvalen::jobs {

std::filesystem::path SaveToFolder(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view bytes) {
  if (!platform::IsPlainFileName(name))
    throw std::runtime_error("Invalid file name \"" + std::string(name) + "\"");
  std::filesystem::path path = folder / platform::PathFromUtf8(name);
  // A failure to open and one to write both leave as one error that names the full path and keeps
  // the cause.
  try {
    platform::OwnFile file(path);
    file.Write(bytes);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("Cannot create file \"" + platform::Utf8FromPath(path) + "\". " + error.what());
  }
  return path;
}

}  // namespace korvalen::jobs
