#pragma once

#include <string>
#include <string_view>

namespace korvalen::net {

// "ZELT/" + client version + "(Linux; " + OS version + ")": no blank before the parenthesis, as servers
// that parse it expect. Control characters become blanks.
std::string UserAgent(std::string_view client_version, std::string_view os_version);

}  // namespace korvalen::net
