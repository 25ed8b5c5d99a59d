#include "rawout/network_output.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "common/unique_handle.h"
#include "platform/unique_fd.h"
#include "rawout/copy_prefix.h"
#include "rawout/device_write.h"

namespace korvalen::rawout {
namespace {

using AddressList = UniqueHandle<addrinfo, freeaddrinfo>;

// A failure that is reported with the system's error number and text.
struct SocketError {
  int code;
  std::string message;
};

// Connects one address without blocking for longer than the time-out; returns 0 or the error number.
int ConnectWithTimeout(int fd, const addrinfo& address, std::chrono::milliseconds timeout) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd ready = {fd, POLLOUT, 0};
  int polled;
  do {
    polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
  } while (polled < 0 && errno == EINTR);
  if (polled == 0) return ETIMEDOUT;
  if (polled < 0) return errno;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// Connects to the first address that answers. Returns the socket, or the connect error of the last address.
std::variant<platform::UniqueFd, int> Connect(const std::string& host, int port,
                                              std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
  if (resolved != 0) {
    int code = resolved == EAI_SYSTEM ? errno : resolved;
    throw SocketError{code, resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved)};
  }
  AddressList list(raw);
  int last_error = EHOSTUNREACH;
  for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
    platform::UniqueFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                   address->ai_protocol));
    if (!fd) throw SocketError{errno, std::strerror(errno)};
    last_error = ConnectWithTimeout(fd.get(), *address, timeout);
    if (last_error == 0) return fd;
  }
  return last_error;
}

bool SendCopy(platform::UserInterface& ui, const std::string& host, int port, std::string_view data,
              std::chrono::milliseconds timeout) {
  try {
    if (port < 1 || port > 65535) throw SocketError{EINVAL, "invalid port " + std::to_string(port)};
    auto connected = Connect(host, port, timeout);
    if (auto* code = std::get_if<int>(&connected)) {
      ui.ShowErrorBox("Could not connect to \"" + host + "\". Connection Error: " + std::to_string(*code));
      return false;
    }
    auto& fd = std::get<platform::UniqueFd>(connected);
    // Data the printer did not take is a failed copy, not a delivered one.
    if (int error = WriteAll(fd.get(), data, MSG_NOSIGNAL); error != 0)
      throw SocketError{error, std::strerror(error)};
    return true;
  } catch (const SocketError& error) {
    ui.ShowErrorBox("Could not connect to \"" + host + "\".\r\nError: " + std::to_string(error.code) + " - " +
                    error.message);
    return false;
  }
}

}  // namespace

bool PrintToNetworkPrinter(platform::UserInterface& ui, const std::string& host, int port,
                           std::string_view content, std::chrono::milliseconds connect_timeout) {
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  bool all_delivered = true;
  for (int copy = 0; copy < prefix.copies; ++copy)
    all_delivered = SendCopy(ui, host, port, data, connect_timeout) && all_delivered;
  return all_delivered;
}

}  // namespace korvalen::rawout
