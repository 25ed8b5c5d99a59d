/*
 * Builds the texts shown to the user when an exchange fails. The overload for a client gathers its
 * headers and body into a ReceivedData and hands that to the other one, which appends the sections
 * in order. Both the report and the connection text pass through DisplayText as a whole, so a new
 * section is covered as long as it is added before that call.
 */
#include "net/server_failure.h"

#include "net/display_text.h"

namespace korvalen::net {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::string ServerFailureReport(std::string_view prefix, std::string_view url, int status,
                                const std::optional<std::string>& attempt_log, const ReceivedData& received) {
  std::string report;
  report.append(prefix).append(url).append(" (Status Code: ").append(std::to_string(status)).append(").");
  report.append(kLineBreak).append(kLineBreak);
  // An empty log still gets its heading; only nullopt leaves the section out.
  if (attempt_log) report.append("Stack Trace: ").append(*attempt_log).append(kLineBreak).append(kLineBreak);

  report.append("Headers received from that URL:").append(kLineBreak).append(kLineBreak);
  // Lines are stored without their breaks, so each one gets its own here.
  for (const std::string& line : received.header_lines) report.append(line).append(kLineBreak);
  report.append(kLineBreak).append(kLineBreak);

  report.append("Content received from that URL:").append(kLineBreak).append(kLineBreak);
  report.append(received.body_text);
  if (received.body_bytes_not_kept > 0)
    report.append(kLineBreak)
        .append("[")
        .append(std::to_string(received.body_bytes_not_kept))
        .append(" more bytes were received and not kept]");
  return DisplayText(report);
}

std::string ServerFailureReport(std::string_view prefix, std::string_view url, int status,
                                const std::optional<std::string>& attempt_log, const ServerClient& client) {
  // ReceivedData only refers to the client's header lines, so it must not outlive the client or a
  // later attempt; the body text is a member of its own.
  const ReceivedData received{client.Headers().Lines(), client.Body().Text(), client.Body().BytesNotKept()};
  return ServerFailureReport(prefix, url, status, attempt_log, received);
}

std::string ConnectionFailureText(std::string_view url, std::string_view description) {
  return DisplayText("Connection to URL '" + std::string(url) +
                     "' failed.\r\nError Description: " + std::string(description));
}

}  // namespace korvalen::net
