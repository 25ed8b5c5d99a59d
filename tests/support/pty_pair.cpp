/*
 * Opens a pseudo-terminal, links its terminal end under the test's path and gathers on a
 * background task whatever is written there. A round of collecting ends when nobody holds the
 * terminal end open. Asking for the bytes therefore closes the object's own terminal end first,
 * then opens it again and starts the next round.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/read_to_end.h"

namespace korvalen::test {

PtyPair::PtyPair(std::filesystem::path link) : link_(std::move(link)) {
  int controller = -1;
  int terminal = -1;
  char name[256] = {};
  if (::openpty(&controller, &terminal, name, nullptr, nullptr) != 0)
    throw std::runtime_error(std::string("no pty pair: ") + std::strerror(errno));
  controller_.Reset(controller);
  keeper_.Reset(terminal);
  termios line{};
  if (::tcgetattr(terminal, &line) != 0) throw std::runtime_error("no line settings on the new pty");
  cfmakeraw(&line);
  ::tcsetattr(terminal, TCSANOW, &line);
  ::fcntl(controller, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
  ::fcntl(controller, F_SETFL, O_NONBLOCK);
  terminal_ = name;
  std::filesystem::create_symlink(terminal_, link_);
  Collect();
}

PtyPair::~PtyPair() {
  stop_ = true;
  if (collected_.valid()) collected_.wait();
}

void PtyPair::Collect() {
  // A Received() that timed out has left this set, and the new round would end at once.
  stop_ = false;
  collected_ = std::async(std::launch::async, [this] {
    return ReadToEnd(controller_.get(), std::chrono::steady_clock::time_point::max(), &stop_);
  });
}

std::string PtyPair::Received(std::chrono::milliseconds timeout) {
  keeper_.Reset();
  if (collected_.wait_for(timeout) != std::future_status::ready) stop_ = true;
  // get() leaves the future invalid until Collect() refills it. If the reopening below throws, it
  // stays so, hence the valid() check in the destructor.
  std::string bytes = collected_.get();
  keeper_.Reset(::open(link_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!keeper_) throw std::runtime_error("cannot open " + link_.string() + " again: " + std::strerror(errno));
  Collect();
  return bytes;
}

}  // namespace korvalen::test
