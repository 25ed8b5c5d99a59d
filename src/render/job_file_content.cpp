/*
 * Loads a job file into memory, decrypting it when the session's download says so, and reports
 * errors to the user. The two routes fail differently: a plain file that cannot be opened throws,
 * while a standard exception during decryption ends in an error box, a closed main window and a
 * result of false.
 */
#include "render/job_file_content.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "render/error_class_name.h"
#include "security/job_file_decryption.h"

namespace korvalen::render {
namespace {

void ReadWholeFile(const std::filesystem::path& path, security::PlainBytes& content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
  // An empty file gives empty content and no error.
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
}

bool DecryptWholeFile(jobs::PrintSession& session, const std::filesystem::path& path,
                      security::PlainBytes& content) {
  try {
    // Thrown inside the try block so that a missing key is reported like a failed decryption, and
    // before the key is dereferenced below.
    if (!session.download.ClientKey) throw std::logic_error("The download has no client key");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
    security::DecryptJobFile(file, content, session.download.EncMetadata, *session.download.ClientKey);
    return true;
  } catch (const std::exception& error) {
    session.ui.ShowErrorBox("Error while decrypting: " + ErrorClassName(error) + "\r\n" + error.what());
    session.close_main_window();
    // The content is not cleared here, so callers must go by the result and not by what the buffer
    // holds.
    return false;
  }
}

}  // namespace

bool ReadJobFileContent(jobs::PrintSession& session, const std::filesystem::path& path,
                        security::PlainBytes& content) {
  if (session.download.EncryptJob) return DecryptWholeFile(session, path, content);
  ReadWholeFile(path, content);
  return true;
}

void ReportPrintingError(jobs::PrintSession& session, std::string_view prefix, const std::exception& error) {
  session.ui.ShowErrorBox(std::string(prefix) + ErrorClassName(error) + "\r\n" + error.what());
  session.close_main_window();
}

}  // namespace korvalen::render
