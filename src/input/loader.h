// The loader: a file's bytes, mapped whole or read in chunks, scanned into
// the line store's records, with file two taking over the records of the
// lines it begins with in common with file one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/line_store.h"

// The largest file that is mapped whole rather than read: as many lines as
// LIMITS YES lets a file have, of the greatest length, with CR LF. A larger
// file is read in chunks, so that its pages never count twice beside its
// stored lines.
inline constexpr size_t kMaxMappedBytes = size_t{kMaxLines} * (kMaxColumns + 2);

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
// Without `populate` the pages are read in only as they are touched.
bool MapInput(int handle, const char* name, MappedBytes& bytes, bool populate = true);
void UnmapBytes(MappedBytes& bytes);

// Whether the files at `pathOne` and `pathTwo`, regular files of the same
// size that can be mapped (neither standard input), hold the same bytes, and
// their lines could be loaded without the limits (no line passes what a
// line's columns hold, whatever its tabs); `anyLine` then says whether they
// hold a line at all. Files of different sizes are told apart by their
// sizes alone, and mapped ones compared only up to their first difference.
// One file is open at a time; opening one ends the run with the message its
// load would give. A file that cannot be stat'ed or mapped gives false, and
// leaves its message to its load.
bool FilesHoldTheSameBytes(const char* pathOne, const char* nameOne, const char* pathTwo,
                           const char* nameTwo, bool& anyLine);

// The hand-over from file one's load to file two's. File one's load keeps
// its bytes mapped here; the caller adds file one's table. File two's lines
// that end within the bytes the two files begin with in common are read
// exactly as file one's lines there were, so file two's load takes file one's
// records for them rather than storing them again, sets sharedLines to their
// number and unmaps file one's bytes. When all the bytes are the same, so are
// all the lines. Identical files thus take the time and memory of one. After
// the shared lines, file two's lines that equal a line of file one (stored
// form, byte for byte) are found as they are read and take that line's
// record, so that files that mostly agree take little more memory than one.
struct ReadForm;

// `count` lines of file two from its line `at` (from 0) on that equal file
// one's lines from `start` on.
struct ReusedRun {
  int32_t at;
  int32_t start;
  int32_t count;
};

struct PrefixSharing {
  MappedBytes bytesOne;
  const ReadForm* formOne = nullptr;  // file one's record, when it was recorded
  const LineRef* tableOne = nullptr;
  int countOne = 0;
  int sharedLines = 0;
  // File two's lines after the shared ones that take file one's records, in
  // file order; file two's load fills them, BuildLineTable frees them.
  ReusedRun* runs = nullptr;
  int runCount = 0;
};

// Reads the whole file at `path` into the chain that starts at firstBlock and
// returns its line count (0 to kMostLines; 1 to kMaxLines under LIMITS YES,
// which refuses an empty file); messages name it `name`. Every
// failure ends the process. With `sharing`, file one's load (tableOne null)
// fills bytesOne when its file was mapped, and file two's load shares the
// lines it can; the chain then holds only the lines after the shared ones,
// and of those only the ones file one has no equal of.
// With `form`, each line is recorded there as it was read (input/read_form.h).
int LoadFile(const char* path, const char* name, TextBlock* firstBlock,
             PrefixSharing* sharing = nullptr, ReadForm* form = nullptr);
