/*
 * Holds the run's global state and the routines that allocate for it or end it. A failed
 * allocation goes through OutOfMemory to Fatal, which runs the registered cleanup, prints the
 * message and leaves by EndProcess with status 2, so callers of the checked allocators need no
 * null test. One cleanup is held at a time: registering another replaces it.
 */
#include "driver/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Settings settings;
char* fileOneName = nullptr;
char* fileTwoName = nullptr;
char* fileOnePath = nullptr;
char* fileTwoPath = nullptr;

namespace {

void (*fatalCleanup)() = nullptr;

}  // namespace

void PrintBanner() {
  std::fputs(
      "Osprel, Version 1.40\n"
      "Copyright (c) the Osprel developers.  Free to use, copy and change.\n"
      "A line-by-line comparator of two text files with a full-screen viewer.\n"
      "Report problems to the Osprel project's issue tracker.\n"
      "\n",
      stderr);
}

void EndProcess(int status) {
  std::fflush(stdout);
  std::exit(status);
}

void SetFatalCleanup(void (*cleanup)()) { fatalCleanup = cleanup; }

void Fatal(const char* format, ...) {
  if (fatalCleanup != nullptr) {
    void (*cleanup)() = fatalCleanup;
    // Cleared before the call, so that a Fatal raised inside the cleanup prints its message and
    // exits instead of entering the cleanup again.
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

void* CheckedMalloc(size_t size) {
  // malloc(0) may return null, which would pass for a failure, so one byte is asked for instead.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) OutOfMemory();
  return block;
}

void* CheckedRealloc(void* block, size_t size) {
  void* grown = std::realloc(block, size == 0 ? 1 : size);
  if (grown == nullptr) OutOfMemory();
  return grown;
}

char* CopyString(const char* text, size_t length) {
  char* copy = static_cast<char*>(CheckedMalloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* CopyString(const char* text) { return CopyString(text, std::strlen(text)); }

bool ParseNumber(const char* text, uint16_t& result) {
  if (*text == '-') return false;
  if (*text == '+') ++text;
  if (*text < '0' || *text > '9') return false;
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    unsigned digit = static_cast<unsigned>(*text - '0');
    // 65536 stops here: value has reached 6553 and the last digit is above 5.
    if (value > 6553 || (value == 6553 && digit > 5)) return false;
    value = value * 10 + digit;
  }
  result = static_cast<uint16_t>(value);
  return true;
}

int DigitCount(uint16_t value) {
  if (value < 10) return 1;
  if (value < 100) return 2;
  if (value < 1000) return 3;
  if (value < 10000) return 4;
  return 5;
}
