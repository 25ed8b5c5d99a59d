#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace korvalen::test {

// An anonymous pipe whose ends a child process is given as its standard streams, in the system's own form.
class NativePipe {
 public:
  NativePipe();
  ~NativePipe();
  NativePipe(const NativePipe&) = delete;
  NativePipe& operator=(const NativePipe&) = delete;

  platform::NativeHandle ReadEnd() const { return read_; }
  platform::NativeHandle WriteEnd() const { return write_; }
  // Our copy of an end goes once the child holds its own, so that the other end sees when the child's goes.
  void CloseRead();
  void CloseWrite();
  void Write(std::string_view bytes) const;

  // What is written up to the end of the first line (`until_line`) or until every writer has gone; nothing
  // when that has not come after a minute (a process that should have been ended keeps its end open).
  std::optional<std::string> Read(bool until_line = false) const;

 private:
  platform::NativeHandle read_;
  platform::NativeHandle write_;
};

}  // namespace korvalen::test
