// What the loader's own files share; nothing outside src/input includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/characters.h"
#include "input/loader.h"

// How far FindSpecial, SkipBlanks and CopyText may read past the end of
// their bytes, and how far CopyText may write past the end of a data area.
inline constexpr int kScanReach = 63;
inline constexpr int kCopyReach = 32;

// Trims the block's data area to its `used` bytes. Nothing refers into a
// block before BuildLineTable, so the area may move.
void FinishBlock(TextBlock* block);

// File two's load, its bytes `two` mapped (or not, data null): the lines it
// shares with file one, those that end within the bytes the two files begin
// with in common (all of them when every byte is the same), none when either
// file is not mapped. Sets `rest` to the offset of the first byte after the
// shared lines, sets sharing.sharedLines and unmaps file one's bytes.
int TakeSharedLines(PrefixSharing& sharing, const MappedBytes& two, size_t& rest);
