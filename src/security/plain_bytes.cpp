#include "security/plain_bytes.h"

#include <sys/mman.h>

#include <cstdlib>

#include "security/crypto_provider.h"

namespace korvalen::security {
namespace {

constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

}  // namespace

void* AllocatePlainMemory(std::size_t bytes) {
  if (bytes < kMappedFrom) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Both are advice: a kernel without huge pages or without the flag still serves the memory.
  ::madvise(memory, bytes, MADV_HUGEPAGE);
  ::madvise(memory, bytes, MADV_DONTDUMP);
  return memory;
}

void ReleasePlainMemory(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kMappedFrom) {
    WipeBytes(memory, bytes);
    std::free(memory);
    return;
  }
  // The kernel clears these pages before it hands them to anyone else.
  ::munmap(memory, bytes);
}

}  // namespace korvalen::security
