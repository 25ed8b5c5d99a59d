/*
 * Downloads a print job and returns the outcome as a value: either the checked jobs with their
 * body and keys, or a text for the user. DownloadPrintJob owns the working URL and turns what
 * Fetch throws into a failure. Fetch prepares the client, extends the URL if it asks for
 * encryption, sends the request through the fallback attempts, and then checks connection, cookie,
 * status and container in that order. The body buffer belongs to the result, so the slices and the
 * bytes they point into leave together.
 */
#include "net/job_download.h"

#include <exception>
#include <optional>
#include <span>

#include "net/display_text.h"
#include "net/encryption_request.h"
#include "net/job_response.h"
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

DownloadFailure Refused(const std::string& url, int status, const ServerClient& client, std::string_view body,
                        std::string_view reason) {
  const RefusedResponse response{client.Headers().Cookies(), client.Headers().Lines(), body};
  std::string report = RefusedResponseReport(url, status, response);
  if (!reason.empty()) report.append("\r\n\r\n").append(reason);
  return {DownloadFailure::Form::kErrorReport, std::move(report)};
}

// The steps up to the checked container; `job_url` gains the key parameters when the job is to be
// encrypted. Throws for failures outside the attempts.
std::variant<DownloadedJobs, DownloadFailure> Fetch(std::string& job_url, const ClientOptions& options) {
  // The buffer lives on the heap, so moving the result out leaves its bytes in place. Declared
  // ahead of the client, it also outlives the client that is given a reference to it.
  DownloadedJobs downloaded{std::make_unique<JobBuffer>(kMaxJobResponseBytes), {}, {}};
  JobBuffer& job_buffer = *downloaded.body;
  security::DownloadState& state = downloaded.keys;
  const std::unique_ptr<ServerClient> client = PrepareServerClient(job_url, job_buffer, options);
  const ProxyChoice proxy = options.Proxy();
  client->UseProxy(proxy.proxy);

  const EncryptionRequest encryption = ReadEncryptionRequest(job_url);
  state.EncryptJob = encryption.encrypt_job;
  state.EncryptPasswords = encryption.encrypt_passwords;
  if (state.EncryptJob || state.EncryptPasswords) {
    state.ClientKey.emplace(security::CreateClientKey(security::kClientKeyBits));
    // The key must exist before its parameters can be built. Appending to the caller's string
    // makes the request and the later error texts use the same extended URL.
    job_url += KeyParameters(*state.ClientKey, security::SigningKeyFile());
  }

  // Each attempt starts the body afresh: bytes of an attempt cut short must not end up in front of the job.
  const FallbackResult result = RequestWithFallback(*client, Request::Get([&job_url, &job_buffer] {
    job_buffer.Clear();
    return job_url;
  }));
  // The fallback leaves -1 when no attempt got an answer; an HTTP error such as 404 goes on to the
  // checks below.
  if (result.status == -1)
    return DownloadFailure{
        DownloadFailure::Form::kErrorReport,
        UnableToConnectReport(job_url, result.status, WithSettingsProblem(result.attempt_log, proxy))};
  // The cookie decides before the status does: an encrypted job without its key material is refused as such.
  if (state.EncryptJob) {
    // An empty cookie counts as missing. A request that encrypts only passwords skips this check.
    const std::optional<std::string> metadata = CookieValue(client->Headers().Cookies(), kEncMetadataCookie);
    if (!metadata || metadata->empty())
      return DownloadFailure{DownloadFailure::Form::kErrorBox, std::string(kEncMetadataMissingText)};
    state.EncMetadata = *metadata;
  }

  const std::string_view body = job_buffer.View();
  // A 200 answer holding an HTML page is refused here just like a 404, with no reason added.
  if (!Accepted(result.status, body)) return Refused(job_url, result.status, *client, body, {});
  try {
    downloaded.jobs = ParseJobContainer(Bytes(body));
  } catch (const InvalidContainer& damaged) {
    // The signature was right but a length or offset was not, so the report also carries the
    // parser's message.
    return Refused(job_url, result.status, *client, body, damaged.what());
  }
  return downloaded;
}

}  // namespace

std::variant<DownloadedJobs, DownloadFailure> DownloadPrintJob(const std::string& url,
                                                               const ClientOptions& options) {
  // Declared outside the try so that the handler can name the URL, including key parameters added
  // before the failure.
  std::string job_url = url;
  try {
    return Fetch(job_url, options);
  } catch (const std::exception& error) {
    return DownloadFailure{DownloadFailure::Form::kErrorBox, DownloadFailureText(job_url, error.what())};
  }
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
