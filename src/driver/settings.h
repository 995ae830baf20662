// Program-wide state shared by every subsystem: the run's settings, the two
// file names, and the one fatal path (a message on standard error, status 2).
#pragma once

#include <cstddef>
#include <cstdint>

// The options of the run: built-in defaults, then OSPREL.INI, then the
// command line. Flags hold 0 or 1. Tests reset it with `settings = Settings{}`.
struct Settings {
  int16_t tabWidth = 8;
  uint8_t stripTrailing = 1;
  uint8_t ignoreLeading = 0;
  uint8_t ignoreCase = 0;
  uint16_t maxEditDistance = 0xFFFF;  // 0xFFFF: no limit
  uint8_t showWorking = 1;
  char* oneStart = nullptr;  // owned marker texts, or none
  char* oneEnd = nullptr;
  char* twoStart = nullptr;
  char* twoEnd = nullptr;
  uint8_t tabsOut = 0;
  int16_t screenLines = 0;  // 0: the display is left as it is
  uint8_t monochrome = 0;
  uint8_t attributes[7] = {0x1B, 0x1C, 0x1A, 0x1E, 0x3F, 0x4F, 0x0F};
  uint8_t attributesGiven = 0;
  int16_t shadow = 2;  // 2: not given; the viewer turns it into 0 or 1
};

inline constexpr uint16_t kNoEditLimit = 0xFFFF;

extern Settings settings;

// The names as finally used: completed from each other, absolute, lower case.
// Owned, NUL-terminated.
extern char* fileOneName;
extern char* fileTwoName;
// The same absolute paths in their own case: what is opened.
extern char* fileOnePath;
extern char* fileTwoPath;

// The four banner lines and the empty line after them, on standard error.
void PrintBanner();

// Ends the process with `status` after flushing standard output.
[[noreturn]] void EndProcess(int status);

// Prints the formatted message on standard error and ends with status 2.
// The terminal is restored first when the viewer owns it.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Out of memory", status 2.
[[noreturn]] void OutOfMemory();

// Registers what must be undone before a fatal exit (the viewer restores the
// terminal); nullptr clears it.
void SetFatalCleanup(void (*cleanup)());

// malloc, realloc and string copies that end through OutOfMemory on failure.
void* CheckedMalloc(size_t size);
void* CheckedRealloc(void* block, size_t size);
char* CopyString(const char* text, size_t length);
char* CopyString(const char* text);

// Unsigned decimal of 0 to 65535; an optional '+' but no '-'. The character
// after the digits is not looked at.
bool ParseNumber(const char* text, uint16_t& result);

// 1 for 0 to 9, ..., 5 for 10000 and above.
int DigitCount(uint16_t value);

#ifdef NDEBUG
#define OSPREL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#include <cassert>
#define OSPREL_ASSERT(condition) assert(condition)
#endif
