/*
 * Implements the pipe with Win32 handles, kept as NativeHandle integers where 0 stands for a
 * closed end. Read() polls with PeekNamedPipe, because a plain ReadFile would block with no way to
 * give up. As long as our own writing end is open, the pipe does not report that its writers have
 * gone.
 */
#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "support/native_pipe.h"

namespace korvalen::test {
namespace {

HANDLE AsHandle(platform::NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Takes the handle by reference to set it to 0, so closing an end twice, as the destructor may,
// does nothing the second time.
void Close(platform::NativeHandle& handle) {
  if (handle != 0) ::CloseHandle(AsHandle(handle));
  handle = 0;
}

}  // namespace

NativePipe::NativePipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // Without security attributes neither handle can be inherited as it stands; the size 0 asks for
  // the system's default buffer.
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) throw std::runtime_error("CreatePipe");
  read_ = reinterpret_cast<platform::NativeHandle>(read_end);
  write_ = reinterpret_cast<platform::NativeHandle>(write_end);
}

NativePipe::~NativePipe() {
  CloseRead();
  CloseWrite();
}

void NativePipe::CloseRead() {
  Close(read_);
}

void NativePipe::CloseWrite() {
  Close(write_);
}

void NativePipe::Write(std::string_view bytes) const {
  DWORD written = 0;
  if (!::WriteFile(AsHandle(write_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    throw std::runtime_error("WriteFile");
}

// An anonymous pipe cannot be waited on; it is peeked until it has data or every writer has gone.
std::optional<std::string> NativePipe::Read(bool until_line) const {
  // One deadline for the whole call, though it is looked at only when the pipe is empty: data
  // already there is still read after it has passed.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text;
  while (!until_line || text.find('\n') == std::string::npos) {
    DWORD available = 0;
    // The peek fails once the pipe is empty and its last writer is gone. That is the normal end,
    // and the text collected so far is returned.
    if (!::PeekNamedPipe(AsHandle(read_), nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      ::Sleep(10);
      continue;
    }
    char buffer[256];
    DWORD got = 0;
    // In line mode one byte at a time, so that nothing after the line end is lost to a later Read.
    if (!::ReadFile(AsHandle(read_), buffer, until_line ? 1 : sizeof buffer, &got, nullptr)) break;
    text.append(buffer, got);
  }
  return text;
}

}  // namespace korvalen::test
