#include "input/line_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/settings.h"

LineRef* lineTableOne = nullptr;
LineRef* lineTableTwo = nullptr;
int16_t lineCountOne = 0;
int16_t lineCountTwo = 0;

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;  // Ctrl-Z

// What one LoadFile call has assembled so far.
struct Loader {
  const char* name;
  TextBlock* block;  // the block that receives the next record
  int stored;        // lines stored
  int column;        // characters in `line`
  uint8_t line[kMaxColumns];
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

[[noreturn]] void ReportLongLine(const Loader& loader) {
  Fatal("Line %d in file %s exceeds %d characters\n", loader.stored + 1, loader.name, kMaxColumns);
}

// Nothing refers into a block before BuildLineTable, so the area may move.
void FinishBlock(TextBlock* block) {
  block->data = static_cast<uint8_t*>(CheckedRealloc(block->data, block->used));
}

void StoreLine(Loader& loader) {
  const uint8_t* text = loader.line;
  const uint8_t* end = loader.line + loader.column;
  while (text < end && *text == ' ') ++text;
  LineHeader header{0, 0};
  if (text < end) {
    // text[0] is not a blank, so the trailing run stops in front of it.
    if (settings.stripTrailing == 1) {
      while (end[-1] == ' ') --end;
    }
    header.length = static_cast<int16_t>(end - text);
    header.indent = static_cast<int16_t>(text - loader.line);
  }
  int recordSize = static_cast<int>(sizeof header) + header.length;
  if (recordSize > kBlockSize - loader.block->used) {
    FinishBlock(loader.block);
    TextBlock* fresh = NewTextBlock();
    loader.block->next = fresh;
    loader.block = fresh;
  }
  uint8_t* record = loader.block->data + loader.block->used;
  std::memcpy(record, &header, sizeof header);
  std::memcpy(record + sizeof header, text, static_cast<size_t>(header.length));
  loader.block->used += recordSize;
}

}  // namespace

TextBlock* NewTextBlock() {
  TextBlock* block = static_cast<TextBlock*>(CheckedMalloc(sizeof(TextBlock)));
  block->next = nullptr;
  block->data = static_cast<uint8_t*>(CheckedMalloc(kBlockSize));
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
// there), so it tests for the end of the data only at CR, LF and Ctrl-Z; a CR
// found at the end is the sign to read the next chunk, never a file byte. A CR
// that ends a chunk is matched with an LF that begins the next one. Ctrl-Z
// ends the file wherever it stands, after storing a partial line before it.
int LoadFile(const char* path, const char* name, TextBlock* firstBlock) {
  Loader loader;
  loader.name = name;
  loader.block = firstBlock;
  loader.block->used = 0;
  loader.stored = 0;
  loader.column = 0;
  uint8_t buffer[kChunkSize + 1];
  buffer[kChunkSize] = kReturn;

  int handle = OpenInput(path, name);
  const uint8_t* end = buffer + ReadChunk(handle, buffer, name);
  const uint8_t* scan = buffer;
  if (*scan == kEndOfFile) Fatal("File %s is empty\n", name);

  for (;;) {
    uint8_t c = *scan;
    if (c == kTab) {
      int blanks = settings.tabWidth - loader.column % settings.tabWidth;
      if (loader.column + blanks > kMaxColumns) ReportLongLine(loader);
      std::memset(loader.line + loader.column, ' ', static_cast<size_t>(blanks));
      loader.column += blanks;
      ++scan;
    } else if (c == kReturn || c == kLineFeed || c == kEndOfFile) {
      if (scan == end) {
        end = buffer + ReadChunk(handle, buffer, name);
        scan = buffer;
        continue;
      }
      if (c == kEndOfFile && loader.column == 0) break;
      if (c == kReturn && ++scan == end) {
        end = buffer + ReadChunk(handle, buffer, name);
        scan = buffer;
      }
      if (loader.stored == kMaxLines) {
        Fatal("File %s contains more than %d lines\n", name, kMaxLines);
      }
      StoreLine(loader);
      ++loader.stored;
      if (*scan == kEndOfFile) break;
      loader.column = 0;
      if (*scan == kLineFeed) ++scan;
    } else {
      if (loader.column == kMaxColumns) ReportLongLine(loader);
      loader.line[loader.column++] = c;
      ++scan;
    }
  }

  close(handle);
  loader.block->next = nullptr;
  FinishBlock(loader.block);
  return loader.stored;
}

void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock) {
  TextBlock* block = firstBlock;
  int offset = 0;
  for (int i = 0; i < count; ++i) {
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
  std::free(block);
}
