// A device or printer that takes the connection but stops reading: the write gives up after the stall limit
// (made short here) instead of hanging the program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <memory>

#include "platform/linux/linux_unique_fd.h"
#include "rawout/linux/linux_device_write.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using platform::UniqueFd;

struct StalledEnd {
  UniqueFd writer;
  UniqueFd held;  // the end that never reads, kept open
  std::unique_ptr<test::TcpListener> listener{};
};

// A TCP connection on loopback whose accepting side never reads.
StalledEnd StalledSocket() {
  StalledEnd end;
  end.listener = std::make_unique<test::TcpListener>();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(end.listener->port()));
  end.writer = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Completes in the backlog.
  ::connect(end.writer.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  end.held = end.listener->Accept();
  return end;
}

// A FIFO whose reader is open but never reads.
StalledEnd StalledFifo(const test::TempDir& dir) {
  StalledEnd end;
  const auto path = dir / "stalled";
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
  end.held = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  end.writer = UniqueFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  return end;
}

TEST(WriteAll, GivesUpOnAReaderThatNeverReads) {
  test::TempDir dir;
  const std::string data(64 << 20, 'x');  // far more than any socket or pipe buffer holds
  const struct {
    const char* name;
    StalledEnd end;
    int send_flags;
  } cases[] = {{"TCP printer", StalledSocket(), MSG_NOSIGNAL}, {"FIFO", StalledFifo(dir), -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.end.writer && c.end.held);
    const SystemError error =
        WriteAll(c.end.writer.get(), data, c.send_flags, std::chrono::milliseconds(300));
    EXPECT_EQ(error.code, ETIMEDOUT);
    ASSERT_TRUE(error.stalled_after);
    EXPECT_GT(*error.stalled_after, 0u) << "the buffers took the first bytes";
    EXPECT_LT(*error.stalled_after, data.size());
  }
}

TEST(WriteAll, AReaderThatGoesAwayEndsTheCopyWithItsError) {
  StalledEnd end = StalledSocket();
  end.held.Reset(-1);
  const std::string data(64 << 20, 'x');
  const SystemError error = WriteAll(end.writer.get(), data, MSG_NOSIGNAL, std::chrono::milliseconds(2000));
  EXPECT_TRUE(error.code == ECONNRESET || error.code == EPIPE) << error.code;
  EXPECT_FALSE(error.stalled_after) << "a printer that went away did not stall";
}

}  // namespace
}  // namespace korvalen::rawout
