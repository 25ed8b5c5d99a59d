#include "security/openssl/openssl_error.h"

#include <openssl/err.h>

namespace korvalen::security {

std::string WithOpenSslReason(std::string_view what) {
  // The last entry is the one nearest to the failing call; earlier ones are its causes deeper down.
  unsigned long code = ERR_peek_last_error();
  std::string message(what);
  if (code != 0) {
    message += ": ";
    if (const char* reason = ERR_reason_error_string(code)) {
      message += reason;
    } else {
      char text[256];
      ERR_error_string_n(code, text, sizeof text);
      message += text;
    }
  }
  ERR_clear_error();
  return message;
}

}  // namespace korvalen::security
