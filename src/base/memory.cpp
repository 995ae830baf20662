/*
 * Wraps the C allocator so that callers need no null check; they own each block and release it
 * with std::free.
 */
#include "base/memory.h"

#include <cstdlib>
#include <cstring>

#include "base/fatal.h"

void* CheckedMalloc(size_t size) {
  // A zero-byte request may return null without having failed, so one byte is requested.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) OutOfMemory();
  return block;
}

void* CheckedRealloc(void* block, size_t size) {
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
