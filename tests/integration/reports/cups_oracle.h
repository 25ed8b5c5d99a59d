#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace korvalen::test {

// A queue added for one test on the shared cupsd and deleted when the test ends. Its device is /dev/null.
class ExtraQueue {
 public:
  // `model` is "raw" or the path of a PPD; `extra` goes to lpadmin as it is.
  ExtraQueue(std::string name, const std::string& model, const std::vector<std::string>& extra,
             std::map<std::string, std::string> env);
  ~ExtraQueue();
  ExtraQueue(const ExtraQueue&) = delete;
  ExtraQueue& operator=(const ExtraQueue&) = delete;

  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::map<std::string, std::string> env_;
  std::string error_;  // empty when lpadmin made the queue
};

// The printer names in the order the program must list them: the default first, then CUPS's own order.
std::vector<std::string> ExpectedPrinterOrder(const std::map<std::string, std::string>& env);

// What a queue's PPD on the server states; a queue without one (raw, or a PPD gone) states nothing.
struct PpdFacts {
  bool has_ppd = false;
  int dpi = 300;                   // what the printer layer assumes for a queue that states no resolution
  std::vector<std::string> trays;  // the human texts of the choices, in the PPD's order
  std::vector<std::string> papers;
  bool duplex = false;
};
PpdFacts QueuePpdFacts(const TestEnv& test_env, const std::string& name);

// What CUPS's own tools (lpstat, lpoptions) and the queue's PPD on the server say about one printer, as the
// printers report must describe it.
nlohmann::ordered_json ExpectedDescription(const TestEnv& test_env, const std::string& name,
                                           const std::map<std::string, std::string>& env);

}  // namespace korvalen::test
