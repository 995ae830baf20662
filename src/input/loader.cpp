// The loader: LoadFile's scan of a file's bytes into line records, with the
// helpers that find its special bytes, skip blanks and copy text sixteen
// bytes at a time.
#include "input/loader.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "input/input_file.h"
#include "input/line_store.h"
#include "input/loader_internal.h"

namespace {

// Where the next record goes: the block, and its data area and use held
// apart from the block record, so that the stores of text (which may alias
// anything) do not force them to be read again.
struct RecordWriter {
  TextBlock* block;
  uint8_t* data;
  size_t used;
};

// How much of the heap is made resident ahead of the records. File one
// stores about all of its bytes, and its whole guess is made at once. File
// two stores only the lines it finds no equal of in file one, which may be
// few: it is made resident a step at a time as its data areas are taken,
// each step as large as what it has stored so far, so that it never holds
// much more than twice what it uses, nor more than the whole guess.
struct HeapAhead {
  size_t resident = 0;  // made resident and not yet taken by a data area
  size_t budget = 0;    // what is left of the guess
  size_t taken = 0;     // the data areas' bytes so far
};

inline constexpr size_t kFirstStep = 16 * kPage;

void TakeArea(HeapAhead& ahead, size_t size) {
  ahead.taken += size;
  if (ahead.resident < size && ahead.budget > 0) {
    const size_t step = std::min(std::max(kFirstStep, ahead.taken), ahead.budget);
    PrefaultHeap(step);
    ahead.resident += step;
    ahead.budget -= step;
  }
  ahead.resident -= std::min(ahead.resident, size);
}

// The columns and lines a file may have: the old limits under LIMITS YES,
// else what the line store's counts hold.
struct LoadLimits {
  int64_t columns;
  int lines;
};

LoadLimits LimitsOfRun() {
  if (settings.limits != 0) return LoadLimits{kMaxColumns, kMaxLines};
  return LoadLimits{INT32_MAX - kScanReach, kMostLines};
}

// Past a limit: its message under LIMITS YES; without it, only a line or a
// count too large for the store's fields, which no memory would hold.
[[noreturn]] void ReportLongLine(int number, const char* name) {
  if (settings.limits == 0) OutOfMemory();
  Fatal("Line %d in file %s exceeds %d characters\n", number, name, kMaxColumns);
}

[[noreturn]] void ReportManyLines(const char* name) {
  if (settings.limits == 0) OutOfMemory();
  Fatal("File %s contains more than %d lines\n", name, kMaxLines);
}

// The line being assembled once it has left the bytes it was read from,
// with kScanReach bytes of room after its columns: on the stack up to
// kMaxColumns columns (all a line has under LIMITS YES), on the heap beyond.
struct LineBuffer {
  uint8_t local[kMaxColumns + kScanReach] = {};
  uint8_t* bytes = local;
  size_t size = sizeof local;

  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() {
    if (bytes != local) std::free(bytes);
  }

  // Room for `columns` columns; what the buffer held stays.
  uint8_t* Reserve(int64_t columns) {
    const size_t wanted = static_cast<size_t>(columns) + kScanReach;
    if (wanted <= size) return bytes;
    const size_t grown = std::max(wanted, 2 * size);
    auto* larger = static_cast<uint8_t*>(CheckedMalloc(grown));
    std::memcpy(larger, bytes, size);
    std::memset(larger + size, 0, grown - size);
    if (bytes != local) std::free(bytes);
    bytes = larger;
    size = grown;
    return bytes;
  }
};

// The first byte of text..end that is not a blank, or end; the 15 bytes
// after end may be read.
const uint8_t* SkipBlanks(const uint8_t* text, const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; text < end; text += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    unsigned other =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank))) & 0xFFFF;
    if (other != 0) return std::min(text + __builtin_ctz(other), end);
  }
  return end;
#else
  while (text < end && *text == ' ') ++text;
  return text;
#endif
}

// Copies count bytes; a short text is copied as 32 bytes, which both sides
// have room for (kScanReach after every text read, kCopyReach after the end
// of a data area until it is trimmed).
inline void CopyText(uint8_t* to, const uint8_t* from, int count) {
#if defined(__SSE2__)
  if (count <= kCopyReach) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
    return;
  }
#endif
  std::memcpy(to, from, static_cast<size_t>(count));
}

// The stored form of the line of `column` characters from `first`: its
// header, and in `text` where its stored characters begin (kScanReach bytes
// after `first + column` may be read).
inline LineHeader MeasureLine(const uint8_t* first, int64_t column, const uint8_t*& text) {
  const uint8_t* end = first + column;
  text = SkipBlanks(first, end);
  LineHeader header{0, 0};
  if (text < end) {
    // text[0] is not a blank, so the trailing run stops in front of it.
    if (settings.stripTrailing == 1) {
      while (end[-1] == ' ') --end;
    }
    header.length = static_cast<int32_t>(end - text);
    header.indent = static_cast<int32_t>(text - first);
  }
  return header;
}

// Where the next record of `recordSize` bytes goes.
inline uint8_t* RoomFor(RecordWriter& writer, HeapAhead& ahead, size_t recordSize) {
  if (recordSize > writer.block->size - writer.used && writer.used == 0) {
    // No block of the chain stays empty: BuildLineTable reads a record from
    // every one.
    GrowTextBlock(writer.block, recordSize);
    writer.data = writer.block->data;
  } else if (recordSize > writer.block->size - writer.used) {
    writer.block->used = writer.used;
    FinishBlock(writer.block);
    TakeArea(ahead, std::max(recordSize, static_cast<size_t>(kBlockSize)));
    TextBlock* fresh = NewTextBlock(recordSize);
    writer.block->next = fresh;
    writer = RecordWriter{fresh, fresh->data, 0};
  }
  return writer.data + writer.used;
}

// Stores the line measured as `header`, its characters at `text`.
inline void StoreLine(RecordWriter& writer, HeapAhead& ahead, LineHeader header,
                      const uint8_t* text) {
  const size_t recordSize = sizeof header + static_cast<size_t>(header.length);
  uint8_t* record = RoomFor(writer, ahead, recordSize);
  std::memcpy(record, &header, sizeof header);
  CopyText(record + sizeof header, text, header.length);
  writer.used += recordSize;
}

// Whether file one's stored line `line` is the line measured as `header`
// with its characters at `text`.
inline bool SameStoredLine(LineRef line, LineHeader header, const uint8_t* text) {
  const LineHeader stored = HeaderOf(line);
  return stored.length == header.length && stored.indent == header.indent &&
         std::memcmp(line, text, static_cast<size_t>(header.length)) == 0;
}

inline uint64_t LoadBytes(const uint8_t* bytes, size_t count) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

// A hash of a stored form, from its header and its first and last eight
// characters (no byte after them is read).
uint64_t HashStoredLine(LineHeader header, const uint8_t* text) {
  const size_t length = static_cast<size_t>(header.length);
  const uint64_t first = LoadBytes(text, std::min<size_t>(length, 8));
  const uint64_t last = length > 8 ? LoadBytes(text + length - 8, 8) : 0;
  uint64_t hash = (static_cast<uint64_t>(static_cast<uint32_t>(header.length)) << 32 |
                   static_cast<uint32_t>(header.indent)) *
                  0x9E3779B97F4A7C15ull;
  hash = (hash ^ first) * 0xC2B2AE3D27D4EB4Full;
  hash = (hash ^ last) * 0x165667B19E3779F9ull;
  hash = (hash ^ hash >> 33) * 0xFF51AFD7ED558CCDull;
  return hash ^ hash >> 33;
}

// File two's load finds, for most of its lines, an equal line of file one
// and stores a reference to it rather than the line again: where the files
// mostly agree, file two then takes little memory of its own. The line of
// file one after the last one found is tried first, then a few after it
// (file one's lines deleted in file two); past an edit the next line of
// file two usually finds its place among these. Once kMissesBeforeMarks
// lines in a row have not, as after a block moved, a few of file one's lines
// are marked (those whose hash is one in kMarkedOneIn, of at least
// kMarkedLength characters) and looked up by hash from then on, so that the
// files find each other again within about that many lines. Any equal line
// will do, so a wrong guess costs only memory.
inline constexpr int kReuseWindow = 4;
inline constexpr int kMissesBeforeMarks = 8;
inline constexpr uint64_t kMarkedOneIn = 32;
inline constexpr int32_t kMarkedLength = 8;

inline bool Marked(uint64_t hash) { return hash % kMarkedOneIn == 0; }

struct LineReuse {
  const LineRef* one = nullptr;  // file one's table; null: nothing to reuse
  int count = 0;
  int first = 0;   // file one's first line after the shared ones
  int next = 0;    // the line of file one tried first
  int misses = 0;  // lines in a row that found none, until the marks are made
  struct Mark {
    uint64_t hash;
    int32_t line;  // -1: none; -2: more than one line of file one
  };
  Mark* marks = nullptr;
  uint64_t mask = 0;
  ReusedRun* runs = nullptr;  // until handed over to the sharing
  int runCount = 0;
  int runCapacity = 0;

  LineReuse() = default;
  LineReuse(const LineReuse&) = delete;
  LineReuse& operator=(const LineReuse&) = delete;
  ~LineReuse() {
    std::free(marks);
    std::free(runs);
  }

  // File two's line `at` takes file one's line `line`: the last run grows
  // when both follow on from it.
  void Record(int at, int line) {
    if (runCount > 0) {
      ReusedRun& last = runs[runCount - 1];
      if (int64_t{last.at} + last.count == at && int64_t{last.start} + last.count == line) {
        ++last.count;
        return;
      }
    }
    if (runCount == runCapacity) {
      runCapacity = std::max(64, 2 * runCapacity);
      runs = static_cast<ReusedRun*>(
          CheckedRealloc(runs, sizeof(ReusedRun) * static_cast<size_t>(runCapacity)));
    }
    runs[runCount++] = ReusedRun{at, line, 1};
  }

  void Start(const LineRef* table, int lines, int shared) {
    one = table;
    count = lines;
    first = next = shared;
  }

  Mark& SlotOf(uint64_t hash) {
    uint64_t index = (hash >> 32) & mask;
    while (marks[index].line != -1 && marks[index].hash != hash) index = (index + 1) & mask;
    return marks[index];
  }

  void MakeMarks() {
    uint64_t capacity = 16;
    while (capacity < 4 * (static_cast<uint64_t>(count - first) / kMarkedOneIn + 1)) capacity *= 2;
    marks = static_cast<Mark*>(CheckedMalloc(sizeof(Mark) * capacity));
    for (uint64_t i = 0; i < capacity; ++i) marks[i] = Mark{0, -1};
    mask = capacity - 1;
    for (int i = first; i < count; ++i) {
      const LineHeader header = HeaderOf(one[i]);
      if (header.length < kMarkedLength) continue;
      const uint64_t hash = HashStoredLine(header, one[i]);
      if (!Marked(hash)) continue;
      Mark& slot = SlotOf(hash);
      slot.line = slot.line == -1 ? i : -2;
      slot.hash = hash;
    }
  }

  // A line of file one equal to the line measured as `header`, its
  // characters at `text`; -1 when none was found.
  int Find(LineHeader header, const uint8_t* text) {
    const int last = static_cast<int>(std::min<int64_t>(count, int64_t{next} + kReuseWindow));
    for (int i = next; i < last; ++i) {
      if (SameStoredLine(one[i], header, text)) {
        next = i + 1;
        misses = 0;
        return i;
      }
    }
    if (marks == nullptr) {
      if (++misses < kMissesBeforeMarks) return -1;
      MakeMarks();
    }
    if (header.length < kMarkedLength) return -1;
    const uint64_t hash = HashStoredLine(header, text);
    if (!Marked(hash)) return -1;
    const int line = SlotOf(hash).line;
    if (line < 0 || !SameStoredLine(one[line], header, text)) return -1;
    next = line + 1;
    return line;
  }
};

// The scalar form of SpecialMask, where SSE2 is not at hand.
[[maybe_unused]] constexpr bool IsSpecial(uint8_t byte) {
  return byte == kTab || byte == kLineFeed || byte == kReturn || byte == kEndOfFile;
}

// TAB, LF, CR and Ctrl-Z are found 64 bytes at a time and handed out one by
// one, so that a line costs a few bit operations rather than a search of its
// own. `mask` marks the special bytes of the 64 from `window` on.
struct SpecialFinder {
  uintptr_t window = 0;
  uint64_t mask = 0;
};

uint64_t SpecialMask(const uint8_t* bytes) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8(kTab);
  const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
  const __m128i carriageReturn = _mm_set1_epi8(kReturn);
  const __m128i endOfFile = _mm_set1_epi8(kEndOfFile);
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, tab), _mm_cmpeq_epi8(chunk, lineFeed)),
        _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, endOfFile)));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(special))) << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(IsSpecial(bytes[i])) << i;
  return mask;
#endif
}

// The first TAB, LF, CR or Ctrl-Z at or after `scan`; one always follows
// (the CR after the data), and the buffer holds kScanReach bytes beyond it.
// The finder must be reset when the buffer is read into again.
const uint8_t* FindSpecial(SpecialFinder& finder, const uint8_t* scan) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(scan) - finder.window;
  uint64_t mask;
  if (offset < 64) {
    mask = finder.mask & (~uint64_t{0} << offset);
  } else {
    finder.window = reinterpret_cast<uintptr_t>(scan);
    mask = finder.mask = SpecialMask(scan);
  }
  while (mask == 0) {
    finder.window += 64;
    mask = finder.mask = SpecialMask(reinterpret_cast<const uint8_t*>(finder.window));
  }
  return reinterpret_cast<const uint8_t*>(finder.window) + __builtin_ctzll(mask);
}

}  // namespace

// The scanner relies on a CR standing just after the data (ReadChunk puts it
// there, and so does a mapping, whose bytes are all one chunk), so it tests
// for the end of the data only at CR, LF and Ctrl-Z; a CR found at the end is
// the sign to read the next chunk, never a file byte. A CR that ends a chunk
// is matched with an LF that begins the next one. Ctrl-Z ends the file
// wherever it stands, after storing a partial line before it. The line being
// assembled is either still in place in the chunk (`inPlace` designates its
// first byte, and the column bytes from there hold it, no tab among them) or
// in `line`: a line moves there at its first tab and before the buffer is
// read into again.
int LoadFile(const char* path, const char* name, TextBlock* firstBlock, PrefixSharing* sharing,
             ReadForm* form) {
  RecordWriter writer{firstBlock, firstBlock->data, 0};
  LineReuse reuse;
  const LoadLimits limits = LimitsOfRun();
  int stored = 0;
  int64_t column = 0;
  LineBuffer lineBuffer;
  uint8_t* line = lineBuffer.bytes;
  // Only what is read is touched: a small file needs the first page alone,
  // a mapped one none. Kept off the stack, which a small limit leaves no
  // room for it; files are loaded one at a time.
  static uint8_t buffer[kChunkSize + 1 + kScanReach];
  // What follows a mapping's bytes: the end of the file.
  uint8_t endChunk[1 + 1 + kScanReach] = {kEndOfFile, kReturn};

  int handle = OpenInput(path, name);
  if (form != nullptr) RecordModificationTime(*form, handle);
  MappedBytes mapped;
  const uint8_t* chunk = buffer;
  const uint8_t* end;
  // The bytes FindSpecial and SkipBlanks may read past the data are defined.
  auto readChunk = [&] {
    int length = ReadChunk(handle, buffer, name);
    std::memset(buffer + length + 1, 0, kScanReach);
    return buffer + length;
  };
  // Standard input is read from where it stands, even when it is a file.
  if (!IsStandardInput(path) && MapInput(handle, name, mapped)) {
    close(handle);
    handle = -1;
    chunk = mapped.data;
    end = mapped.data + mapped.size;
  } else {
    buffer[kChunkSize] = kReturn;
    end = readChunk();
  }
  const uint8_t* scan = chunk;

  if (sharing != nullptr && sharing->tableOne != nullptr) {
    // File two: it goes on where its bytes and file one's part.
    size_t rest;
    stored = TakeSharedLines(*sharing, mapped, rest);
    scan += rest;
    if (form != nullptr && sharing->formOne != nullptr)
      RecordSharedLines(*form, *sharing->formOne, stored);
    reuse.Start(sharing->tableOne, sharing->countOne, stored);
  }
  // The stored lines take at most about what is left of the file, and never
  // more than the largest file the limits let through: a file's size on disk
  // says nothing of where a Ctrl-Z or a limit ends the reading. File one's
  // guess is made resident at once, file two's in steps (HeapAhead).
  struct stat status;
  HeapAhead ahead;
  if (mapped.data != nullptr) {
    ahead.budget = static_cast<size_t>(end - scan);
  } else if (fstat(handle, &status) == 0 && S_ISREG(status.st_mode)) {
    ahead.budget = std::min(static_cast<size_t>(status.st_size), kMaxMappedBytes);
  }
  if (reuse.one == nullptr) {
    PrefaultHeap(ahead.budget);
    ahead.budget = 0;
  }
  // Without the limits an empty file is a file of no lines.
  if (settings.limits != 0 && stored == 0 && *scan == kEndOfFile) {
    Fatal("File %s is empty\n", name);
  }
  const uint8_t* inPlace = scan;
  SpecialFinder finder;
  ReadFormRecorder recorder;
  recorder.form = form;

  auto takeOutOfPlace = [&] {
    if (inPlace == nullptr) return;
    line = lineBuffer.Reserve(column);
    std::memcpy(line, inPlace, static_cast<size_t>(column));
    inPlace = nullptr;
  };
  // The next chunk: read, or after a mapping's bytes the end of the file;
  // the line so far leaves the buffer first.
  auto nextChunk = [&] {
    takeOutOfPlace();
    if (mapped.data != nullptr) {
      chunk = endChunk;
      end = endChunk + 1;
    } else {
      end = readChunk();
    }
    scan = chunk;
    finder = SpecialFinder{};
  };
  for (;;) {
    // A run of other bytes, taken at once.
    const uint8_t* special = FindSpecial(finder, scan);
    int64_t count = special - scan;
    if (column + count > limits.columns) ReportLongLine(stored + 1, name);
    if (inPlace == nullptr) {
      line = lineBuffer.Reserve(column + count);
      std::memcpy(line + column, scan, static_cast<size_t>(count));
    }
    if (recorder.tabbed) AppendRawBytes(recorder, scan, static_cast<size_t>(count));
    column += count;
    scan = special;

    uint8_t c = *scan;
    if (c == kTab) {
      takeOutOfPlace();
      if (form != nullptr) RecordTab(recorder, line, column);
      int64_t blanks = settings.tabWidth - column % settings.tabWidth;
      if (column + blanks > limits.columns) ReportLongLine(stored + 1, name);
      line = lineBuffer.Reserve(column + blanks);
      std::memset(line + column, ' ', static_cast<size_t>(blanks));
      column += blanks;
      ++scan;
      continue;
    }
    if (scan == end) {
      nextChunk();
      continue;
    }
    if (c == kEndOfFile && column == 0) break;
    if (c == kReturn && ++scan == end) nextChunk();
    if (stored == limits.lines) ReportManyLines(name);
    const uint8_t* text;
    const LineHeader header = MeasureLine(inPlace != nullptr ? inPlace : line, column, text);
    const int reused = reuse.one != nullptr ? reuse.Find(header, text) : -1;
    if (reused >= 0) {
      reuse.Record(stored, reused);
    } else {
      StoreLine(writer, ahead, header, text);
    }
    ++stored;
    if (form != nullptr) {
      // A CR has been passed over, and an LF after it not yet.
      LineEnd ending = c == kLineFeed       ? LineEnd::LineFeed
                       : c == kEndOfFile    ? LineEnd::None
                       : *scan == kLineFeed ? LineEnd::ReturnLineFeed
                                            : LineEnd::Return;
      RecordLine(recorder, header, column, ending);
    }
    if (*scan == kEndOfFile) break;
    column = 0;
    if (*scan == kLineFeed) ++scan;
    inPlace = scan;
  }

  if (handle >= 0) close(handle);
  EndRecording(recorder);
  if (reuse.one != nullptr) {
    sharing->runs = reuse.runs;
    sharing->runCount = reuse.runCount;
    reuse.runs = nullptr;
  }
  // File one's bytes stay for file two's load to compare with.
  if (sharing != nullptr && sharing->tableOne == nullptr) {
    sharing->bytesOne = mapped;
    sharing->formOne = form;
  } else {
    UnmapBytes(mapped);
  }
  writer.block->next = nullptr;
  writer.block->used = writer.used;
  FinishBlock(writer.block);
  return stored;
}
