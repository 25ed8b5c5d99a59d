#pragma once

#include <curl/curl.h>

namespace korvalen::net {

// Makes every TLS connection of the handle accept a server certificate only when its chain leads to a
// trusted root, every certificate of the chain is inside its validity period, and it names the host of the
// URL. The trusted roots are the system store; SSL_CERT_FILE and SSL_CERT_DIR replace its file and folder, as
// they do for OpenSSL itself. A refused certificate fails the handshake with the reason in the message.
void RequireValidCertificates(CURL* handle);

}  // namespace korvalen::net
