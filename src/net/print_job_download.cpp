#include "net/print_job_download.h"

#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "net/display_text.h"
#include "net/encryption_request.h"
#include "net/job_buffer.h"
#include "net/job_container.h"
#include "net/job_response.h"
#include "net/proxy_settings.h"
#include "net/request_with_fallback.h"
#include "security/signing_key.h"

namespace korvalen::net {
namespace {

std::span<const unsigned char> Bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

bool Accepted(int status, std::string_view body) {
  return status >= 200 && status <= 299 && LooksLikeJobContainer(Bytes(body));
}

void ShowRefused(platform::UserInterface& ui, const std::string& url, int status, const ServerClient& client,
                 std::string_view body, std::string_view reason) {
  const RefusedResponse response{client.Headers().Cookies(), client.Headers().Lines(), body};
  std::string report = RefusedResponseReport(url, status, response);
  if (!reason.empty()) report.append("\r\n\r\n").append(reason);
  ui.ShowErrorReport(report);
}

// Steps up to the checked container: the body ends up in `job_buffer`, and its jobs are returned. Returns
// nothing when a failure was reported.
std::optional<std::vector<JobSlice>> Fetch(platform::UserInterface& ui, std::string& job_url,
                                           jobs::DownloadState& state, const ClientOptions& options,
                                           JobBuffer& job_buffer) {
  const std::unique_ptr<ServerClient> client = PrepareServerClient(job_url, job_buffer, options);
  const ProxyChoice proxy = ChooseProxy();
  client->UseProxy(proxy.proxy);

  const EncryptionRequest encryption = ReadEncryptionRequest(job_url);
  state.EncryptJob = encryption.encrypt_job;
  state.EncryptPasswords = encryption.encrypt_passwords;
  if (state.EncryptJob || state.EncryptPasswords) {
    state.ClientKey.emplace(security::CreateClientKey(security::kClientKeyBits));
    job_url += KeyParameters(*state.ClientKey, security::SigningKeyFile());
  }

  // Each attempt starts the body afresh: bytes of an attempt cut short must not end up in front of the job.
  const FallbackResult result = RequestWithFallback(*client, Request::Get([&job_url, &job_buffer] {
    job_buffer.Clear();
    return job_url;
  }));
  if (result.status == -1) {
    ui.ShowErrorReport(
        UnableToConnectReport(job_url, result.status, WithSettingsProblem(result.attempt_log, proxy)));
    return std::nullopt;
  }
  // The cookie decides before the status does: an encrypted job without its key material is refused as such.
  if (state.EncryptJob) {
    const std::optional<std::string> metadata = CookieValue(client->Headers().Cookies(), kEncMetadataCookie);
    if (!metadata || metadata->empty()) {
      ui.ShowErrorBox(kEncMetadataMissingText);
      return std::nullopt;
    }
    state.EncMetadata = *metadata;
  }

  const std::string_view body = job_buffer.View();
  if (!Accepted(result.status, body)) {
    ShowRefused(ui, job_url, result.status, *client, body, {});
    return std::nullopt;
  }
  try {
    return ParseJobContainer(Bytes(body));
  } catch (const InvalidContainer& damaged) {
    ShowRefused(ui, job_url, result.status, *client, body, damaged.what());
    return std::nullopt;
  }
}

void HandOver(platform::UserInterface& ui, std::string_view data, const std::vector<JobSlice>& slices,
              jobs::ClientPrintJobs& jobs) {
  try {
    for (const JobSlice& job : slices)
      jobs.ProcessClientPrintJob(data, job.start, job.content_length, job.record_length);
  } catch (const std::exception& error) {
    // A job whose failure its own handling let through ends the download: the later jobs are not printed.
    ui.ShowErrorBox(DisplayText("The print job process was cancelled.\r\nError Description: " +
                                std::string(error.what())));
  }
}

}  // namespace

void ProcessPrintJob(platform::UserInterface& ui, const std::string& url, jobs::DownloadState& state,
                     jobs::ClientPrintJobs& jobs, const ClientOptions& options) {
  std::string job_url = url;  // gains the key parameters when the job is to be encrypted
  JobBuffer job_buffer(kMaxJobResponseBytes);
  std::optional<std::vector<JobSlice>> slices;
  try {
    slices = Fetch(ui, job_url, state, options, job_buffer);
  } catch (const std::exception& error) {
    ui.ShowErrorBox(DownloadFailureText(job_url, error.what()));
    return;
  }
  if (slices) HandOver(ui, job_buffer.View(), *slices, jobs);
  job_buffer.Release();
}

std::string UnableToConnectReport(std::string_view url, int status, std::string_view attempt_log) {
  return DisplayText("Korvalen Error: Unable to connect to the URL " + std::string(url) + " (Status Code: " +
                     std::to_string(status) + ").\r\n\r\nStack Trace: " + std::string(attempt_log));
}

std::string DownloadFailureText(std::string_view url, std::string_view description) {
  return DisplayText("The URL '" + std::string(url) + "' is not valid. The print job process was cancelled." +
                     "\r\nError Description: " + std::string(description));
}

}  // namespace korvalen::net
