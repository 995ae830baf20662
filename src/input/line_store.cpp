#include "input/line_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"

bool mapInputFiles = true;

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;  // Ctrl-Z
// How far FindSpecial, SkipBlanks and CopyText may read past the end of
// their bytes, and how far CopyText may write past the end of a data area.
constexpr int kScanReach = 63;
constexpr int kCopyReach = 32;

// Where the next record goes: the block, and its data area and use held
// apart from the block record, so that the stores of text (which may alias
// anything) do not force them to be read again.
struct RecordWriter {
  TextBlock* block;
  uint8_t* data;
  int used;
};

[[noreturn]] void ReportOpenFailure(int error, const char* name) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      Fatal("Access denied for file %s\n", name);
    case EMFILE:
    case ENFILE:
      Fatal("No more file handles available\n");
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      Fatal("File or path name not found for file %s\n", name);
    default:
      Fatal("Unable to open file %s\n", name);
  }
}

[[noreturn]] void ReportLongLine(int number, const char* name) {
  Fatal("Line %d in file %s exceeds %d characters\n", number, name, kMaxColumns);
}

// Nothing refers into a block before BuildLineTable, so the area may move.
void FinishBlock(TextBlock* block) {
  block->data = static_cast<uint8_t*>(CheckedRealloc(block->data, block->used));
}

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

// Stores the line of `column` characters from `first` (kScanReach bytes
// after it may be read).
inline void StoreLine(RecordWriter& writer, const uint8_t* first, int column) {
  const uint8_t* end = first + column;
  const uint8_t* text = SkipBlanks(first, end);
  LineHeader header{0, 0};
  if (text < end) {
    // text[0] is not a blank, so the trailing run stops in front of it.
    if (settings.stripTrailing == 1) {
      while (end[-1] == ' ') --end;
    }
    header.length = static_cast<int16_t>(end - text);
    header.indent = static_cast<int16_t>(text - first);
  }
  int recordSize = static_cast<int>(sizeof header) + header.length;
  if (recordSize > kBlockSize - writer.used) {
    writer.block->used = writer.used;
    FinishBlock(writer.block);
    TextBlock* fresh = NewTextBlock();
    writer.block->next = fresh;
    writer = RecordWriter{fresh, fresh->data, 0};
  }
  uint8_t* record = writer.data + writer.used;
  std::memcpy(record, &header, sizeof header);
  CopyText(record + sizeof header, text, header.length);
  writer.used += recordSize;
}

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

constexpr size_t kPage = 4096;

// A mapped file that shrinks while it is read loses the pages past its new
// end, and reading one of them raises SIGBUS: the run then ends with the read
// error of the file the page belongs to. The messages are made when the file
// is mapped, since the handler may only write.
struct WatchedMapping {
  const uint8_t* first = nullptr;
  const uint8_t* last = nullptr;
  char* message = nullptr;
  int length = 0;
};
WatchedMapping watchedMappings[2];

void EndOnBusError(int, siginfo_t* info, void*) {
  const uint8_t* address = static_cast<const uint8_t*>(info->si_addr);
  for (const WatchedMapping& watched : watchedMappings) {
    if (watched.message != nullptr && address >= watched.first && address < watched.last) {
      ssize_t written = write(STDERR_FILENO, watched.message, static_cast<size_t>(watched.length));
      static_cast<void>(written);
      _exit(2);
    }
  }
  // Not a mapped file's fault: the default action, when the access is retried.
  signal(SIGBUS, SIG_DFL);
}

void WatchMapping(const MappedBytes& bytes, const char* name) {
  static bool handlerSet = false;
  if (!handlerSet) {
    struct sigaction action {};
    action.sa_sigaction = EndOnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
    handlerSet = true;
  }
  for (WatchedMapping& watched : watchedMappings) {
    if (watched.message != nullptr) continue;
    int length = std::snprintf(nullptr, 0, "Read error for file %s\n", name);
    watched.message = static_cast<char*>(CheckedMalloc(static_cast<size_t>(length) + 1));
    std::snprintf(watched.message, static_cast<size_t>(length) + 1, "Read error for file %s\n",
                  name);
    watched.length = length;
    watched.first = static_cast<const uint8_t*>(bytes.area);
    watched.last = watched.first + bytes.areaSize;
    return;
  }
}

void UnwatchMapping(const MappedBytes& bytes) {
  for (WatchedMapping& watched : watchedMappings) {
    if (watched.message == nullptr || watched.first != bytes.area) continue;
    std::free(watched.message);
    watched = WatchedMapping{};
  }
}

}  // namespace

bool MapInput(int handle, const char* name, MappedBytes& bytes) {
  struct stat status;
  if (!mapInputFiles || fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size <= 0 || static_cast<uint64_t>(status.st_size) > kMaxMappedBytes) {
    return false;
  }
  size_t size = static_cast<size_t>(status.st_size);
  size_t fileSpan = (size + kPage - 1) & ~(kPage - 1);
  size_t areaSize = fileSpan + kPage;
  void* area = mmap(nullptr, areaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return false;
  if (mmap(area, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, handle, 0) == MAP_FAILED) {
    munmap(area, areaSize);
    return false;
  }
#if defined(MADV_POPULATE_READ)
  // All of the file is about to be read: its pages in one call.
  madvise(area, fileSpan, MADV_POPULATE_READ);
#endif
  bytes = MappedBytes{static_cast<const uint8_t*>(area), size, area, areaSize};
  WatchMapping(bytes, name);
  static_cast<uint8_t*>(area)[size] = kReturn;
  return true;
}

namespace {

// The length of the bytes two mapped files begin with in common.
size_t CommonPrefixLength(const MappedBytes& one, const MappedBytes& two) {
  constexpr size_t kStep = 4096;
  size_t limit = std::min(one.size, two.size);
  size_t offset = 0;
  while (offset + kStep <= limit && std::memcmp(one.data + offset, two.data + offset, kStep) == 0)
    offset += kStep;
  while (offset < limit && one.data[offset] == two.data[offset]) ++offset;
  return offset;
}

// Whether the scanner ends a line at bytes[at], `common` bytes being known:
// at an LF, or at a CR whose next byte is known and no LF (a CR LF ends at
// its LF).
inline bool EndsLine(const uint8_t* bytes, size_t at, size_t common) {
  if (bytes[at] == kLineFeed) return true;
  return bytes[at] == kReturn && at + 1 < common && bytes[at + 1] != kLineFeed;
}

// The lines of `bytes` whose ends lie in its first `common` bytes, counted as
// the scanner ends lines (EndsLine): a CR counts only when the byte after it
// is among the common ones too, so that both files end the line at the same
// place; a Ctrl-Z ends the count, as it ends the file. Sets `rest` to the
// offset after the last end. Sixteen bytes at a time, where each byte that
// ends a line adds one to its lane of byte counters.
int CountCommonLines(const uint8_t* bytes, size_t common, size_t& rest) {
  const void* endOfFile = std::memchr(bytes, kEndOfFile, common);
  if (endOfFile != nullptr)
    common = static_cast<size_t>(static_cast<const uint8_t*>(endOfFile) - bytes);
  int lines = 0;
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
  const __m128i carriageReturn = _mm_set1_epi8(kReturn);
  // A block and the byte after it must be known; a byte counter takes at
  // most 255 blocks.
  while (at + 16 < common) {
    __m128i counters = _mm_setzero_si128();
    for (int blocks = 0; blocks < 255 && at + 16 < common; ++blocks, at += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      __m128i ends = _mm_or_si128(
          _mm_cmpeq_epi8(chunk, lineFeed),
          _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn)));
      counters = _mm_sub_epi8(counters, ends);
    }
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; at < common; ++at) lines += EndsLine(bytes, at, common);
  rest = 0;
  for (size_t last = common; last > 0; --last) {
    if (EndsLine(bytes, last - 1, common)) {
      rest = last;
      break;
    }
  }
  return lines;
}

}  // namespace

void PrefaultHeap(size_t bytes) {
#if defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)
  if (bytes < 16 * kPage) return;
  void* area = std::malloc(bytes);
  if (area == nullptr) return;
  uintptr_t first = (reinterpret_cast<uintptr_t>(area) + kPage - 1) & ~(kPage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(area) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  std::free(area);
#else
  static_cast<void>(bytes);
#endif
}

void UnmapBytes(MappedBytes& bytes) {
  if (bytes.data == nullptr) return;
  UnwatchMapping(bytes);
  munmap(bytes.area, bytes.areaSize);
  bytes = MappedBytes{};
}

TextBlock* NewTextBlock() {
  TextBlock* block = static_cast<TextBlock*>(CheckedMalloc(sizeof(TextBlock)));
  block->next = nullptr;
  block->data = static_cast<uint8_t*>(CheckedMalloc(kBlockSize + kCopyReach));
  block->used = 0;
  return block;
}

int OpenInput(const char* path, const char* name) {
  int handle;
  do {
    handle = open(path, O_RDONLY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ReportOpenFailure(errno, name);
  struct stat status;
  if (fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) {
    Fatal("Unable to open file %s\n", name);
  }
  return handle;
}

int ReadChunk(int handle, uint8_t* buffer, const char* name) {
  ssize_t count;
  do {
    count = read(handle, buffer, kChunkSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) Fatal("Read error for file %s\n", name);
  if (count == kChunkSize) return kChunkSize;
  if (count == 0) {
    buffer[0] = kEndOfFile;
    count = 1;
  }
  buffer[count] = kReturn;
  return static_cast<int>(count);
}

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
int LoadFile(const char* path, const char* name, TextBlock* firstBlock, PrefixSharing* sharing) {
  RecordWriter writer{firstBlock, firstBlock->data, 0};
  int stored = 0;
  int column = 0;
  uint8_t line[kMaxColumns + kScanReach] = {};
  // Only what is read is touched: a small file needs the first page alone,
  // a mapped one none.
  uint8_t buffer[kChunkSize + 1 + kScanReach];
  // What follows a mapping's bytes: the end of the file.
  uint8_t endChunk[1 + 1 + kScanReach] = {kEndOfFile, kReturn};

  int handle = OpenInput(path, name);
  MappedBytes mapped;
  const uint8_t* chunk = buffer;
  const uint8_t* end;
  // The bytes FindSpecial and SkipBlanks may read past the data are defined.
  auto readChunk = [&] {
    int length = ReadChunk(handle, buffer, name);
    std::memset(buffer + length + 1, 0, kScanReach);
    return buffer + length;
  };
  if (MapInput(handle, name, mapped)) {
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
    if (mapped.data != nullptr && sharing->bytesOne.data != nullptr) {
      size_t common = CommonPrefixLength(sharing->bytesOne, mapped);
      size_t rest = mapped.size;
      if (common == mapped.size && common == sharing->bytesOne.size) {
        stored = sharing->countOne;
      } else {
        stored = CountCommonLines(mapped.data, common, rest);
      }
      scan += rest;
    }
    UnmapBytes(sharing->bytesOne);
    sharing->sharedLines = stored;
  }
  // The stored lines take about what is left of the file.
  struct stat status;
  if (mapped.data != nullptr) {
    PrefaultHeap(static_cast<size_t>(end - scan));
  } else if (fstat(handle, &status) == 0 && S_ISREG(status.st_mode)) {
    PrefaultHeap(static_cast<size_t>(status.st_size));
  }
  if (stored == 0 && *scan == kEndOfFile) Fatal("File %s is empty\n", name);
  const uint8_t* inPlace = scan;
  SpecialFinder finder;

  auto takeOutOfPlace = [&] {
    if (inPlace == nullptr) return;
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
    int count = static_cast<int>(special - scan);
    if (column + count > kMaxColumns) ReportLongLine(stored + 1, name);
    if (inPlace == nullptr) std::memcpy(line + column, scan, static_cast<size_t>(count));
    column += count;
    scan = special;

    uint8_t c = *scan;
    if (c == kTab) {
      takeOutOfPlace();
      int blanks = settings.tabWidth - column % settings.tabWidth;
      if (column + blanks > kMaxColumns) ReportLongLine(stored + 1, name);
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
    if (stored == kMaxLines) {
      Fatal("File %s contains more than %d lines\n", name, kMaxLines);
    }
    StoreLine(writer, inPlace != nullptr ? inPlace : line, column);
    ++stored;
    if (*scan == kEndOfFile) break;
    column = 0;
    if (*scan == kLineFeed) ++scan;
    inPlace = scan;
  }

  if (handle >= 0) close(handle);
  // File one's bytes stay for file two's load to compare with.
  if (sharing != nullptr && sharing->tableOne == nullptr) {
    sharing->bytesOne = mapped;
  } else {
    UnmapBytes(mapped);
  }
  writer.block->next = nullptr;
  writer.block->used = writer.used;
  FinishBlock(writer.block);
  return stored;
}

void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock,
                    const PrefixSharing* sharing) {
  int shared = sharing != nullptr ? sharing->sharedLines : 0;
  if (shared > 0 && table != sharing->tableOne) {
    std::memcpy(table, sharing->tableOne, sizeof(LineRef) * static_cast<size_t>(shared));
  }
  TextBlock* block = firstBlock;
  int offset = 0;
  for (int i = shared; i < count; ++i) {
    LineRef line = block->data + offset + sizeof(LineHeader);
    table[i] = line;
    offset += static_cast<int>(sizeof(LineHeader)) + LineLength(line);
    if (offset == block->used && block->next != nullptr) {
      TextBlock* next = block->next;
      std::free(block);
      block = next;
      offset = 0;
    }
  }
  // File two's first area holds nothing when all its lines are shared.
  if (block->used == 0) std::free(block->data);
  std::free(block);
}
