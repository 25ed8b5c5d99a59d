// The raw output's devices on Windows: handles of ports, devices and listed pipes, Winsock connections and
// serial ports. Every write is overlapped, so that a device that stops taking bytes ends the copy after the
// stall limit instead of hanging the program.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "rawout/device_channel.h"
#include "rawout/wait_in_slices.h"
#include "rawout/windows/windows_printer_ports.h"

namespace korvalen::rawout {
namespace {

SystemError ErrorOf(DWORD code) {
  return {static_cast<int>(code), platform::SystemErrorText(code)};
}

SystemError Stalled(DWORD code, std::size_t done) {
  return {static_cast<int>(code), platform::SystemErrorText(code), done};
}

class HandleChannel final : public DeviceChannel {
 public:
  // `handle` was opened with FILE_FLAG_OVERLAPPED.
  explicit HandleChannel(platform::UniqueHandle handle)
      : handle_(std::move(handle)), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  SystemError Write(std::string_view data, std::chrono::milliseconds stall_limit,
                    const WaitReport& waiting) override {
    if (!event_) return ErrorOf(::GetLastError());
    std::size_t done = 0;
    while (!data.empty()) {
      const auto size = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
      OVERLAPPED overlapped{};
      overlapped.hEvent = event_.get();
      ::ResetEvent(event_.get());
      if (!::WriteFile(handle_.get(), data.data(), size, nullptr, &overlapped) &&
          ::GetLastError() != ERROR_IO_PENDING)
        return ErrorOf(::GetLastError());
      DWORD written = 0;
      // The write is pending on our buffer: it is called off before the buffer can go, whichever way out.
      struct PendingWrite {
        HANDLE handle;
        OVERLAPPED* overlapped;
        bool done = false;
        ~PendingWrite() {
          if (done) return;
          DWORD ignored = 0;
          ::CancelIoEx(handle, overlapped);
          ::GetOverlappedResult(handle, overlapped, &ignored, TRUE);
        }
      } pending{handle_.get(), &overlapped};
      const bool ended = WaitInSlices(stall_limit, waiting, done, [this](std::chrono::milliseconds slice) {
        return ::WaitForSingleObject(event_.get(), static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0;
      });
      if (!ended) return Stalled(ERROR_TIMEOUT, done);
      pending.done = true;
      if (!::GetOverlappedResult(handle_.get(), &overlapped, &written, FALSE))
        return ErrorOf(::GetLastError());
      // A write that takes nothing would spin for ever.
      if (written == 0) return ErrorOf(ERROR_WRITE_FAULT);
      data.remove_prefix(written);
      done += written;
      if (waiting) waiting(done);
    }
    return {};
  }

  HANDLE handle() const { return handle_.get(); }

 private:
  platform::UniqueHandle handle_;
  platform::UniqueHandle event_;
};

// Winsock for as long as one connection lives; the system counts the sessions.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data{};
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (started_) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class SocketChannel final : public DeviceChannel {
 public:
  SocketChannel(std::unique_ptr<WinsockSession> session, SOCKET socket)
      : session_(std::move(session)), socket_(socket) {}
  ~SocketChannel() override { ::closesocket(socket_); }
  SocketChannel(const SocketChannel&) = delete;
  SocketChannel& operator=(const SocketChannel&) = delete;

  SystemError Write(std::string_view data, std::chrono::milliseconds stall_limit,
                    const WaitReport& waiting) override {
    std::size_t done = 0;
    while (!data.empty()) {
      if (!WaitWritable(socket_, stall_limit, waiting, done)) return Stalled(WSAETIMEDOUT, done);
      const int sent =
          ::send(socket_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)), 0);
      if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (sent == SOCKET_ERROR) return ErrorOf(static_cast<DWORD>(::WSAGetLastError()));
      if (sent == 0) return ErrorOf(ERROR_WRITE_FAULT);
      data.remove_prefix(static_cast<std::size_t>(sent));
      done += static_cast<std::size_t>(sent);
      if (waiting) waiting(done);
    }
    return {};
  }

  // Whether the socket can take bytes (or has failed, which the next call reports) within the time;
  // `waiting` hears of every slice of it.
  static bool WaitWritable(SOCKET socket, std::chrono::milliseconds timeout, const WaitReport& waiting,
                           std::size_t done = 0) {
    return WaitInSlices(timeout, waiting, done, [socket](std::chrono::milliseconds slice) {
      fd_set writable;
      fd_set failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(socket, &writable);
      FD_SET(socket, &failed);
      const auto milliseconds = slice.count();
      timeval limit{static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000 * 1000)};
      return ::select(0, nullptr, &writable, &failed, &limit) > 0;
    });
  }

 private:
  std::unique_ptr<WinsockSession> session_;
  SOCKET socket_;
};

// Connects one address without blocking for longer than the time-out; returns 0 or the error number.
int ConnectWithTimeout(SOCKET socket, const addrinfo& address, std::chrono::milliseconds timeout,
                       const WaitReport& waiting) {
  if (::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return 0;
  if (::WSAGetLastError() != WSAEWOULDBLOCK) return ::WSAGetLastError();
  if (!SocketChannel::WaitWritable(socket, timeout, waiting)) return WSAETIMEDOUT;
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
    return ::WSAGetLastError();
  return error;
}

}  // namespace

std::unique_ptr<DeviceChannel> OpenPortChannel(const std::string& path, const ListedDevices& listed) {
  const std::optional<PermittedPort> port = PermitPort(path, listed);
  if (!port) return nullptr;
  // OPEN_EXISTING creates nothing; no sharing keeps the port ours while the job is written.
  platform::UniqueHandle handle(::CreateFileW(port->device.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_OVERLAPPED, nullptr));
  // The open handle is checked too, so that a path swapped between the check and the open cannot slip
  // through.
  if (!handle || !IsPrinterHandle(handle.get(), *port)) return nullptr;
  return std::make_unique<HandleChannel>(std::move(handle));
}

std::variant<std::unique_ptr<DeviceChannel>, int> ConnectTcpChannel(const std::string& host, int port,
                                                                    std::chrono::milliseconds timeout,
                                                                    const WaitReport& waiting) {
  auto session = std::make_unique<WinsockSession>();
  if (!session->started()) throw ErrorOf(static_cast<DWORD>(::WSAGetLastError()));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  if (const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
      resolved != 0)
    throw ErrorOf(static_cast<DWORD>(resolved));
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(raw, &::freeaddrinfo);
  int last_error = WSAEHOSTUNREACH;
  for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
    const SOCKET socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (socket == INVALID_SOCKET) throw ErrorOf(static_cast<DWORD>(::WSAGetLastError()));
    // The socket is closed on every way out but a connection, a cancel thrown by `waiting` too.
    struct OpenSocket {
      SOCKET socket;
      ~OpenSocket() {
        if (socket != INVALID_SOCKET) ::closesocket(socket);
      }
    } open{socket};
    u_long non_blocking = 1;
    ::ioctlsocket(socket, FIONBIO, &non_blocking);
    last_error = ConnectWithTimeout(socket, *address, timeout, waiting);
    if (last_error == 0) {
      open.socket = INVALID_SOCKET;
      return std::make_unique<SocketChannel>(std::move(session), socket);
    }
  }
  return last_error;
}

std::unique_ptr<DeviceChannel> TryOpenSerialChannel(const std::string& port_name) {
  // The device namespace reaches every port, COM10 and above too.
  const std::wstring device = L"\\\\.\\" + platform::Widen(port_name);
  platform::UniqueHandle handle(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!handle) return nullptr;
  return std::make_unique<HandleChannel>(std::move(handle));
}

void ConfigureSerialChannel(DeviceChannel& port, const SerialSettings& settings,
                            const std::string& port_name) {
  const HANDLE handle = static_cast<HandleChannel&>(port).handle();
  DCB line{};
  line.DCBlength = sizeof line;
  const auto fail = [&] {
    throw std::runtime_error("Could not configure serial port " + port_name + ": " +
                             platform::LastErrorText());
  };
  if (!::GetCommState(handle, &line)) fail();
  line.BaudRate = static_cast<DWORD>(settings.baud);
  line.ByteSize = static_cast<BYTE>(settings.data_bits);
  static constexpr BYTE kParity[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
  line.Parity = kParity[static_cast<int>(settings.parity)];
  line.fParity = settings.parity != Parity::kNone;
  static constexpr BYTE kStopBits[] = {ONESTOPBIT, TWOSTOPBITS, ONE5STOPBITS};
  line.StopBits = kStopBits[static_cast<int>(settings.stop_bits)];
  line.fBinary = TRUE;
  line.fOutxCtsFlow = settings.rts_cts;
  line.fRtsControl = settings.rts_cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  line.fOutxDsrFlow = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fOutX = settings.xon_xoff;
  line.fInX = settings.xon_xoff;
  if (!::SetCommState(handle, &line)) fail();
  // No time-outs of the driver's own: the overlapped writes wait for the stall limit.
  COMMTIMEOUTS timeouts{};
  if (!::SetCommTimeouts(handle, &timeouts)) fail();
}

}  // namespace korvalen::rawout
