/*
 * Wraps malloc and realloc so that a null result ends the run, which lets callers use the blocks
 * unchecked; std::free releases them.
 */
#include "base/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"

void* CheckedMalloc(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) OutOfMemory();
  return block;
}

void* CheckedRealloc(void* block, size_t size) {
  // Size 0 becomes 1, since realloc to zero may free the block and return null, which would pass
  // for exhaustion.
  void* grown = std::realloc(block, size == 0 ? 1 : size);
  if (grown == nullptr) OutOfMemory();
  return grown;
}

char* CopyString(const char* text, size_t length) {
  char* copy = static_cast<char*>(CheckedMalloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* CopyString(const char* text) { return CopyString(text, std::strlen(text)); }

void PrefaultHeap(size_t bytes) {
#if defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)
  if (bytes < 16 * kPage) return;
  void* area = std::malloc(bytes);
  if (area == nullptr) return;
  // Rounds inward to whole pages: 0x10000 bytes at 0x1010 give 0x2000 to 0x11000.
  uintptr_t first = (reinterpret_cast<uintptr_t>(area) + kPage - 1) & ~(kPage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(area) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  std::free(area);
#else
  static_cast<void>(bytes);
#endif
}
