/*
 * Makes a uniquely named folder and deletes it with all its contents when the object goes.
 */
#include "render/office/libreoffice/libreoffice_temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace korvalen::render {

OfficeTempFolder::OfficeTempFolder(const std::filesystem::path& parent) {
  // mkdtemp overwrites the six X's in this buffer, so path_ must be taken from it afterwards.
  std::string folder = (parent / "temp-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    throw std::runtime_error(std::string("Cannot create the office temporary folder: ") +
                             std::strerror(errno));
  }
  path_ = folder;
}

OfficeTempFolder::~OfficeTempFolder() {
  // File system failures land here instead of escaping the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvalen::render
