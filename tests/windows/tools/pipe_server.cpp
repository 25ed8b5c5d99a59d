// Stands in for another program that reads a named pipe, for the tests of raw output to a port path: it makes
// the pipe, prints "ready", then prints one line for each client in turn with the bytes that client sent, in
// hexadecimal, until a client sends "stop".
//
//   korvalen-pipe-server <pipe path>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// An instance listens from the moment it is made.
HANDLE ListeningInstance(const wchar_t* path) {
  return ::CreateNamedPipeW(path, PIPE_ACCESS_INBOUND,
                            PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                            65536, 65536, 0, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);
  HANDLE pipe = ListeningInstance(argv[1]);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (;;) {
    if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    // The next client finds an instance listening while this one is read, and is read after it.
    const HANDLE next = ListeningInstance(argv[1]);
    if (next == INVALID_HANDLE_VALUE) return 1;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(pipe);
    pipe = next;
    if (bytes == "stop") break;
    for (const unsigned char byte : bytes) std::printf("%02x", byte);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  ::CloseHandle(pipe);
  return 0;
}
