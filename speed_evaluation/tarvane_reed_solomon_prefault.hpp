// SPDX-License-Identifier: MIT
// Maps the pages of a freshly reserved array in one request, before its
// elements are written: the speed tests fill up to 1.2 GB of blocks, and
// taking their pages one fault at a time costs seconds of system time. A
// hint only: where the system does not offer it, or refuses, the pages are
// mapped on first touch as usual.
#ifndef TARVANE_REED_SOLOMON_PREFAULT_HPP
#define TARVANE_REED_SOLOMON_PREFAULT_HPP

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarvane {
namespace reed_solomon {

// The whole pages inside the count elements from first, which must lie in
// memory the caller owns (a vector's reserved capacity).
template <typename T>
inline void prefault(T* first, const std::size_t count) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t page = 4096;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(first) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(first + count)) & ~(page - 1);

  if (end > begin) {
    // The result is not needed: a refusal leaves the pages to be faulted in.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)first;
  (void)count;
#endif
}

}  // namespace reed_solomon
}  // namespace tarvane

#endif
