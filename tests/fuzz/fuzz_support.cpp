/*
 * Turns an error that would end the process into an exception, so that one process can load many
 * inputs. A load notes the next free handle and runs LoadFile under EndsInFatal; on failure it
 * closes that handle, unmaps the input and frees the block chain. On success it builds the line
 * table, and file one's load leaves its table in the sharing state for file two's, so file one
 * must come first.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/memory.h"

namespace {

constexpr char kInputFileName[] = "osprel-fuzz-input";
// A mapping of an input is followed by one page of zeros (MapInput).
constexpr uintptr_t kMappedPage = 4096;

[[noreturn]] void ThrowFatalEnd() { throw FatalEnd{}; }

}  // namespace

bool EndsInFatal(void (*body)(void*), void* context) {
  // Fatal clears its cleanup before calling it, so it is set for every body.
  SetFatalCleanup(ThrowFatalEnd);
  bool ended = false;
  try {
    body(context);
  } catch (const FatalEnd&) {
    ended = true;
  }
  SetFatalCleanup(nullptr);
  return ended;
}

InputFile::InputFile() : handle_(memfd_create(kInputFileName, MFD_CLOEXEC)) {
  if (handle_ < 0) FuzzCheckFailed("memfd_create", __FILE__, __LINE__);
  std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", handle_);
}

InputFile::~InputFile() { close(handle_); }

const char* InputFile::Fill(const uint8_t* data, size_t size) {
  // Cutting to zero first keeps the tail of a longer earlier input out of a shorter one.
  bool filled = ftruncate(handle_, 0) == 0 &&
                (size == 0 || pwrite(handle_, data, size, 0) == static_cast<ssize_t>(size));
  if (!filled) FuzzCheckFailed("filling the input file", __FILE__, __LINE__);
  return path_;
}

// POSIX gives open the lowest free number, so the answer holds only until something else opens or
// closes a handle.
int NextFreeHandle() {
  int handle = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (handle < 0) FuzzCheckFailed("opening /dev/null", __FILE__, __LINE__);
  close(handle);
  return handle;
}

void CloseIfOpen(int handle) {
  if (fcntl(handle, F_GETFD) != -1) close(handle);
}

void UnmapInputFiles() {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) FuzzCheckFailed("reading /proc/self/maps", __FILE__, __LINE__);
  uintptr_t starts[16];
  uintptr_t ends[16];
  int found = 0;
  char line[512];
  while (found < 16 && std::fgets(line, sizeof line, maps) != nullptr) {
    if (std::strstr(line, kInputFileName) == nullptr) continue;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &starts[found], &ends[found]) == 2) ++found;
  }
  std::fclose(maps);
  // The listed range leaves out the zero page: 0x7000-0x9000 is unmapped as 0x3000 bytes.
  for (int i = 0; i < found; ++i)
    munmap(reinterpret_cast<void*>(starts[i]), ends[i] - starts[i] + kMappedPage);
}

bool LoadAsTheRunDoes(const char* path, PrefixSharing& sharing, LoadedFile& file) {
  // Read before the load, because a successful first load sets tableOne below.
  const bool fileTwo = sharing.tableOne != nullptr;
  TextBlock* first = NewTextBlock();
  const int handle = NextFreeHandle();
  int count = 0;
  if (EndsInFatal([&] { count = LoadFile(path, "fuzz input", first, &sharing); })) {
    CloseIfOpen(handle);
    UnmapInputFiles();
    for (TextBlock* block = first; block != nullptr;) {
      TextBlock* next = block->next;
      std::free(block->data);
      std::free(block);
      block = next;
    }
    return false;
  }
  // BuildLineTable frees the records and an area that holds no line.
  for (TextBlock* block = first; block != nullptr; block = block->next)
    if (block->used > 0) file.areas.push_back(block->data);
  file.count = count;
  // Both counts matter: if file two is the first 3 lines of a 5-line file one, sharedLines equals
  // count but countOne is 5, so it gets its own table.
  if (fileTwo && sharing.sharedLines == count && count == sharing.countOne) {
    file.table = const_cast<LineRef*>(sharing.tableOne);
  } else {
    file.table = static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * count));
  }
  BuildLineTable(file.table, count, first, &sharing);
  if (!fileTwo) {
    sharing.tableOne = file.table;
    sharing.countOne = count;
  }
  return true;
}

void FreeLoadedFile(LoadedFile& file, const LineRef* keptTable) {
  for (uint8_t* area : file.areas) std::free(area);
  // A shared table must be freed once, so one of its two holders passes it as keptTable.
  if (file.table != keptTable) std::free(file.table);
  file = LoadedFile{};
}

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
