#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "jobs/print_session.h"
#include "net/server_client.h"
#include "platform/user_interface.h"

namespace korvalen::net {

inline constexpr std::string_view kEncMetadataMissingText =
    "qvb_enc_metadata cookie was not found! The print job process was cancelled.";

// The largest job response taken: the container's 32-bit offsets cannot address more. A larger answer ends
// its attempt rather than fill the memory.
inline constexpr std::size_t kMaxJobResponseBytes = std::size_t{2} << 30;

// The print job download: one GET of `url` (with the client's public key and its signature appended when
// the query asks for encryption), the response checked and split into its jobs, and each job handed to
// `jobs` in container order once the whole container has been checked. Writes the job state of `state`.
// Reports every failure itself and returns normally on every path; the caller then closes the main window.
void ProcessPrintJob(platform::UserInterface& ui, const std::string& url, jobs::DownloadState& state,
                     jobs::ClientPrintJobs& jobs, const ClientOptions& options = {});

// The error report of a download whose attempts all failed.
std::string UnableToConnectReport(std::string_view url, int status, std::string_view attempt_log);

// The error box of a download that failed outside its attempts (settings, key pair, signature).
std::string DownloadFailureText(std::string_view url, std::string_view description);

}  // namespace korvalen::net
