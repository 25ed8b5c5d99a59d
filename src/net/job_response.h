#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::net {

inline constexpr std::string_view kEncMetadataCookie = "qvb_enc_metadata";

// The value of cookie `name` among the received cookie lines: everything after the first "=" of the first
// line whose part before that "=" is exactly `name` (attributes stay part of it). None when no line is.
std::optional<std::string> CookieValue(const std::vector<std::string>& cookie_lines, std::string_view name);

// What the report of a refused job response shows about it.
struct RefusedResponse {
  const std::vector<std::string>& cookie_lines;
  const std::vector<std::string>& header_lines;
  std::string_view body;
};

// The report of a response that is not a job container: the URL and status, the cookies, the headers and the
// body as text. At most `body_limit` bytes of the body are shown, followed by how many were left out, so a
// large wrong answer cannot flood the report window. Made fit to show.
std::string RefusedResponseReport(std::string_view url, int status, const RefusedResponse& response,
                                  std::size_t body_limit = 64 * 1024);

}  // namespace korvalen::net
