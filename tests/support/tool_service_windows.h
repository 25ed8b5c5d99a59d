#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace korvalen::test {

// A connection to the Linux side's tool service (tests/windows/tools/tool_service.py), which runs the tools and
// servers of the shared tests for a test program under Wine: Wine starts Windows programs only. The
// service's address and token come from the environment that wine-run.sh gives every test program.
// Each connection carries one request; a served program lives as long as its connection.
class ToolServiceConnection {
 public:
  ToolServiceConnection();
  ~ToolServiceConnection();
  ToolServiceConnection(const ToolServiceConnection&) = delete;
  ToolServiceConnection& operator=(const ToolServiceConnection&) = delete;

  // Sends the token, `verb` and `items`, and returns the service's answer: an exit code ("-1" with the
  // reason as the third item when the service refused or the tool did not finish), then the verb's items.
  std::vector<std::string> Ask(const std::string& verb, const std::vector<std::string>& items,
                               std::chrono::seconds timeout);

  // Tells the service that the program it serves on this connection may end, and waits until it has.
  void Finish();

 private:
  void SendAll(const std::string& bytes);
  std::string ReceiveExactly(std::size_t size);

  unsigned long long socket_;
};

}  // namespace korvalen::test
