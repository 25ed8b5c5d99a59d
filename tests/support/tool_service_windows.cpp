/*
 * Passes tool and server runs over a TCP connection to a service and turns its answers into
 * results or exceptions. Ask sends one request as a framed count followed by length-prefixed
 * items, then reads an answer in the same form; SendAll and ReceiveExactly hide partial transfers
 * from it. TryTool holds a connection for the length of one call. ServerProcess keeps its
 * connection in Running, takes the server's first line out of the answer at construction and hands
 * it over in ReadLine.
 */
#include "support/tool_service_windows.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "support/server_process.h"
#include "support/tool_run.h"

namespace korvalen::test {
namespace {

constexpr std::uint32_t kMaxItems = 256;
// Both limits are checked before an announced count or length is used, so a garbled answer cannot
// demand up to 4 GiB for one item; 256u << 20 is 256 MiB.
constexpr std::uint32_t kMaxItem = 256u << 20;

std::string Required(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(name) + " is not set: run the Windows tests through ctest");
  return value;
}

// Least significant byte first, whatever the machine's own order: 258 becomes the bytes 2, 1, 0,
// 0.
std::string Frame(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// The inverse of Frame; needs four bytes. The cast to unsigned char keeps a byte of 0x80 or more
// from being sign-extended over the higher bits.
std::uint32_t Unframe(const std::string& bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

// Winsock for the life of the test program.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    return true;
  }();
  (void)started;
}

// Reads the thread's last Winsock error, so it must be called before any other Winsock call can
// replace it.
std::runtime_error SocketError(const std::string& what) {
  return std::runtime_error("tool service: " + what + " failed (" + std::to_string(WSAGetLastError()) + ")");
}

}  // namespace

ToolServiceConnection::ToolServiceConnection() {
  StartWinsock();
  const std::string address = Required("KORVALEN_TEST_TOOL_SERVICE");
  const std::size_t colon = address.rfind(':');
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  // The part before the last colon must be a numeric IPv4 address: inet_pton does not resolve host
  // names.
  if (colon == std::string::npos || inet_pton(AF_INET, address.substr(0, colon).c_str(), &peer.sin_addr) != 1)
    throw std::runtime_error("tool service: not an address: " + address);
  peer.sin_port = htons(static_cast<u_short>(std::stoi(address.substr(colon + 1))));
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw SocketError("socket");
  socket_ = s;
  if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // The error is built before closesocket can change the last error code. The socket is closed
    // by hand because the destructor does not run when a constructor throws.
    const auto error = SocketError("connect to " + address);
    closesocket(s);
    throw error;
  }
}

ToolServiceConnection::~ToolServiceConnection() {
  closesocket(static_cast<SOCKET>(socket_));
}

void ToolServiceConnection::SendAll(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take fewer bytes than offered, hence the loop; pieces of at most 1 MiB keep the
    // length within int.
    const int n = send(static_cast<SOCKET>(socket_), bytes.data() + sent,
                       static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 20)), 0);
    if (n <= 0) throw SocketError("send");
    sent += static_cast<std::size_t>(n);
  }
}

std::string ToolServiceConnection::ReceiveExactly(std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const int n = recv(static_cast<SOCKET>(socket_), bytes.data() + got,
                       static_cast<int>(std::min<std::size_t>(size - got, 1 << 20)), 0);
    if (n == 0) throw std::runtime_error("tool service: the answer ended early");
    if (n < 0) throw SocketError("recv");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::vector<std::string> ToolServiceConnection::Ask(const std::string& verb,
                                                    const std::vector<std::string>& items,
                                                    std::chrono::seconds timeout) {
  // Winsock takes this timeout as a DWORD of milliseconds, 150 s being 150000, and applies it to
  // each recv, not to the answer as a whole.
  const DWORD milliseconds = static_cast<DWORD>(std::chrono::milliseconds(timeout).count());
  setsockopt(static_cast<SOCKET>(socket_), SOL_SOCKET, SO_RCVTIMEO,
             reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
  // Two more than the caller's items, for the token and the verb: a "run" with the input and two
  // words of command announces 5.
  std::string request = Frame(static_cast<std::uint32_t>(items.size() + 2));
  const std::string token = Required("KORVALEN_TEST_TOOL_TOKEN");
  for (const std::string* item : {&token, &verb})
    request += Frame(static_cast<std::uint32_t>(item->size())) + *item;
  for (const std::string& item : items) request += Frame(static_cast<std::uint32_t>(item.size())) + item;
  SendAll(request);

  const std::uint32_t count = Unframe(ReceiveExactly(4));
  if (count > kMaxItems) throw std::runtime_error("tool service: an answer of too many items");
  std::vector<std::string> answer;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t size = Unframe(ReceiveExactly(4));
    if (size > kMaxItem) throw std::runtime_error("tool service: an item of the answer is too long");
    answer.push_back(ReceiveExactly(size));
  }
  // Callers index the items 0 to 2 without a check of their own.
  if (answer.size() != 3) throw std::runtime_error("tool service: an answer of another form");
  return answer;
}

// Closing the sending half is the signal to the service; the loop then discards input until the
// service closes, or until an error or the receive timeout set by Ask ends it.
void ToolServiceConnection::Finish() {
  shutdown(static_cast<SOCKET>(socket_), SD_SEND);
  char ignored[256];
  while (recv(static_cast<SOCKET>(socket_), ignored, sizeof ignored, 0) > 0) {
  }
}

ToolResult TryTool(const std::vector<std::string>& argv, const ToolEnvironment& env) {
  if (!env.empty())
    throw std::logic_error("the tool service runs " + argv[0] + " in its own environment only");
  ToolServiceConnection service;
  std::vector<std::string> items = {""};  // nothing on standard input
  items.insert(items.end(), argv.begin(), argv.end());
  std::vector<std::string> answer = service.Ask("run", items, std::chrono::seconds(150));
  const int exit_code = std::stoi(answer[0]);  // below 0: refused, killed or timed out on the Linux side
  if (exit_code < 0) throw std::runtime_error(argv[0] + " did not finish: " + answer[2]);
  return {exit_code, std::move(answer[1]), std::move(answer[2])};
}

struct ServerProcess::Running {
  ToolServiceConnection service;
  std::string first_line;
  bool line_read = false;

  // Runs before the members are destroyed, so the socket is still open. It also runs when the
  // ServerProcess constructor throws, as running_ is complete by then.
  ~Running() { service.Finish(); }
};

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>&,
                             const std::filesystem::path& stderr_file)
    : running_(std::make_unique<Running>()) {
  std::vector<std::string> items = {stderr_file.string()};
  items.insert(items.end(), argv.begin(), argv.end());
  std::vector<std::string> answer = running_->service.Ask("serve", items, std::chrono::seconds(30));
  if (answer[0] != "0")
    throw std::runtime_error("tool service refused to start " + argv[0] + ": " + answer[2]);
  running_->first_line = std::move(answer[1]);
}

// Defaulted here because unique_ptr needs the complete Running to delete it.
ServerProcess::~ServerProcess() = default;

std::string ServerProcess::ReadLine(std::chrono::milliseconds) {
  if (running_->line_read) throw std::runtime_error("the tool service hands over a server's first line only");
  running_->line_read = true;
  return running_->first_line;
}

}  // namespace korvalen::test
