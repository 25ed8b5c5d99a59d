// The raw output's devices on Linux: descriptors of device files and FIFOs, TCP sockets and serial ttys.
#include <fcntl.h>
#include <linux/magic.h>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstring>

#include "common/unique_handle.h"
#include "platform/linux/linux_unique_fd.h"
#include "rawout/device_channel.h"
#include "rawout/linux/linux_device_write.h"
#include "rawout/linux/linux_printer_devices.h"
#include "rawout/linux/linux_serial_line.h"

namespace korvalen::rawout {
namespace {

class FdChannel final : public DeviceChannel {
 public:
  // `send_flags` >= 0: a socket, written with send() and those flags.
  FdChannel(platform::UniqueFd fd, int send_flags) : fd_(std::move(fd)), send_flags_(send_flags) {}

  SystemError Write(std::string_view data, std::chrono::milliseconds stall_limit,
                    const WaitReport& waiting) override {
    return WriteAll(fd_.get(), data, send_flags_, stall_limit, waiting);
  }

  int fd() const { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
  int send_flags_;
};

using AddressList = UniqueHandle<addrinfo, freeaddrinfo>;

// A FIFO that has a name in a file system, where a user made it for printing. A pipe between two programs is
// also reachable by a path (/proc/<pid>/fd/0, /dev/stdout), but its descriptor lies in the kernel's pipe file
// system, which is never mounted: the job would be typed into another program's input. A FIFO whose name
// was removed, still open in some program, is no printer either.
bool IsNamedFifo(int fd, const struct stat& info) {
  struct statfs file_system {};
  return S_ISFIFO(info.st_mode) && info.st_nlink > 0 && ::fstatfs(fd, &file_system) == 0 &&
         file_system.f_type != PIPEFS_MAGIC;
}

// Connects one address without blocking for longer than the time-out; returns 0 or the error number.
int ConnectWithTimeout(int fd, const addrinfo& address, std::chrono::milliseconds timeout,
                       const WaitReport& waiting) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  const int polled = PollInSlices(fd, POLLOUT, timeout, waiting);
  if (polled == 0) return ETIMEDOUT;
  if (polled < 0) return errno;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

// Opens without blocking (a FIFO without a reader fails at once instead of waiting for ever), then checks
// the open descriptor, so that a path swapped between a check and the open cannot slip through.
std::unique_ptr<DeviceChannel> OpenPortChannel(const std::string& path, const ListedDevices& listed) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !(IsNamedFifo(fd.get(), info) || IsPrinterDevice(info, listed)))
    return nullptr;
  // The port is ours alone while the job is written.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  return std::make_unique<FdChannel>(std::move(fd), -1);
}

std::variant<std::unique_ptr<DeviceChannel>, int> ConnectTcpChannel(const std::string& host, int port,
                                                                    std::chrono::milliseconds timeout,
                                                                    const WaitReport& waiting) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
  if (resolved != 0) {
    int code = resolved == EAI_SYSTEM ? errno : resolved;
    throw SystemError{code, resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved)};
  }
  AddressList list(raw);
  int last_error = EHOSTUNREACH;
  for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
    platform::UniqueFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                   address->ai_protocol));
    if (!fd) throw SystemError{errno, std::strerror(errno)};
    last_error = ConnectWithTimeout(fd.get(), *address, timeout, waiting);
    if (last_error == 0) return std::make_unique<FdChannel>(std::move(fd), MSG_NOSIGNAL);
  }
  return last_error;
}

std::unique_ptr<DeviceChannel> TryOpenSerialChannel(const std::string& port_name) {
  platform::UniqueFd fd(::open(port_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;
  // Another program printing on the port holds it: the port is busy, as on a system with exclusive ports.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  ::ioctl(fd.get(), TIOCEXCL);
  return std::make_unique<FdChannel>(std::move(fd), -1);
}

void ConfigureSerialChannel(DeviceChannel& port, const SerialSettings& settings,
                            const std::string& port_name) {
  ConfigureSerialLine(static_cast<FdChannel&>(port).fd(), settings, port_name);
}

}  // namespace korvalen::rawout
