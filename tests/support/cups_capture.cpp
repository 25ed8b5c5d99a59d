/*
 * Finds the job files that test devices leave in a capture folder and loads those that are new
 * since the object was made. The constructors put the files already there into seen_; NewFiles
 * lists the rest in id order, and WaitForNew and NewOnceDrained both load from that list.
 * WaitForNew adds what it returns to seen_, whereas NewOnceDrained marks nothing, so a later call
 * gives the same jobs again.
 */
#include "support/cups_capture.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "support/cups_jobs.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace korvalen::test {
namespace {

// "job-12.out" -> 12; -1 for names that are not <prefix>-<number>.out.
int IdOf(const std::filesystem::path& file) {
  if (file.extension() != ".out") return -1;
  std::string stem = file.stem().string();
  // The last dash counts, so the prefix may hold dashes itself: "office-600-7.out" gives 7.
  size_t dash = stem.rfind('-');
  if (dash == std::string::npos || dash + 1 == stem.size()) return -1;
  std::string digits = stem.substr(dash + 1);
  // With at most nine digits the largest number, 999999999, still fits an int, so std::stoi cannot
  // overflow.
  if (digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  return std::stoi(digits);
}

std::string ReadIfThere(const std::filesystem::path& file) {
  return std::filesystem::exists(file) ? ReadFile(file) : std::string();
}

CapturedJob Load(const std::filesystem::path& file) {
  CapturedJob job;
  job.id = IdOf(file);
  job.file = file;
  job.data = ReadFile(file);
  std::filesystem::path base = file;
  // replace_extension changes base in place: job-12.out becomes job-12.options here and
  // job-12.json below.
  job.options = ReadIfThere(base.replace_extension(".options"));
  std::string info = ReadIfThere(base.replace_extension(".json"));
  if (!info.empty()) job.info = nlohmann::json::parse(info);
  return job;
}

std::string LastLines(const std::filesystem::path& file, size_t count) {
  std::string text;
  // The log only adds detail to another error, so one that cannot be read gives no text instead of
  // hiding that error.
  try {
    text = ReadFile(file);
  } catch (const std::exception&) {
    return {};
  }
  size_t start = text.size();
  // Walks back over count + 1 newlines, as the last line ends in one itself: with count 1,
  // "a\nb\n" gives "\nb\n". A shorter text is returned whole.
  for (size_t lines = 0; start > 0 && lines <= count;)
    if (text[--start] == '\n') ++lines;
  return text.substr(start);
}

}  // namespace

bool CapturedJob::HasOption(std::string_view option) const {
  std::istringstream words(options);
  for (std::string word; words >> word;)
    if (word == option) return true;
  return false;
}

CaptureFolder::CaptureFolder(std::filesystem::path folder, std::filesystem::path log_for_errors)
    : folder_(std::move(folder)), log_for_errors_(std::move(log_for_errors)) {
  for (const auto& file : NewFiles()) seen_.insert(file);
}

CaptureFolder::CaptureFolder(const TestEnv& env, std::string_view queue)
    : env_(env), folder_(env.Queue(queue).capture), log_for_errors_(env.CupsErrorLog()) {
  WaitForQueuesToDrain(env);
  for (const auto& file : NewFiles()) seen_.insert(file);
}

std::vector<std::filesystem::path> CaptureFolder::NewFiles() const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, a folder that does not exist gives no files instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    // Devices rename a job to .out only when it is complete, so every .out can be read whole.
    if (IdOf(entry.path()) >= 0 && !seen_.count(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return IdOf(a) < IdOf(b); });
  return files;
}

std::vector<CapturedJob> CaptureFolder::NewOnceDrained() const {
  WaitForQueuesToDrain(env_ ? *env_ : TestEnv::Load());
  std::vector<CapturedJob> jobs;
  for (const auto& file : NewFiles()) jobs.push_back(Load(file));
  return jobs;
}

std::vector<CapturedJob> CaptureFolder::WaitForNew(size_t count, std::chrono::milliseconds timeout) {
  std::vector<std::filesystem::path> files;
  // files keeps the listing of the last poll, which both the timeout message and the loading below
  // use.
  WaitUntil([&] { return (files = NewFiles()).size() >= count; }, timeout,
            std::to_string(count) + " new job(s) in " + folder_.string(),
            [&] {
              std::string message = "got " + std::to_string(files.size());
              for (const auto& file : files) message += "\n  " + file.filename().string();
              if (!log_for_errors_.empty())
                message +=
                    "\n--- end of " + log_for_errors_.string() + " ---\n" + LastLines(log_for_errors_, 20);
              return message;
            });
  // Surplus jobs are cut off without being marked as seen, so the next call can still return them.
  files.resize(count);
  std::vector<CapturedJob> jobs;
  for (const auto& file : files) {
    jobs.push_back(Load(file));
    seen_.insert(file);
  }
  return jobs;
}

}  // namespace korvalen::test
