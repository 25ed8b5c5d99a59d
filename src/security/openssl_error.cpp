#include "security/openssl_error.h"

#include <openssl/err.h>

namespace korvalen::security {

std::string WithOpenSslReason(std::string_view what) {
  // The last entry is the one nearest to the failing call; earlier ones are its causes deeper down.
  unsigned long code = ERR_peek_last_error();
  std::string message(what);
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    message += ": ";
    message += reason;
  }
  ERR_clear_error();
  return message;
}

}  // namespace korvalen::security
