#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "rawout/listed_devices.h"
#include "rawout/serial_settings.h"

namespace korvalen::rawout {

// How long a device, socket or port may take no bytes at all before the copy is given up, so that a printer
// that stopped reading can never hang the program.
inline constexpr std::chrono::seconds kWriteStallLimit{300};

// Told while a channel waits on its device or its connection, at least every kWaitSlice, with the bytes
// written so far. It may throw to end the wait (the user's cancel); the channel's owner then closes it.
using WaitReport = std::function<void(std::size_t written)>;
inline constexpr std::chrono::milliseconds kWaitSlice{100};

// A failure reported with the system's error number and text.
struct SystemError {
  int code = 0;
  std::string text;
  // Set when a write ended because the device took no bytes for the stall limit: what it had taken by then.
  // Such a device was reached and took data, so it must not be reported as one that could not be reached.
  std::optional<std::size_t> stalled_after{};
};

// An open device, port or connection that raw output writes to, closed when it goes; the platform's
// descriptor, handle or socket inside.
class DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;
  // Writes all of `data`, continuing after partial writes. A write that takes nothing, or no progress within
  // the stall limit, is a failure. Returns the failure; its code is 0 when everything was written.
  virtual SystemError Write(std::string_view data, std::chrono::milliseconds stall_limit = kWriteStallLimit,
                            const WaitReport& waiting = {}) = 0;
};

// The device at `path` opened for writing, when raw print data may go there: a printer port or device, one of
// the system's serial ports, a device the user listed, or a FIFO that has a name in a file system (on Windows
// a named pipe only when the user listed it: another program's pipe is its input). Never a file (a web page
// must not be able to overwrite one), never a console or terminal, never a pipe between other programs that a
// path happens to reach, never a path on another computer; nothing is created. Null when the path cannot be
// opened as such, or another program holds the port.
std::unique_ptr<DeviceChannel> OpenPortChannel(const std::string& path, const ListedDevices& listed);

// A TCP connection to the first address of `host` that answers within the time-out. Returns the connection,
// or the connect error of the last address tried; throws SystemError when the name cannot be resolved or no
// socket can be made.
std::variant<std::unique_ptr<DeviceChannel>, int> ConnectTcpChannel(const std::string& host, int port,
                                                                    std::chrono::milliseconds timeout,
                                                                    const WaitReport& waiting = {});

// The serial port opened for this program alone; null while another program holds it or it cannot be
// opened.
std::unique_ptr<DeviceChannel> TryOpenSerialChannel(const std::string& port_name);

// Puts an open serial port into raw mode with these line settings; throws std::runtime_error with the
// system's text when the port refuses them.
void ConfigureSerialChannel(DeviceChannel& port, const SerialSettings& settings,
                            const std::string& port_name);

}  // namespace korvalen::rawout
