/*
 * Delivers raw content to a network printer, one connection per copy. PrintToNetworkPrinter
 * separates the copy count from the data once, then calls SendCopy for each copy. SendCopy
 * connects, writes and turns a SystemError into an error box and a false result. Other exceptions
 * pass through and end the remaining copies too.
 */
#include "rawout/network_output.h"

#include <cerrno>
#include <string>

#include "rawout/copy_prefix.h"
#include "rawout/device_channel.h"
#include "rawout/output_progress.h"

namespace korvalen::rawout {
namespace {

// The printer was reached and took part of the copy: a connection failure would send the user looking for
// the wrong fault.
std::string StalledMessage(const std::string& printer, std::size_t taken, std::size_t total) {
  // Integer division rounds down, so 999 of 1000 bytes shows 99 %; the check avoids dividing by
  // zero.
  const std::size_t percent = total > 0 ? taken * 100 / total : 0;
  return "The printer at " + printer + " stopped taking data after " + std::to_string(percent) +
         " % of the copy (" + std::to_string(taken) + " of " + std::to_string(total) + " bytes).";
}

bool SendCopy(platform::UserInterface& ui, const std::string& host, int port, std::string_view data,
              std::chrono::milliseconds timeout, std::chrono::milliseconds stall_limit) {
  try {
    // Thrown to the handler at the end of this function, so a bad port gets a box like other
    // failures.
    if (port < 1 || port > 65535) throw SystemError{EINVAL, "invalid port " + std::to_string(port)};
    const std::string printer = host + ":" + std::to_string(port);
    const WaitReport waiting = PrinterWaitReport(ui, printer, data.size());
    auto connected = ConnectTcpChannel(host, port, timeout, waiting);
    // The result holds either an open channel or the error number of a failed connection.
    if (auto* code = std::get_if<int>(&connected)) {
      ui.ShowErrorBox("Could not connect to \"" + host + "\". Connection Error: " + std::to_string(*code));
      return false;
    }
    // Data the printer did not take is a failed copy, not a delivered one.
    if (SystemError error =
            std::get<std::unique_ptr<DeviceChannel>>(connected)->Write(data, stall_limit, waiting);
        error.code != 0) {
      // Only a stall carries `stalled_after`; other write errors go to the handler below.
      if (!error.stalled_after) throw error;
      ui.ShowErrorBox(StalledMessage(printer, *error.stalled_after, data.size()));
      return false;
    }
    return true;
  } catch (const SystemError& error) {
    ui.ShowErrorBox("Could not connect to \"" + host + "\".\r\nError: " + std::to_string(error.code) + " - " +
                    error.text);
    return false;
  }
}

}  // namespace

bool PrintToNetworkPrinter(platform::UserInterface& ui, const std::string& host, int port,
                           std::string_view content, std::chrono::milliseconds connect_timeout,
                           std::chrono::milliseconds stall_limit) {
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  bool all_delivered = true;
  // SendCopy stands left of &&, so an earlier failure cannot short-circuit it: if copy 2 of 3
  // fails, copy 3 is still sent and the result is false.
  for (int copy = 0; copy < prefix.copies; ++copy)
    all_delivered = SendCopy(ui, host, port, data, connect_timeout, stall_limit) && all_delivered;
  return all_delivered;
}

}  // namespace korvalen::rawout
