/*
 * Looks up a cookie among received lines and builds the text report for a refused response. The
 * report is put together in a fixed order, from URL and status through cookies and headers to the
 * body, and passes through DisplayText once, as a whole.
 */
#include "net/job_response.h"

#include <algorithm>

#include "net/display_text.h"

namespace korvalen::net {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::optional<std::string> CookieValue(const std::vector<std::string>& cookie_lines, std::string_view name) {
  for (const std::string& line : cookie_lines) {
    const std::size_t equals = line.find('=');
    // The comparison is exact, with no trimming or case folding. Only the first "=" splits the
    // line, so "a=b=c" gives "b=c" for "a".
    if (equals != std::string::npos && std::string_view(line).substr(0, equals) == name)
      return line.substr(equals + 1);
  }
  return std::nullopt;
}

std::string RefusedResponseReport(std::string_view url, int status, const RefusedResponse& response,
                                  std::size_t body_limit) {
  std::string report;
  report.append("Korvalen Error: The URL ").append(url).append(" is not valid (Status Code: ");
  report.append(std::to_string(status)).append("). The print job process was cancelled.");
  report.append(kLineBreak).append(kLineBreak);

  report.append("Response Cookies: ").append(kLineBreak);
  for (const std::string& line : response.cookie_lines) report.append(line).append(kLineBreak);
  report.append(kLineBreak).append(kLineBreak);

  report.append("Headers received from that URL:").append(kLineBreak).append(kLineBreak);
  for (const std::string& line : response.header_lines) report.append(line).append(kLineBreak);
  report.append(kLineBreak).append(kLineBreak);

  report.append("Content received from that URL:").append(kLineBreak).append(kLineBreak);
  // With the default limit of 65536, a body of 70000 bytes is cut there and the note below reports
  // 4464 more; a body within the limit gets no note.
  const std::size_t shown = std::min(body_limit, response.body.size());
  report.append(response.body.substr(0, shown));
  if (shown < response.body.size())
    report.append(kLineBreak)
        .append("[")
        .append(std::to_string(response.body.size() - shown))
        .append(" more bytes were received and not shown]");
  return DisplayText(report);
}

}  // namespace korvalen::net
