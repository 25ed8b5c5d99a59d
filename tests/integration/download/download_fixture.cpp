/*
 * Drives the print job command for the tests: each run passes the fixture's state and recorders to
 * the command and returns only the messages shown since the run began.
 */
#include "download_fixture.h"

#include <stdexcept>

#include "common/base64.h"
#include "support/private_settings.h"

namespace korvalen::test {

void RecordingJobs::Print(std::string_view data, const net::JobSlice& job) {
  handed.push_back({job, std::string(data.substr(job.start, job.content_length)),
                    std::string(data.substr(job.start + job.content_length, job.record_length))});
  // The job is recorded before the throw, so the failing call counts too: with fail_on_ 2, two
  // entries remain. Clearing `handed` restarts the count.
  if (handed.size() == fail_on_) throw std::runtime_error("the printer went away");
}

Download::Download() {
  UsePrivateSettings(env_, config_);
}

std::vector<RecordingUi::Shown> Download::Run(const std::string& url) {
  const std::size_t before = ui_.shown().size();
  commands::ProcessPrintJob(ui_.ui(), url, state_, jobs_.Printer(), ShortTimeout());
  return {ui_.shown().begin() + static_cast<std::ptrdiff_t>(before), ui_.shown().end()};
}

net::ClientOptions Download::ShortTimeout() {
  net::ClientOptions options = commands::ProgramClientOptions();
  options.socket_timeout = std::chrono::seconds(20);
  return options;
}

nlohmann::json Download::Answer(const std::string& body, int status) {
  return {{"path", "/job"}, {"status", status}, {"body_base64", Base64Encode(body)}};
}

}  // namespace korvalen::test
