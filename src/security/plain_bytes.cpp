/*
 * Gives out and takes back the memory behind PlainBytes, from the heap or as mapped pages. The
 * size alone tells the two kinds apart, so a block must be released with the size it was allocated
 * with.
 */
#include "security/plain_bytes.h"

#include <cstdlib>
#include <new>

#include "platform/page_memory.h"
#include "security/crypto_provider.h"

namespace korvalen::security {
namespace {

// 1048575 bytes still come from the heap, 1048576 are mapped.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

}  // namespace

void* AllocatePlainMemory(std::size_t bytes) {
  if (bytes < kMappedFrom) {
    // malloc(0) may return null, which would look like a lack of memory.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  std::error_code error;
  void* memory = platform::MapPages(bytes, error);
  if (memory == nullptr) throw std::bad_alloc();
  platform::PreferLargePages(memory, bytes);
  platform::KeepOutOfCoreDumps(memory, bytes);
  return memory;
}

void ReleasePlainMemory(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kMappedFrom) {
    WipeBytes(memory, bytes);
    std::free(memory);
    return;
  }
  // The system clears these pages before it hands them to anyone else.
  platform::UnmapPages(memory, bytes);
}

}  // namespace korvalen::security
