#pragma once

#include <string>
#include <string_view>

namespace korvalen::net {

// "ZELT/" + client version + "(" + system name + "; " + OS version + ")", e.g. "ZELT/1.0.0.0(Linux; debian
// 12)": no blank before the parenthesis, as servers that parse it expect. Control characters become blanks.
std::string UserAgent(std::string_view client_version, std::string_view os_version);

}  // namespace korvalen::net
