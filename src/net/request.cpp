/*
 * Builds the requests that the attempts perform and encodes form fields. Every request carries a
 * function that makes its URL, even when the URL is fixed, so an attempt handles both kinds alike.
 */
#include "net/request.h"

namespace korvalen::net {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void AppendFormEscaped(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // The unsigned value keeps the table index below from going negative for bytes from 0x80 up:
    // 0xE9 becomes "%E9". A space becomes "%20", not "+".
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

}  // namespace

Request Request::Get(std::string url) {
  return Get([url = std::move(url)] { return url; });
}

Request Request::Get(std::function<std::string()> make_url) {
  Request request;
  request.make_url = std::move(make_url);
  return request;
}

Request Request::PostForm(std::string url, const Fields& fields) {
  Request request = Get(std::move(url));
  request.method = Method::kPostForm;
  request.form_body = FormEncode(fields);
  return request;
}

std::string FormEncode(const Request::Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Each pair adds at least "=", so an empty body reliably means the first pair, even if its
    // name is empty.
    if (!body.empty()) body.push_back('&');
    AppendFormEscaped(body, name);
    body.push_back('=');
    AppendFormEscaped(body, value);
  }
  return body;
}

}  // namespace korvalen::net
