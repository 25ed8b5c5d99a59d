#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::net {

// The header lines of the last response, and the values of its Set-Cookie headers, in arrival order.
// Fed line by line as they arrive; the status line of a response starts a new set, so the headers of an
// interim answer (100 Continue, a proxy's 407 or its CONNECT reply) do not mix with the final ones.
class ResponseHeaders {
 public:
  // What is kept of one response at most; the rest is dropped and counted. libcurl refuses a single
  // header above 100 KB by itself, this bounds their number.
  static constexpr std::size_t kDefaultKeepLimit = 1024 * 1024;

  explicit ResponseHeaders(std::size_t keep_limit = kDefaultKeepLimit) : keep_limit_(keep_limit) {}

  // One raw header line as received, with or without its line break.
  void Add(std::string_view raw_line);
  void Clear();

  // "name: value" lines, without the status line and without line breaks.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The value of every Set-Cookie header, attributes included.
  const std::vector<std::string>& Cookies() const { return cookies_; }
  std::size_t LinesNotKept() const { return lines_not_kept_; }
  // Whether the status line of a response has arrived since the last Clear().
  bool ResponseStarted() const { return response_started_; }

 private:
  bool Keep(std::size_t size);

  std::size_t keep_limit_;
  std::size_t kept_ = 0;
  std::vector<std::string> lines_;
  std::vector<std::string> cookies_;
  std::size_t lines_not_kept_ = 0;
  bool previous_dropped_ = false;
  bool response_started_ = false;
};

}  // namespace korvalen::net
