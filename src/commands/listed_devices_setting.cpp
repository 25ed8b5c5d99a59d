/*
 * Hands out two functions instead of two finished lists, so each call asks for its setting and
 * splits the value afresh.
 */
#include "commands/listed_devices_setting.h"

#include "common/text.h"
#include "settings/settings_file.h"

namespace korvalen::commands {

rawout::ListedDevices ListedDevicesSetting() {
  return {[] { return SplitCommaList(settings::ConfigValue("SerialPorts", "")); },
          [] { return SplitCommaList(settings::ConfigValue("PortPaths", "")); }};
}

}  // namespace korvalen::commands
