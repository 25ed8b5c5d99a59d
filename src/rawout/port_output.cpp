#include "rawout/port_output.h"

#include "rawout/copy_prefix.h"
#include "rawout/device_channel.h"
#include "rawout/output_progress.h"

namespace korvalen::rawout {
namespace {

std::string PortMessage(const std::string& path) {
  return "Could not print to port \"" + path + "\"";
}

}  // namespace

bool PrintToPort(platform::UserInterface& ui, const std::string& path, std::string_view content,
                 const ListedDevices& listed) {
  std::unique_ptr<DeviceChannel> port = OpenPortChannel(path, listed);
  if (!port) {
    ui.ShowErrorBox(PortMessage(path));
    return false;
  }
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  const WaitReport waiting = PrinterWaitReport(ui, path, data.size());
  for (int copy = 0; copy < prefix.copies; ++copy) {
    // Data the device did not take is lost: the user must hear of it, and the later copies would fail alike.
    if (const SystemError error = port->Write(data, kWriteStallLimit, waiting); error.code != 0) {
      ui.ShowErrorBox(PortMessage(path) + ".\r\nError: " + std::to_string(error.code) + " - " + error.text);
      return false;
    }
  }
  return true;
}

}  // namespace korvalen::rawout
