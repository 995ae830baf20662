// The loader and the line store: each input line is kept once, in a few large
// data areas, as a two-word header followed by its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kBlockSize = 16320;  // bytes of one data area
inline constexpr int kMaxColumns = 2048;  // columns of a line after tab expansion
inline constexpr int kMaxLines = 16368;   // lines of one file
inline constexpr int kChunkSize = 65536;  // bytes read at a time
// The largest file that is mapped whole rather than read: as many lines as a
// file may have, of the greatest length, with CR LF.
inline constexpr size_t kMaxMappedBytes = size_t{kMaxLines} * (kMaxColumns + 2);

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

// Makes the next `bytes` of heap resident in one system call and hands them
// back to the heap, where the allocations that follow find them when freed
// memory stays in the heap (the run sees to that): populating pages in bulk
// costs the kernel less than a fault per page. A guess of what is about to be
// allocated and written; nothing depends on it.
void PrefaultHeap(size_t bytes);

// A TextBlock record with a fresh kBlockSize-byte data area.
TextBlock* NewTextBlock();

// Reads the next up to kChunkSize bytes into `buffer` (kChunkSize + 1 bytes,
// whose last byte is a permanent CR) and returns the offset just after the
// data, where a CR always stands. At the end of the file the buffer holds one
// Ctrl-Z.
int ReadChunk(int handle, uint8_t* buffer, const char* name);

// A regular file of 1 to kMaxMappedBytes bytes is mapped whole instead of
// read in chunks: its pages are the system's file cache, so no byte is
// copied and no memory of the process is filled. A CR stands just after the
// bytes and zeros follow, as after a chunk. `area` is the whole mapping.
struct MappedBytes {
  const uint8_t* data = nullptr;  // null when nothing is mapped
  size_t size = 0;
  void* area = nullptr;
  size_t areaSize = 0;
};

// Whether LoadFile maps the files it can; tests switch it off to exercise
// the reading in chunks.
extern bool mapInputFiles;

// Maps the regular file behind `handle` whole, when mapInputFiles is set and
// the file has 1 to kMaxMappedBytes bytes: the file's pages, then one page of
// zeros, which holds the CR after the bytes when they fill their last page
// and what the scanner may read beyond it. The pages are private, so the CR
// copies one page and changes nothing on disk. Until UnmapBytes, a read of a
// page the file has lost since (it was cut shorter) ends the process with the
// read error naming `name`. False when the file is not mapped.
bool MapInput(int handle, const char* name, MappedBytes& bytes);
void UnmapBytes(MappedBytes& bytes);

// The hand-over from file one's load to file two's. File one's load keeps
// its bytes mapped here; the caller adds file one's table. File two's lines
// that end within the bytes the two files begin with in common are read
// exactly as file one's lines there were, so file two's load takes file one's
// records for them rather than storing them again, sets sharedLines to their
// number and unmaps file one's bytes. When all the bytes are the same, so are
// all the lines. Identical files thus take the time and memory of one.
struct PrefixSharing {
  MappedBytes bytesOne;
  const LineRef* tableOne = nullptr;
  int countOne = 0;
  int sharedLines = 0;
};

// Reads the whole file at `path` into the chain that starts at firstBlock and
// returns its line count (1 to kMaxLines); messages name it `name`. Every
// failure ends the process. With `sharing`, file one's load (tableOne null)
// fills bytesOne when its file was mapped, and file two's load shares the
// lines it can; the chain then holds only the lines after the shared ones.
int LoadFile(const char* path, const char* name, TextBlock* firstBlock,
             PrefixSharing* sharing = nullptr);

// Fills table[0..count-1], the shared lines from file one's table and the
// others from the chain, and frees the chain's records (not their data areas).
// The table may be file one's own when every line is shared.
void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock,
                    const PrefixSharing* sharing = nullptr);
