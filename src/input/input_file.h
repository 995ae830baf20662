// Opening an input file for reading, and reading it in chunks: the loader
// opens and reads the two files with them, and the configuration reader
// opens OSPREL.INI.
#pragma once

#include <cstdint>

inline constexpr int kChunkSize = 65536;  // bytes read at a time

// Opens `path` for binary reading (standard input for "-"); on failure prints the matching open
// message, naming the file as `name`, and ends with status 2. Returns a file
// descriptor. (Input files are shown by their absolute names but opened
// under the names given.)
int OpenInput(const char* path, const char* name);

// Reads the next up to kChunkSize bytes into `buffer` (kChunkSize + 1 bytes,
// whose last byte is a permanent CR) and returns the offset just after the
// data, where a CR always stands. At the end of the file the buffer holds one
// Ctrl-Z.
int ReadChunk(int handle, uint8_t* buffer, const char* name);
