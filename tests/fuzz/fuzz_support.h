// What the fuzz targets share: an error that would end the process comes
// back to the target instead, the input is a file that the code under test
// opens by name, and files are loaded as a run loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/line_store.h"
#include "input/loader.h"

// Thrown from the fatal cleanup, before the message would be printed.
struct FatalEnd {};

// Runs `body` with the cleanup that throws FatalEnd in place; true when the
// body ended through Fatal. What the body had opened, mapped or allocated
// is the caller's to release.
bool EndsInFatal(void (*body)(void*), void* context);

template <typename Body>
bool EndsInFatal(Body&& body) {
  return EndsInFatal([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// An input held in memory (a memfd) and reached by a path, so that the code
// under test opens, maps and reads it as it would a regular file.
class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Replaces the contents; returns the path.
  const char* Fill(const uint8_t* data, size_t size);
  const char* path() const { return path_; }

 private:
  int handle_;
  char path_[32];
};

// The lowest free file handle: the one the code under test gets next.
int NextFreeHandle();
// Closes `handle` when it is open: what an error path left open.
void CloseIfOpen(int handle);

// Unmaps what a load that ended through Fatal left mapped of the InputFiles:
// each mapping of one, with the page of zeros after it.
void UnmapInputFiles();

// A file loaded as the run loads it, with the data areas of its chain, which
// the run keeps to the end of the process and a target frees.
struct LoadedFile {
  LineRef* table = nullptr;
  int count = 0;
  std::vector<uint8_t*> areas;
};

// LoadFile and BuildLineTable as the run calls them: file one's load has
// sharing.tableOne null, and file two's table is file one's own when every
// line was shared. False when the load ended through Fatal; nothing of it is
// then left but what sharing holds.
bool LoadAsTheRunDoes(const char* path, PrefixSharing& sharing, LoadedFile& file);

// Frees the data areas, and the table unless it is `keptTable`.
void FreeLoadedFile(LoadedFile& file, const LineRef* keptTable = nullptr);

// Stops the fuzzer with a message when `condition` is false.
#define FUZZ_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
