// Making heap pages resident in bulk ahead of the allocations that use them.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "input/line_store.h"
#include "input/loader_internal.h"

void PrefaultHeap(size_t bytes) {
#if defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)
  if (bytes < 16 * kPage) return;
  void* area = std::malloc(bytes);
  if (area == nullptr) return;
  uintptr_t first = (reinterpret_cast<uintptr_t>(area) + kPage - 1) & ~(kPage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(area) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  std::free(area);
#else
  static_cast<void>(bytes);
#endif
}
