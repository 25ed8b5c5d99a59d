#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace korvalen::security {

// Memory for decrypted documents. Buffers of a megabyte and more come straight from the kernel, in huge pages
// where it has them (faulting in a large document page by page costs several times the decryption itself)
// and kept out of core dumps; smaller ones come from the heap and are wiped when released, so no plain
// bytes stay behind in freed memory. New elements are left uninitialised: the decryption overwrites them.
void* AllocatePlainMemory(std::size_t bytes);
void ReleasePlainMemory(void* memory, std::size_t bytes) noexcept;

template <typename T>
class PlainAllocator {
 public:
  using value_type = T;

  PlainAllocator() = default;
  template <typename U>
  PlainAllocator(const PlainAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePlainMemory(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t count) noexcept { ReleasePlainMemory(memory, count * sizeof(T)); }

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const PlainAllocator&, const PlainAllocator&) { return true; }
};

// The plain bytes of a decrypted document.
using PlainBytes = std::vector<char, PlainAllocator<char>>;

}  // namespace korvalen::security
