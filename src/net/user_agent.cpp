#include "net/user_agent.h"

#include "platform/system_name.h"

namespace korvalen::net {

std::string UserAgent(std::string_view client_version, std::string_view os_version) {
  std::string agent = "ZELT/" + std::string(client_version) + "(" + std::string(platform::kSystemName) +
                      "; " + std::string(os_version) + ")";
  // The OS text comes from a file any administrator may edit; a line break in it would end the header.
  for (char& c : agent)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return agent;
}

}  // namespace korvalen::net
