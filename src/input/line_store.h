// The line store: each input line is kept once, in a few large data areas,
// as a two-word header followed by its text, and a file's lines are reached
// through its line table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kBlockSize = 16320;  // bytes of one data area, unless one line needs more
// The limits that LIMITS YES brings back: columns of a line after tab
// expansion, and lines of one file. Without it a file may have any number
// of lines (up to kMostLines) of any length that memory holds.
inline constexpr int kMaxColumns = 2048;
inline constexpr int kMaxLines = 16368;
inline constexpr int kMostLines = 0x7FFFFFFF;

// Lies directly in front of every stored text.
struct LineHeader {
  int32_t length;  // stored characters: no leading blanks, no trailing blanks when stripped
  int32_t indent;  // leading blanks taken off (columns after tab expansion)
};
static_assert(sizeof(LineHeader) == 8);

// The first text character of a stored line; its header is the 8 bytes before.
using LineRef = const uint8_t*;

inline LineHeader HeaderOf(LineRef line) {
  LineHeader header;
  std::memcpy(&header, line - sizeof(LineHeader), sizeof header);
  return header;
}
inline int32_t LineLength(LineRef line) { return HeaderOf(line).length; }
inline int32_t LineIndent(LineRef line) { return HeaderOf(line).indent; }

// One link of the chain that holds a file's line records while it is read.
struct TextBlock {
  TextBlock* next;
  uint8_t* data;  // `size` bytes when allocated, trimmed to `used` when finished
  size_t used;
  size_t size;
};

// A TextBlock record with a fresh data area of kBlockSize bytes, or of
// `size` when that is more (a line longer than a block).
TextBlock* NewTextBlock(size_t size = kBlockSize);

// Gives the empty block a data area of `size` bytes.
void GrowTextBlock(TextBlock* block, size_t size);

// File two's hand-over from file one's load (input/loader.h).
struct PrefixSharing;

// Fills table[0..count-1], the shared lines from file one's table and the
// others from the chain, and frees the chain's records (not their data areas).
// File two's lines that take file one's records (the sharing's runs) take
// file one's LineRefs, and the runs are freed.
// The table may be file one's own when every line is shared.
void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock,
                    PrefixSharing* sharing = nullptr);
