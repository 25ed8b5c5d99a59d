#include "download_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "common/base64.h"
#include "net/print_job_download.h"

namespace korvalen::test {

std::string Int32(std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
  return out;
}

std::string SingleJob(const std::string& content, const std::string& record, const std::string& after) {
  return std::string("cpj\x02", 4) + Int32(static_cast<std::int64_t>(content.size())) +
         Int32(static_cast<std::int64_t>(content.size() + record.size())) + content + record + after;
}

std::string JobGroup(const std::vector<std::pair<std::string, std::string>>& jobs, const std::string& after) {
  std::string index;
  std::string data;
  for (const auto& [content, record] : jobs) {
    data += Int32(static_cast<std::int64_t>(content.size())) + content + record;
    index += Int32(static_cast<std::int64_t>(data.size()));
  }
  return std::string("cpjg\x02", 5) + Int32(static_cast<std::int64_t>(jobs.size())) + index + data + after;
}

void RecordingJobs::ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                                          size_t record_length) {
  handed.push_back({{start, content_length, record_length},
                    std::string(data.substr(start, content_length)),
                    std::string(data.substr(start + content_length, record_length))});
  if (handed.size() == fail_on_) throw std::runtime_error("the printer went away");
}

void Download::SetUp() {
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) {
    had_config_home_ = true;
    saved_config_home_ = home;
  }
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
}

void Download::TearDown() {
  if (had_config_home_)
    setenv("XDG_CONFIG_HOME", saved_config_home_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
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
