#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvalen::rawout {

// The devices that the user listed in the settings (the command layer reads them): extra serial ports, such
// as pty pairs, and extra device paths a job may write to. Each list is asked for only when a job needs it,
// so that a damaged settings file fails only the jobs that depend on it, with the file's own error.
struct ListedDevices {
  std::function<std::vector<std::string>()> serial_ports;
  std::function<std::vector<std::string>()> port_paths;

  std::vector<std::string> SerialPorts() const {
    return serial_ports ? serial_ports() : std::vector<std::string>{};
  }
  std::vector<std::string> PortPaths() const {
    return port_paths ? port_paths() : std::vector<std::string>{};
  }
};

}  // namespace korvalen::rawout
