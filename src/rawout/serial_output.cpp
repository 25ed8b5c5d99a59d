/*
 * Sends raw content to a serial port that may be busy at first. PrintToSerialPort checks the name,
 * waits in OpenWithin for the port, configures the line and only then writes the copies over that
 * one channel. Failures thrown as std::exception end in the handler that shows their text.
 */
#include "rawout/serial_output.h"

#include <stdexcept>
#include <thread>

#include "rawout/copy_prefix.h"
#include "rawout/device_channel.h"
#include "rawout/output_progress.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

// A pause between open attempts, so that waiting for a busy port does not burn a processor.
constexpr std::chrono::milliseconds kRetryPause{100};

// Tries at least once, even with a limit of zero, and returns null when time is up. `waiting` is
// called unchecked, so it must not be empty.
std::unique_ptr<DeviceChannel> OpenWithin(const std::string& port_name, std::chrono::milliseconds limit,
                                          const WaitReport& waiting) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (std::unique_ptr<DeviceChannel> port = TryOpenSerialChannel(port_name)) return port;
    if (std::chrono::steady_clock::now() - start >= limit) return {};
    std::this_thread::sleep_for(kRetryPause);
    waiting(0);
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
    // No bytes are written during this wait; a total of 0 makes the progress fraction -1.
    std::unique_ptr<DeviceChannel> port =
        OpenWithin(port_name, open_limit, PrinterWaitReport(ui, port_name, 0));
    if (!port) {
      ui.ShowErrorBox("Timeout. Could not open port " + port_name);
      return false;
    }
    ConfigureSerialChannel(*port, settings, port_name);
    const CopyPrefix prefix = ReadCopyPrefix(content);
    const std::string_view data = DeviceData(content, prefix);
    const WaitReport waiting = PrinterWaitReport(ui, port_name, data.size());
    // A failed write leaves the loop by exception, so later copies are not attempted.
    for (int copy = 0; copy < prefix.copies; ++copy) {
      if (const SystemError error = port->Write(data, kWriteStallLimit, waiting); error.code != 0)
        throw std::runtime_error("Could not write to serial port " + port_name + ": " + error.text);
    }
    return true;
  } catch (const std::exception& error) {
    ui.ShowErrorBox(error.what());
    return false;
  }
}

}  // namespace korvalen::rawout
