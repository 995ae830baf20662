// Mapping an input file whole (MapInput, UnmapBytes), the SIGBUS handler
// that turns a page lost by a file cut shorter into the file's read error,
// and the comparison of two files' bytes through their mappings.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/characters.h"
#include "base/memory.h"
#include "base/settings.h"
#include "input/input_file.h"
#include "input/loader.h"
#include "input/loader_internal.h"

bool mapInputFiles = true;

namespace {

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

bool MapInput(int handle, const char* name, MappedBytes& bytes, bool populate) {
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
  if (populate) madvise(area, fileSpan, MADV_POPULATE_READ);
#else
  static_cast<void>(populate);
#endif
  bytes = MappedBytes{static_cast<const uint8_t*>(area), size, area, areaSize};
  WatchMapping(bytes, name);
  static_cast<uint8_t*>(area)[size] = kReturn;
  return true;
}

void UnmapBytes(MappedBytes& bytes) {
  if (bytes.data == nullptr) return;
  UnwatchMapping(bytes);
  munmap(bytes.area, bytes.areaSize);
  bytes = MappedBytes{};
}

namespace {

// The file at `path` mapped without its pages read in; false when it is not
// mapped, as when it has changed since it was stat'ed.
bool MapForComparison(const char* path, const char* name, MappedBytes& bytes) {
  const int handle = OpenInput(path, name);
  const bool mapped = MapInput(handle, name, bytes, false);
  close(handle);
  return mapped;
}

}  // namespace

bool FilesHoldTheSameBytes(const char* pathOne, const char* nameOne, const char* pathTwo,
                           const char* nameTwo, bool& anyLine) {
  struct stat one;
  struct stat two;
  // A line of tabs alone expands to its bytes times the tab width.
  if (!mapInputFiles || IsStandardInput(pathOne) || IsStandardInput(pathTwo) ||
      stat(pathOne, &one) != 0 || stat(pathTwo, &two) != 0 || !S_ISREG(one.st_mode) ||
      !S_ISREG(two.st_mode) || one.st_size != two.st_size || one.st_size <= 0 ||
      static_cast<uint64_t>(one.st_size) > kMaxMappedBytes ||
      static_cast<uint64_t>(one.st_size) * static_cast<uint64_t>(settings.tabWidth) >=
          static_cast<uint64_t>(INT32_MAX - kScanReach)) {
    return false;
  }
  MappedBytes bytesOne;
  MappedBytes bytesTwo;
  const bool same = MapForComparison(pathOne, nameOne, bytesOne) &&
                    MapForComparison(pathTwo, nameTwo, bytesTwo) &&
                    bytesOne.size == bytesTwo.size &&
                    std::memcmp(bytesOne.data, bytesTwo.data, bytesOne.size) == 0;
  if (same) anyLine = bytesOne.data[0] != kEndOfFile;
  UnmapBytes(bytesOne);
  UnmapBytes(bytesTwo);
  return same;
}
