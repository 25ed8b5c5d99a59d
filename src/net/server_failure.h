#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/server_client.h"

namespace korvalen::net {

// What a failure report shows about the server's answer.
struct ReceivedData {
  const std::vector<std::string>& header_lines;
  std::string body_text;
  std::uint64_t body_bytes_not_kept = 0;
};

// The failure report: prefix + url + " (Status Code: n).", the attempt log when given ("Stack Trace: "), the
// header lines and the body so far, sections separated by blank lines, CR LF throughout. A body that was not
// kept whole says how much is missing. Text from the server or the web page is made fit to show.
std::string ServerFailureReport(std::string_view prefix, std::string_view url, int status,
                                const std::optional<std::string>& attempt_log, const ReceivedData& received);

// The same report from the client's received data.
std::string ServerFailureReport(std::string_view prefix, std::string_view url, int status,
                                const std::optional<std::string>& attempt_log, const ServerClient& client);

// The error box text of an exchange whose set-up or report failed: "Connection to URL '...' failed." and the
// error description on the next line.
std::string ConnectionFailureText(std::string_view url, std::string_view description);

}  // namespace korvalen::net
