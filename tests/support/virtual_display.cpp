#include "support/virtual_display.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/wait_until.h"

namespace korvalen::test {
namespace {

// Whether display `number` is held by a live X server. A lock file whose process is gone is stale (a server
// that was killed cannot remove it): the next server takes the number over.
bool DisplayInUse(int number) {
  const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
  std::ifstream file(lock);
  if (!file) return std::filesystem::exists(lock);
  long pid = 0;
  if (!(file >> pid) || pid <= 0) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  for (int number = 60 + getpid() % 30; number < 120; ++number) {
    if (DisplayInUse(number)) continue;
    name_ = ":" + std::to_string(number);
    break;
  }
  if (name_.empty()) throw std::runtime_error("No free X display number between :60 and :119");
  server_ = std::make_unique<BackgroundProcess>(
      // -noreset: a server resets when its last client leaves, and refuses the next connection meanwhile; a
      // test's short xdotool runs and the program take turns being that client.
      std::vector<std::string>{"Xvfb", name_, "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
      BaseEnvironment());
  WaitUntil([this] { return Ready(); }, std::chrono::seconds(10),
            "Xvfb to take connections on display " + name_);
}

VirtualDisplay::~VirtualDisplay() {
  if (!server_) return;
  ::kill(server_->pid(), SIGTERM);
  server_->Wait(std::chrono::seconds(10));
}

bool VirtualDisplay::Ready() const {
  return Run({"xdotool", "getdisplaygeometry"}).exit_code == 0;
}

ProcessResult VirtualDisplay::Run(const std::vector<std::string>& argv,
                                  std::chrono::milliseconds timeout) const {
  ProcessOptions options;
  options.env = Environment();
  options.timeout = timeout;
  return RunProcess(argv, options);
}

std::map<std::string, std::string> VirtualDisplay::Environment() const {
  auto env = BaseEnvironment();
  env["DISPLAY"] = name_;
  return env;
}

std::string VirtualDisplay::WaitForWindow(const std::string& title) const {
  // Only a mapped window: a window is named before it is shown, and cannot take the focus or be captured
  // until it is.
  ProcessResult found = Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
  return found.exit_code == 0 ? FirstLine(found.out) : std::string();
}

bool VirtualDisplay::Keys(const std::string& window, const std::vector<std::string>& keys) const {
  if (Run({"xdotool", "windowfocus", "--sync", window}).exit_code != 0) return false;
  for (const std::string& key : keys)
    // Not "--window": that sends synthetic events, which GTK ignores; the focused window gets real ones.
    if (Run({"xdotool", "key", key}).exit_code != 0) return false;
  return true;
}

bool VirtualDisplay::ClickFromBottomRight(const std::string& window, int from_right, int from_bottom) const {
  const ProcessResult geometry = Run({"xdotool", "getwindowgeometry", "--shell", window});
  int width = 0, height = 0;
  std::istringstream lines(geometry.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
  }
  if (width <= from_right || height <= from_bottom) return false;
  return Run({"xdotool", "mousemove", "--window", window, std::to_string(width - from_right),
              std::to_string(height - from_bottom), "click", "1"})
             .exit_code == 0;
}

}  // namespace korvalen::test
