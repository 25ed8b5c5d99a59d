#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/body_sink.h"

namespace korvalen::net {

// The body of a print-job response, received straight into the memory the jobs are later read from. It
// grows by remapping its pages rather than by copying them, so a large job costs its own size in memory
// and no more, and every received byte is copied once.
class JobBuffer final : public BodySink {
 public:
  explicit JobBuffer(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  ~JobBuffer() override;
  JobBuffer(const JobBuffer&) = delete;
  JobBuffer& operator=(const JobBuffer&) = delete;

  bool Append(std::string_view chunk) override;
  std::string RefusalReason() const override;
  std::string Text() const override { return std::string(View()); }

  std::string_view View() const { return {data_, size_}; }
  // Drops what was received and keeps the memory, for a new attempt of the same request.
  void Clear() { size_ = 0; }
  // Gives the memory back; the buffer is empty afterwards.
  void Release();

 private:
  bool Reserve(std::size_t needed);

  std::size_t max_bytes_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::string refusal_;
};

}  // namespace korvalen::net
