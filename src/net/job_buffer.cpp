/*
 * Collects a response body in mapped pages that grow on demand up to a byte limit. Append checks
 * the limit, has Reserve make room, then copies; a failure leaves its reason for RefusalReason.
 */
#include "net/job_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/page_memory.h"

namespace korvalen::net {
namespace {

constexpr std::size_t kFirstCapacity = std::size_t{1} << 20;

}  // namespace

JobBuffer::~JobBuffer() {
  Release();
}

void JobBuffer::Release() {
  // A buffer that never grew passes nullptr and 0 here.
  platform::UnmapPages(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// With a limit of 3 MiB the capacity goes 1, 2, then 3 MiB, as the limit cuts the doubling to 4.
bool JobBuffer::Reserve(std::size_t needed) {
  if (needed <= capacity_) return true;
  // Doubling keeps the number of remappings small; untouched pages of the reserve cost no memory.
  const std::size_t capacity =
      std::max(needed, std::min(max_bytes_, std::max(kFirstCapacity, capacity_ * 2)));
  std::error_code error;
  void* mapped = data_ == nullptr ? platform::MapPages(capacity, error)
                                  : platform::GrowPages(data_, capacity_, capacity, error);
  if (mapped == nullptr) {
    refusal_ = "No memory for a response of " + std::to_string(needed) + " bytes: " + error.message();
    return false;
  }
  data_ = static_cast<char*>(mapped);
  capacity_ = capacity;
  platform::PreferLargePages(data_, capacity_);
  return true;
}

bool JobBuffer::Append(std::string_view chunk) {
  // Subtracting cannot wrap because size_ never exceeds max_bytes_, whereas size_ + chunk.size()
  // could.
  if (chunk.size() > max_bytes_ - size_) {
    refusal_ = "The response is larger than " + std::to_string(max_bytes_) + " bytes";
    return false;
  }
  if (chunk.empty()) return true;
  if (!Reserve(size_ + chunk.size())) return false;
  std::memcpy(data_ + size_, chunk.data(), chunk.size());
  size_ += chunk.size();
  return true;
}

std::string JobBuffer::RefusalReason() const {
  return refusal_;
}

}  // namespace korvalen::net
