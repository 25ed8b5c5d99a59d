/*
 * Wraps mmap, mremap, munmap and madvise for buffers that can grow. Failure is told by a null
 * result; `error` is not cleared on success, so callers test the pointer.
 */
#include <sys/mman.h>

#include <cerrno>

#include "platform/page_memory.h"

namespace korvalen::platform {

void* MapPages(std::size_t bytes, std::error_code& error) noexcept {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages != MAP_FAILED) return pages;
  error.assign(errno, std::generic_category());
  return nullptr;
}

void* GrowPages(void* pages, std::size_t old_bytes, std::size_t new_bytes, std::error_code& error) noexcept {
  // After a move the old address is no longer mapped: callers must go on with the returned pointer
  // and unmap it with `new_bytes`.
  void* moved = ::mremap(pages, old_bytes, new_bytes, MREMAP_MAYMOVE);
  if (moved != MAP_FAILED) return moved;
  error.assign(errno, std::generic_category());
  return nullptr;
}

void UnmapPages(void* pages, std::size_t bytes) noexcept {
  if (pages != nullptr) ::munmap(pages, bytes);
}

void PreferLargePages(void* pages, std::size_t bytes) noexcept {
  // Large pages cut the page faults of filling a big buffer by a factor of 512.
  ::madvise(pages, bytes, MADV_HUGEPAGE);
}

void KeepOutOfCoreDumps(void* pages, std::size_t bytes) noexcept {
  ::madvise(pages, bytes, MADV_DONTDUMP);
}

}  // namespace korvalen::platform
