// What the loader's own files share; nothing outside src/input includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/characters.h"
#include "input/loader.h"
#include "input/read_form.h"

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

// What the scanner keeps of a line for its ReadForm while the line is read:
// from the line's first tab on, its bytes as read (before that, the bytes
// as read are the columns themselves).
struct ReadFormRecorder {
  ReadForm* form = nullptr;  // null: nothing is recorded
  bool tabbed = false;
  uint8_t* bytes = nullptr;
  size_t used = 0;
  size_t capacity = 0;
};

// File two's record of its first `count` lines, which it shares with file
// one (`one`).
void RecordSharedLines(ReadForm& form, const ReadForm& one, int count);
// A run of the line's bytes after its first tab.
void AppendRawBytes(ReadFormRecorder& recorder, const uint8_t* bytes, size_t count);
// A tab after the `column` bytes `line` holds so far.
void RecordTab(ReadFormRecorder& recorder, const uint8_t* line, int64_t column);
// The line just stored as `header` from `column` columns, with its end.
void RecordLine(ReadFormRecorder& recorder, LineHeader header, int64_t column, LineEnd end);
// The modification time of the file open at `handle`.
void RecordModificationTime(ReadForm& form, int handle);
// Frees the recorder's line bytes.
void EndRecording(ReadFormRecorder& recorder);
