#pragma once

#include <stdexcept>

namespace korvalen::net {

// An attempt that got no response; the message is the HTTP or TLS layer's own text.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An attempt that this client ended itself after the server had taken the request: the body sink refused
// the answer (larger than it takes, no memory for it) or the answer stalled for the whole socket time-out.
// The connection and its handshake worked, so an older protocol version cannot change the outcome, and trying
// again would only fetch the same answer once more.
class TransferRefused : public RequestError {
 public:
  using RequestError::RequestError;
};

}  // namespace korvalen::net
