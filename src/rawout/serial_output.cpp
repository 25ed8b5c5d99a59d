#include "rawout/serial_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/unique_fd.h"
#include "rawout/copy_prefix.h"
#include "rawout/device_write.h"
#include "rawout/serial_line.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

// A pause between open attempts, so that waiting for a busy port does not burn a processor.
constexpr std::chrono::milliseconds kRetryPause{100};

platform::UniqueFd TryOpen(const std::string& port_name) {
  platform::UniqueFd fd(::open(port_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  // Another program printing on the port holds it: the port is busy, as on a system with exclusive ports.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  ::ioctl(fd.get(), TIOCEXCL);
  return fd;
}

platform::UniqueFd OpenWithin(const std::string& port_name, std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (platform::UniqueFd fd = TryOpen(port_name)) return fd;
    if (std::chrono::steady_clock::now() - start >= limit) return {};
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace

bool PrintToSerialPort(platform::UserInterface& ui, const std::string& port_name,
                       const SerialSettings& settings, std::string_view content, const ListedDevices& listed,
                       std::chrono::milliseconds open_limit) {
  try {
    if (!SerialPortExists(port_name, listed)) {
      ui.ShowErrorBox("The specified COM port: " + port_name + " does not exist.");
      return false;
    }
    platform::UniqueFd port = OpenWithin(port_name, open_limit);
    if (!port) {
      ui.ShowErrorBox("Timeout. Could not open port " + port_name);
      return false;
    }
    ConfigureSerialLine(port.get(), settings, port_name);
    const CopyPrefix prefix = ReadCopyPrefix(content);
    const std::string_view data = DeviceData(content, prefix);
    for (int copy = 0; copy < prefix.copies; ++copy) {
      if (int error = WriteAll(port.get(), data); error != 0)
        throw std::runtime_error("Could not write to serial port " + port_name + ": " + std::strerror(error));
    }
    return true;
  } catch (const std::exception& error) {
    ui.ShowErrorBox(error.what());
    return false;
  }
}

}  // namespace korvalen::rawout
