// The loader and the line store: each input line is kept once, in a few large
// data areas, as a two-word header followed by its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kBlockSize = 16320;   // bytes of one data area
inline constexpr int kMaxColumns = 2048;   // columns of a line after tab expansion
inline constexpr int kMaxLines = 16368;    // lines of one file
inline constexpr int kChunkSize = 65536;   // bytes read at a time

// Lies directly in front of every stored text.
struct LineHeader {
  int16_t length;  // stored characters: no leading blanks, no trailing blanks when stripped
  int16_t indent;  // leading blanks taken off (columns after tab expansion)
};
static_assert(sizeof(LineHeader) == 4);

// The first text character of a stored line; its header is the 4 bytes before.
using LineRef = const uint8_t*;

inline LineHeader HeaderOf(LineRef line) {
  LineHeader header;
  std::memcpy(&header, line - sizeof(LineHeader), sizeof header);
  return header;
}
inline int16_t LineLength(LineRef line) { return HeaderOf(line).length; }
inline int16_t LineIndent(LineRef line) { return HeaderOf(line).indent; }

// One link of the chain that holds a file's line records while it is read.
struct TextBlock {
  TextBlock* next;
  uint8_t* data;  // kBlockSize bytes when allocated, trimmed to `used` when finished
  int32_t used;
};

// The run's two line tables: entry i designates line i + 1. After the
// composite is built, lineTableOne is compositeLines; lineTableTwo is kept for
// the viewer only when ignoreLeading is set, else it is freed and null.
extern LineRef* lineTableOne;
extern LineRef* lineTableTwo;
extern int16_t lineCountOne;
extern int16_t lineCountTwo;

// Makes the next `bytes` of heap resident in one system call and hands them
// back to the heap, where the allocations that follow find them when freed
// memory stays in the heap (the run sees to that): populating pages in bulk
// costs the kernel less than a fault per page. A guess of what is about to be
// allocated and written; nothing depends on it.
void PrefaultHeap(size_t bytes);

// A TextBlock record with a fresh kBlockSize-byte data area.
TextBlock* NewTextBlock();

// Opens `path` for binary reading; on failure prints the matching open
// message, naming the file as `name`, and ends with status 2. Returns a file
// descriptor. (Input files are shown by their lower-case names but opened
// under their own case.)
int OpenInput(const char* path, const char* name);

// Reads the next up to kChunkSize bytes into `buffer` (kChunkSize + 1 bytes,
// whose last byte is a permanent CR) and returns the offset just after the
// data, where a CR always stands. At the end of the file the buffer holds one
// Ctrl-Z.
int ReadChunk(int handle, uint8_t* buffer, const char* name);

// Reads the whole file at `path` into the chain that starts at firstBlock and
// returns its line count (1 to kMaxLines); messages name it `name`. Every
// failure ends the process.
int LoadFile(const char* path, const char* name, TextBlock* firstBlock);

// Fills table[0..count-1] from the chain and frees the chain's records (not
// their data areas).
void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock);
