#include "download_fixture.h"

#include <stdexcept>

#include "common/base64.h"
#include "net/print_job_download.h"

namespace korvalen::test {

void RecordingJobs::ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                                          size_t record_length) {
  handed.push_back({{start, content_length, record_length},
                    std::string(data.substr(start, content_length)),
                    std::string(data.substr(start + content_length, record_length))});
  if (handed.size() == fail_on_) throw std::runtime_error("the printer went away");
}

Download::Download() {
  env_.Set("XDG_CONFIG_HOME", config_.path());
}

std::vector<RecordingUi::Shown> Download::Run(const std::string& url) {
  const std::size_t before = ui_.shown().size();
  net::ProcessPrintJob(ui_.ui(), url, state_, jobs_, net::ClientOptions{std::chrono::seconds(20)});
  return {ui_.shown().begin() + static_cast<std::ptrdiff_t>(before), ui_.shown().end()};
}

nlohmann::json Download::Answer(const std::string& body, int status) {
  return {{"path", "/job"}, {"status", status}, {"body_base64", Base64Encode(body)}};
}

}  // namespace korvalen::test
