#include "net/job_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvalen::net {
namespace {

constexpr std::size_t kFirstCapacity = std::size_t{1} << 20;

}  // namespace

JobBuffer::~JobBuffer() {
  Release();
}

void JobBuffer::Release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

bool JobBuffer::Reserve(std::size_t needed) {
  if (needed <= capacity_) return true;
  // Doubling keeps the number of remappings small; untouched pages of the reserve cost no memory.
  const std::size_t capacity =
      std::max(needed, std::min(max_bytes_, std::max(kFirstCapacity, capacity_ * 2)));
  void* mapped = data_ == nullptr
                     ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (mapped == MAP_FAILED) {
    refusal_ = "No memory for a response of " + std::to_string(needed) + " bytes: " + std::strerror(errno);
    return false;
  }
  data_ = static_cast<char*>(mapped);
  capacity_ = capacity;
  // Large pages cut the page faults of filling a big job by a factor of 512; only advice, so a system
  // without them is not an error.
  ::madvise(data_, capacity_, MADV_HUGEPAGE);
  return true;
}

bool JobBuffer::Append(std::string_view chunk) {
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
