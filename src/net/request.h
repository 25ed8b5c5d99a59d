#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvalen::net {

// One request of an exchange, performed again unchanged on every attempt. Its URL is made anew for each
// attempt, so that a parameter computed from the current state (the printer list) is fresh every time; a
// failure while making it counts as a failed attempt.
struct Request {
  enum class Method { kGet, kPostForm };
  using Fields = std::vector<std::pair<std::string, std::string>>;

  static Request Get(std::string url);
  static Request Get(std::function<std::string()> make_url);
  // An application/x-www-form-urlencoded POST of the fields, in order.
  static Request PostForm(std::string url, const Fields& fields);

  Method method = Method::kGet;
  std::function<std::string()> make_url;
  std::string form_body;
};

// "name=value&..." with both sides percent-encoded (every byte but the unreserved ones).
std::string FormEncode(const Request::Fields& fields);

}  // namespace korvalen::net
