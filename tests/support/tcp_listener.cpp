/*
 * Plays a network printer on loopback: the constructor binds and listens, and the reading methods
 * take connections off the socket's queue and read each to its end. Receive() and Waiting() share
 * AcceptBefore(), which limits the wait by a point in time, not a length. Receive() works on its
 * own thread with the listener's descriptor, so the listener has to outlive it.
 */
#include "support/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/read_to_end.h"

namespace korvalen::test {
namespace {

using Clock = std::chrono::steady_clock;

// The next connection, or none when nobody connects before `deadline`.
platform::UniqueFd AcceptBefore(int listener, Clock::time_point deadline) {
  for (;;) {
    // Worked out afresh on each pass, so a wait cut short by a signal goes on with the time left
    // and not with the whole of it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{listener, POLLIN, 0};
    // Held at 0 or more, as poll() takes a negative timeout for an endless wait. With the deadline
    // passed, it only looks whether a connection is there.
    const int events = ::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    if (events < 0 && errno == EINTR) continue;
    if (events <= 0) return platform::UniqueFd();
    return platform::UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  }
}

}  // namespace

TcpListener::TcpListener(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  int on = 1;
  ::setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  // With port 0 the system picks the port in bind(), and getsockname() then writes it into
  // `address`, from which port_ is read below.
  if (!fd_ || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd_.get(), 16) != 0 ||
      ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(errno));
  port_ = ntohs(address.sin_port);
}

std::future<std::vector<std::string>> TcpListener::Receive(size_t count, std::chrono::milliseconds timeout) {
  // The deadline is set at the call, not when the thread starts, and holds for the whole list:
  // with a count of 3 and a third sender that stays away, two entries come back when it passes.
  return std::async(std::launch::async, [this, count, deadline = Clock::now() + timeout] {
    std::vector<std::string> connections;
    while (connections.size() < count) {
      const platform::UniqueFd client = AcceptBefore(fd_.get(), deadline);
      if (!client) break;
      connections.push_back(ReadToEnd(client.get(), deadline));
    }
    return connections;
  });
}

std::vector<std::string> TcpListener::Waiting() {
  std::vector<std::string> connections;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // A deadline of now takes just what is already queued and stops at the first empty look; the 30
  // seconds limit the reading alone.
  while (const platform::UniqueFd client = AcceptBefore(fd_.get(), Clock::now()))
    connections.push_back(ReadToEnd(client.get(), deadline));
  return connections;
}

platform::UniqueFd TcpListener::Accept() {
  // Blocks until somebody connects; there is no deadline here.
  return platform::UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

int ClosedPort() {
  // The temporary listener gets a free port from the system and closes its socket once the number
  // has been read.
  return TcpListener().port();
}

}  // namespace korvalen::test
