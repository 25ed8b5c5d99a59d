#pragma once

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/linux/linux_unique_fd.h"

namespace korvalen::test {

// A TCP listener on loopback: the network printer a test plays. It stops listening when the object ends; a
// Receive() still running must end first (its future is declared after the listener).
class TcpListener {
 public:
  // `port` 0: a free port. Another port is taken even while an earlier socket of it lingers.
  explicit TcpListener(int port = 0);
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int port() const { return port_; }

  // Accepts `count` connections one after the other on a thread of its own and returns what each carried,
  // read until its sender closed it. `timeout` guards against a sender that never comes or never closes:
  // the list then ends early.
  std::future<std::vector<std::string>> Receive(size_t count,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // The connections already waiting to be accepted, each read to its end: for a sender that has ended.
  std::vector<std::string> Waiting();
  // The next connection, taken as it is (for a test that holds it without reading).
  platform::UniqueFd Accept();

 private:
  platform::UniqueFd fd_;
  int port_ = 0;
};

// A loopback port on which nothing listens.
int ClosedPort();

}  // namespace korvalen::test
