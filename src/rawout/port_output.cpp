#include "rawout/port_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/unique_fd.h"
#include "rawout/copy_prefix.h"
#include "rawout/device_write.h"
#include "rawout/printer_devices.h"

namespace korvalen::rawout {
namespace {

// Opens without blocking (a FIFO without a reader fails at once instead of waiting for ever), then checks
// the open descriptor, so that a path swapped between a check and the open cannot slip through.
platform::UniqueFd OpenDevice(const std::string& path, const ListedDevices& listed) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !(S_ISFIFO(info.st_mode) || IsPrinterDevice(info, listed))) return {};
  // The port is ours alone while the job is written.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return fd;
}

std::string PortMessage(const std::string& path) {
  return "Could not print to port \"" + path + "\"";
}

}  // namespace

bool PrintToPort(platform::UserInterface& ui, const std::string& path, std::string_view content,
                 const ListedDevices& listed) {
  platform::UniqueFd fd = OpenDevice(path, listed);
  if (!fd) {
    ui.ShowErrorBox(PortMessage(path));
    return false;
  }
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  for (int copy = 0; copy < prefix.copies; ++copy) {
    // Data the device did not take is lost: the user must hear of it, and the later copies would fail alike.
    if (int error = WriteAll(fd.get(), data); error != 0) {
      ui.ShowErrorBox(PortMessage(path) + ".\r\nError: " + std::to_string(error) + " - " +
                      std::strerror(error));
      return false;
    }
  }
  return true;
}

}  // namespace korvalen::rawout
