#pragma once

#include <optional>
#include <string>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

// The job state of a download: what the download asked for and received to decrypt its jobs. Made by the
// download, read by the decryption of the job files.
struct DownloadState {
  bool EncryptJob = false;        // the job's files are encrypted ("encrypt=true" in the query)
  bool EncryptPasswords = false;  // the passwords inside the job are encrypted ("encryptPassword=true")
  std::optional<RsaKeyPair> ClientKey;
  std::string EncMetadata;  // the "qvb_enc_metadata" cookie value
};

}  // namespace korvalen::security
