#include "rawout/network_output.h"

#include <cerrno>
#include <string>

#include "rawout/copy_prefix.h"
#include "rawout/device_channel.h"
#include "rawout/output_progress.h"

namespace korvalen::rawout {
namespace {

bool SendCopy(platform::UserInterface& ui, const std::string& host, int port, std::string_view data,
              std::chrono::milliseconds timeout) {
  try {
    if (port < 1 || port > 65535) throw SystemError{EINVAL, "invalid port " + std::to_string(port)};
    const WaitReport waiting = PrinterWaitReport(ui, host + ":" + std::to_string(port), data.size());
    auto connected = ConnectTcpChannel(host, port, timeout, waiting);
    if (auto* code = std::get_if<int>(&connected)) {
      ui.ShowErrorBox("Could not connect to \"" + host + "\". Connection Error: " + std::to_string(*code));
      return false;
    }
    // Data the printer did not take is a failed copy, not a delivered one.
    if (SystemError error =
            std::get<std::unique_ptr<DeviceChannel>>(connected)->Write(data, kWriteStallLimit, waiting);
        error.code != 0)
      throw error;
    return true;
  } catch (const SystemError& error) {
    ui.ShowErrorBox("Could not connect to \"" + host + "\".\r\nError: " + std::to_string(error.code) + " - " +
                    error.text);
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
