// Allocation that never comes back empty-handed (a failure ends the run
// through OutOfMemory), and the heap made resident ahead of its use.
#pragma once

#include <cstddef>

void* CheckedMalloc(size_t size);
void* CheckedRealloc(void* block, size_t size);
// An owned, NUL-terminated copy of `length` characters of `text`.
char* CopyString(const char* text, size_t length);
char* CopyString(const char* text);

// The page size that mappings and the prefaulting of the heap round to.
inline constexpr size_t kPage = 4096;

// Makes the next `bytes` of heap resident in one system call and hands them
// back to the heap, where the allocations that follow find them when freed
// memory stays in the heap (the run sees to that): populating pages in bulk
// costs the kernel less than a fault per page. A guess of what is about to be
// allocated and written; nothing depends on it.
void PrefaultHeap(size_t bytes);
