#include "jobs/job_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/utf8_path.h"
#include "security/job_file_decryption.h"
#include "security/security_error.h"

namespace korvalen::jobs {
namespace {

std::ifstream OpenJobFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw std::runtime_error("Cannot open file \"" + platform::Utf8FromPath(path) + "\". " +
                             std::strerror(errno));
  return file;
}

}  // namespace

JobFile ResolveJobFile(const std::filesystem::path& path, const security::DownloadState& download,
                       bool reads_content) {
  JobFile file{path, std::nullopt, nullptr};
  if (download.EncryptPasswords && download.ClientKey) file.password_key = &*download.ClientKey;
  if (download.EncryptJob && reads_content) {
    if (!download.ClientKey) throw security::CryptoError("The download has no client key");
    std::ifstream input = OpenJobFile(path);
    file.decrypted.emplace();
    security::DecryptJobFile(input, *file.decrypted, download.EncMetadata, *download.ClientKey);
  }
  return file;
}

security::PlainBytes TakeJobFileContent(JobFile& file) {
  if (file.decrypted) {
    security::PlainBytes content = std::move(*file.decrypted);
    file.decrypted.reset();
    return content;
  }
  std::ifstream input = OpenJobFile(file.path);
  security::PlainBytes content;
  constexpr std::size_t kChunk = 1 << 16;
  while (input) {
    const std::size_t old_size = content.size();
    content.resize(old_size + kChunk);
    input.read(content.data() + old_size, kChunk);
    content.resize(old_size + static_cast<std::size_t>(input.gcount()));
  }
  if (input.bad()) throw std::runtime_error("Cannot read file \"" + platform::Utf8FromPath(file.path) + "\"");
  return content;
}

}  // namespace korvalen::jobs
