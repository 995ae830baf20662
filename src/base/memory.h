// Allocation that never comes back empty-handed: a failure ends the run
// through OutOfMemory.
#pragma once

#include <cstddef>

void* CheckedMalloc(size_t size);
void* CheckedRealloc(void* block, size_t size);
// An owned, NUL-terminated copy of `length` characters of `text`.
char* CopyString(const char* text, size_t length);
char* CopyString(const char* text);
