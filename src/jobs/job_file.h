#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/utf8_path.h"
#include "security/download_state.h"
#include "security/plain_bytes.h"
#include "security/rsa_key_pair.h"

namespace korvalen::jobs {

// A job file as a document path receives it, resolved once from the download's job state. The file on
// disk stays as it came; when the job's files are encrypted, `decrypted` holds its plain bytes, for the kinds
// that read their content. `password_key` decrypts the document passwords inside it when the download asked
// for encrypted passwords.
struct JobFile {
  std::filesystem::path path;
  std::optional<security::PlainBytes> decrypted;
  const security::RsaKeyPair* password_key = nullptr;

  std::string Name() const { return platform::Utf8FromPath(path.filename()); }
};

// The job file at `path`: decrypted into memory when the download's files are encrypted and `reads_content`
// (the text, PDF, TIFF and image paths), with the password key when passwords are encrypted. Throws what
// the decryption throws.
JobFile ResolveJobFile(const std::filesystem::path& path, const security::DownloadState& download,
                       bool reads_content);

// The whole content of the file, taken: its decrypted bytes (which `file` then no longer holds), or the file
// read whole. Throws when it cannot be read.
security::PlainBytes TakeJobFileContent(JobFile& file);

}  // namespace korvalen::jobs
