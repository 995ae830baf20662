// The line store: each input line is kept once, in a few large data areas,
// as a two-word header followed by its text, and a file's lines are reached
// through its line table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kBlockSize = 16320;  // bytes of one data area
inline constexpr int kMaxColumns = 2048;  // columns of a line after tab expansion
inline constexpr int kMaxLines = 16368;   // lines of one file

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

// A TextBlock record with a fresh kBlockSize-byte data area.
TextBlock* NewTextBlock();

// File two's hand-over from file one's load (input/loader.h).
struct PrefixSharing;

// Fills table[0..count-1], the shared lines from file one's table and the
// others from the chain, and frees the chain's records (not their data areas).
// The table may be file one's own when every line is shared.
void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock,
                    const PrefixSharing* sharing = nullptr);
