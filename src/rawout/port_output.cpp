#include "rawout/port_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/unique_fd.h"
#include "rawout/copy_prefix.h"
#include "rawout/device_write.h"

namespace korvalen::rawout {
namespace {

// Opens without blocking (a FIFO without a reader fails at once instead of waiting for ever), then checks
// the open descriptor, so that a path swapped between a check and the open cannot slip through.
platform::UniqueFd OpenDevice(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) return {};
  // The port is ours alone while the job is written.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return fd;
}

}  // namespace

bool PrintToPort(platform::UserInterface& ui, const std::string& path, std::string_view content) {
  platform::UniqueFd fd = OpenDevice(path);
  if (!fd) {
    ui.ShowErrorBox("Could not print to port \"" + path + "\"");
    return false;
  }
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  for (int copy = 0; copy < prefix.copies; ++copy) WriteAll(fd.get(), data);  // a failed write ends that copy
  return true;
}

}  // namespace korvalen::rawout
