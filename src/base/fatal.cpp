#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void (*fatalCleanup)() = nullptr;

}  // namespace

void EndProcess(int status) {
  std::fflush(stdout);
  std::exit(status);
}

void SetFatalCleanup(void (*cleanup)()) { fatalCleanup = cleanup; }

void Fatal(const char* format, ...) {
  if (fatalCleanup != nullptr) {
    void (*cleanup)() = fatalCleanup;
    fatalCleanup = nullptr;
    cleanup();
  }
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  EndProcess(2);
}

void OutOfMemory() { Fatal("Out of memory\n"); }
