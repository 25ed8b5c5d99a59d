#include <windows.h>

#include <cstring>

#include "platform/page_memory.h"

namespace korvalen::platform {
namespace {

std::error_code LastError() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace

void* MapPages(std::size_t bytes, std::error_code& error) noexcept {
  void* pages = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages == nullptr) error = LastError();
  return pages;
}

void* GrowPages(void* pages, std::size_t old_bytes, std::size_t new_bytes, std::error_code& error) noexcept {
  // Committed pages that are never touched take no memory, so a copy into a larger mapping costs only
  // the bytes already written.
  void* grown = MapPages(new_bytes, error);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, pages, old_bytes);
  UnmapPages(pages, old_bytes);
  return grown;
}

void UnmapPages(void* pages, std::size_t) noexcept {
  if (pages != nullptr) ::VirtualFree(pages, 0, MEM_RELEASE);
}

void PreferLargePages(void*, std::size_t) noexcept {
  // Large pages on Windows need a privilege that a user's program does not hold.
}

void KeepOutOfCoreDumps(void*, std::size_t) noexcept {
  // Windows writes no core files; a crash dump is taken only by a debugger the user runs.
}

}  // namespace korvalen::platform
