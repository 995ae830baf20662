// The run's settings and the two file names: program-wide state that every
// subsystem reads, complete before the run begins.
#pragma once

#include <cstdint>

// The shadow setting before the viewer resolves it: neither YES nor NO given.
inline constexpr int16_t kShadowNotGiven = 2;

// maxEditDistance when /E gives none; /E gives 0 to 65535.
inline constexpr int32_t kNoEditLimit = INT32_MAX;

// The options of the run: built-in defaults, then OSPREL.INI, then the
// command line. Flags hold 0 or 1. Tests reset it with `settings = Settings{}`.
struct Settings {
  int16_t tabWidth = 8;
  uint8_t stripTrailing = 1;
  uint8_t ignoreLeading = 0;
  uint8_t ignoreCase = 0;
  int32_t maxEditDistance = kNoEditLimit;
  uint8_t showWorking = 1;
  uint8_t quiet = 0;         // no banner and no progress text
  char* oneStart = nullptr;  // owned marker texts, or none
  char* oneEnd = nullptr;
  char* twoStart = nullptr;
  char* twoEnd = nullptr;
  uint8_t tabsOut = 0;
  int16_t screenLines = 0;  // 0: the display is left as it is
  uint8_t monochrome = 0;
  uint8_t attributes[7] = {0x1B, 0x1C, 0x1A, 0x1E, 0x3F, 0x4F, 0x0F};
  uint8_t attributesGiven = 0;
  // The changed text of paired deleted and inserted lines: given after the
  // seven attributes, or derived from them when the viewer opens.
  uint8_t changedAttributes[2] = {0, 0};
  uint8_t changedAttributesGiven = 0;
  uint8_t wholeLines = 0;            // changed lines are drawn whole, their words unmarked
  int16_t shadow = kShadowNotGiven;  // 1 YES, 0 NO; the viewer resolves the rest
  // LIMITS YES: files of at most kMaxLines lines of at most kMaxColumns
  // columns, no empty file, and a composite of at most kMaxComposite lines.
  uint8_t limits = 0;
};

extern Settings settings;

// The name that stands for standard input, as given, shown and printed.
inline constexpr char kStandardInputName[] = "-";

// Whether `name` (a name as given, as shown or as opened) stands for
// standard input: it is neither completed nor made absolute, so every other
// name is as the user gave it or absolute, and a file called "-" is given as
// "./-".
bool IsStandardInput(const char* name);

// One of the two files is standard input, so the viewer reads its keys from
// the controlling terminal.
extern bool standardInputIsFile;

// The names shown and printed: completed from each other, then made absolute
// (the lexical form when it is the same file as the name given, else the
// directory the system resolves joined with the base name), every letter in
// the case it was given, as names are case-sensitive. "-" for standard input
// stays as it is, and so does a name whose absolute form does not fit
// PATH_MAX. Owned, NUL-terminated.
extern char* fileOneName;
extern char* fileTwoName;
// The names as given (after completion), in their own case: what is opened, so
// that the kernel resolves them as the shell would.
extern char* fileOnePath;
extern char* fileTwoPath;
