#pragma once

#include <stdexcept>

namespace korvalen::security {

// Everything this subsystem raises. The callers show the message as it is, so each one says what failed
// in words a user or a support person can act on; secrets never appear in it.
class SecurityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The installation's signing key is missing, unreadable or not a usable RSA private key.
class SigningKeyError : public SecurityError {
 public:
  using SecurityError::SecurityError;
};

// A failure of the RSA stage: key generation, or a block that does not decrypt with the client key.
class CryptoError : public SecurityError {
 public:
  using SecurityError::SecurityError;
};

// The encrypted-metadata text does not have the form the server sends (too few fields, an iteration count
// that is not a decimal number or lies outside the accepted range, a text far too long).
class MetadataError : public SecurityError {
 public:
  using SecurityError::SecurityError;
};

// A failure of the AES stage; the message always begins with "Decryption error: ".
class DecryptionError : public SecurityError {
 public:
  using SecurityError::SecurityError;
};

}  // namespace korvalen::security
