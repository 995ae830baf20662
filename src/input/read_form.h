// Each line of the two files as it was read: its bytes before tab expansion
// and blank removal, and its own line end. The loader keeps only what the
// stored line cannot give back (a line end per line, and the bytes of the
// lines with a tab, trailing blanks taken off or blanks alone), and keeps it
// to the end of the run, so that what is written from it is what was read
// even when the files have changed or gone since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "input/line_store.h"

// How a line ended in its file: the last line may have none (the file ended,
// or a Ctrl-Z ended it, which belongs to no line).
enum class LineEnd : uint8_t { None = 0, LineFeed = 1, ReturnLineFeed = 2, Return = 3 };

struct ByteSpan {
  const uint8_t* bytes;
  size_t length;
};

// A line's bytes as read, in this order: `leadingBlanks` blanks, the bytes
// of `head`, `text` and `tail`, `trailingBlanks` blanks (any part may be
// empty); then its line end.
struct LineBytes {
  int leadingBlanks;
  ByteSpan head;
  ByteSpan text;
  ByteSpan tail;
  size_t trailingBlanks;
  LineEnd end;
};

// Where one file's line as read differs from its stored line: most often
// only in the blanks and tabs around the stored text, and only those are
// kept. `bytes` holds `head` bytes that stand for the indent and `tail`
// bytes after the text (whole: the line's `head` bytes alone, the stored
// text not used); null bytes: the stored line is followed by `tail` blanks.
struct RawLine {
  int line;  // index in the file's line table
  bool whole;
  size_t head;
  size_t tail;
  const uint8_t* bytes;
};

// One file's record. The loader fills it (LoadFile's `form`); it is never
// changed after. A file that was not read by the loader (tests build such
// tables) has an empty record: each line reads as its stored form, ended by
// an LF.
struct ReadForm {
  uint8_t* ends = nullptr;  // LineEnd of line i in bits 2 * (i % 4) of byte i / 4
  int lines = 0;            // lines recorded
  int endCapacity = 0;      // lines that `ends` has room for
  int endCounts[4] = {};    // lines per LineEnd
  RawLine* raw = nullptr;   // in line order
  int rawCount = 0;
  int rawCapacity = 0;
  uint8_t* area = nullptr;  // where the next raw bytes go, the newest of a chain
  size_t areaUsed = 0;
  size_t areaSize = 0;
  timespec modified = {};  // the file's modification time when it was opened
};

// The run's two files: [0] file one, [1] file two.
extern ReadForm readForms[2];

// Line `index` (0-based) of `form` as read; `stored` is its stored line.
LineBytes LineAsRead(const ReadForm& form, int index, LineRef stored);
// Its line end alone.
LineEnd LineEndOf(const ReadForm& form, int index);

// The line end most of the file's lines had, the one a line without a line
// end is given when another line follows it (LF when no line had one; on a
// tie LF, then CR LF, then CR).
LineEnd UsualLineEnd(const ReadForm& form);

// The bytes of a line end ("\n", "\r\n", "\r", or none); returns the count
// written to `out`, which holds at least 2 bytes.
int LineEndBytes(LineEnd end, uint8_t* out);

// Frees what `form` holds and empties it (tests; the run keeps its own).
void FreeReadForm(ReadForm& form);
