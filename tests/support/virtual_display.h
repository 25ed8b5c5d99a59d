#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace korvalen::test {

// A private X server (Xvfb) for one test, driven with xdotool; ended when the object ends.
class VirtualDisplay {
 public:
  // Returns once the server takes connections; throws when it does not.
  VirtualDisplay();
  // Ends the server with SIGTERM and waits for it, so that it removes its lock file and socket.
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Runs a program (xdotool, import...) on this display.
  ProcessResult Run(const std::vector<std::string>& argv,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // BaseEnvironment() with DISPLAY set to this display.
  std::map<std::string, std::string> Environment() const;

  // Waits for a shown window with exactly this title; returns its id, or "" when none comes within 20 s.
  std::string WaitForWindow(const std::string& title) const;
  // Focuses the window and presses the keys (xdotool key names) one after the other.
  bool Keys(const std::string& window, const std::vector<std::string>& keys) const;
  // Clicks the window with a real pointer event at a point measured from its bottom right corner, where a
  // window's buttons sit; false when the window cannot be measured or the click fails.
  bool ClickFromBottomRight(const std::string& window, int from_right, int from_bottom) const;

 private:
  bool Ready() const;

  std::string name_;
  std::unique_ptr<BackgroundProcess> server_;
};

}  // namespace korvalen::test
