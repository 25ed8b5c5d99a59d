#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/job_buffer.h"
#include "net/job_container.h"
#include "net/server_client.h"
#include "security/download_state.h"

namespace korvalen::net {

inline constexpr std::string_view kEncMetadataMissingText =
    "qvb_enc_metadata cookie was not found! The print job process was cancelled.";

// The largest job response taken: the container's 32-bit offsets cannot address more. A larger answer ends
// its attempt rather than fill the memory.
inline constexpr std::size_t kMaxJobResponseBytes = std::size_t{2} << 30;

// A downloaded print job: the response body, its jobs in container order (the whole container checked), and
// what decrypts them.
struct DownloadedJobs {
  std::unique_ptr<JobBuffer> body;
  std::vector<JobSlice> jobs;
  security::DownloadState keys;
};

// A download that brought no jobs: what the user is to see, in an error box or in the report window.
struct DownloadFailure {
  enum class Form { kErrorBox, kErrorReport };
  Form form;
  std::string text;
};

// The print job download: one GET of `url` (with the client's public key and its signature appended when
// the query asks for encryption; older protocol versions tried when the request fails), the response
// checked and split into its jobs. Every failure is returned, never thrown.
std::variant<DownloadedJobs, DownloadFailure> DownloadPrintJob(const std::string& url,
                                                               const ClientOptions& options);

// The error report of a download whose attempts all failed.
std::string UnableToConnectReport(std::string_view url, int status, std::string_view attempt_log);

// The error box of a download that failed outside its attempts (settings, key pair, signature).
std::string DownloadFailureText(std::string_view url, std::string_view description);

}  // namespace korvalen::net
