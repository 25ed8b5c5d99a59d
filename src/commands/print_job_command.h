#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/client_options.h"
#include "net/job_container.h"
#include "platform/user_interface.h"
#include "security/download_state.h"

namespace korvalen::commands {

// Prints one job of a download: its content is data[start, start + content_length) and its printer record
// follows it for record_length bytes.
using JobPrinter = std::function<void(std::string_view data, const net::JobSlice& job)>;

// The print job command: downloads the job of `url`, keeps its decryption material in `state`, and prints
// its jobs in container order with `print`. Reports every failure itself and returns normally; an error
// that a job lets through ends the download, and the later jobs are not printed.
void ProcessPrintJob(platform::UserInterface& ui, const std::string& url, security::DownloadState& state,
                     const JobPrinter& print, const net::ClientOptions& options = ProgramClientOptions());

}  // namespace korvalen::commands
