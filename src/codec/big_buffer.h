#pragma once
// Documents of hundreds of megabytes fill their buffers in one pass; on a system that faults memory
// in by small pages that costs more than the work itself, so big buffers ask for large pages.
#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace codec {

inline void advise_large_pages(const void* p, std::size_t n) {
#ifdef __linux__
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (n < 2 * kLarge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLarge - 1);
  // Only a hint: where the system declines, memory comes in small pages as before.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

// Reserves room for n bytes in a text and asks for large pages under it.
template <typename String>
void reserve_large(String& s, std::size_t n) {
  s.reserve(n);
  advise_large_pages(s.data(), s.capacity());
}

}  // namespace codec
