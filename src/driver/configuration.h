// The configuration file OSPREL.INI: found in the current directory, the
// user's configuration directory or along PATH, read through a small sliding
// window, and applied to settings before the command line is read.
#pragma once

#include <cstdint>

// Finds, reads and applies OSPREL.INI; returns when there is none or when it
// has been applied. Every error in the file ends the process with status 2.
void ReadConfiguration();

// The path of the first regular file named OSPREL.INI in currentDirectory,
// then in userDirectory, then in the ':'-separated directories of pathList
// in order (empty entries skipped); any may be null. Owned, or null when
// there is none.
char* FindConfigurationFile(const char* currentDirectory, const char* userDirectory,
                            const char* pathList);

// The user's own directory for the file, from the values of XDG_CONFIG_HOME
// and HOME (either may be null): configHome/osprel when configHome is an
// absolute path, else home/.config/osprel when home is one; a relative or
// empty value is ignored, as the base directory rules ask. Owned, or null.
char* UserConfigurationDirectory(const char* configHome, const char* home);

// Opens the file at `path`, which also names it in the messages, and applies
// its commands to settings.
void ReadConfigurationFile(const char* path);

enum class TokenKind : uint8_t {
  EndOfText = 0,    // a Ctrl-Z, which also marks the end of the data
  WordToken = 1,    // letters A-Z, a-z
  NumberToken = 2,  // digits 0-9
  StringToken = 3,  // "..." or '...', on one line; the text includes both quotes
};

inline constexpr int kWindowSize = 4608;
inline constexpr int kWindowSlide = 4096;  // bytes read at each slide
inline constexpr int kWindowCarry = kWindowSize - kWindowSlide;

// The part of the file that is in memory while it is read. A Ctrl-Z follows
// the data when the file ends within the window; a full window has none and
// is slid when the scan reaches its end.
struct ConfigWindow {
  uint8_t bytes[kWindowSize];
  int scan;        // the next character to look at
  int tokenStart;  // the first character of the current token
  int lineNumber;  // the line of the file at `scan`, from 1
  int handle;
  const char* path;  // names the file in the messages
  // A token already read that the next command begins with: what followed
  // the seventh number of ATTRIBUTES when it was no eighth.
  bool tokenPending;
  TokenKind pendingKind;
};

// Fills the window from `handle` with the first read; the scan starts at the
// first byte, on line 1.
void OpenWindow(ConfigWindow& window, int handle, const char* path);

// The next token, left between window.tokenStart and window.scan.
TokenKind NextToken(ConfigWindow& window);

// Called when the scan has reached the end of a full window: carries the last
// kWindowCarry bytes to the front and reads kWindowSlide more behind them.
void RefillWindow(ConfigWindow& window);

enum class ValueKind : uint8_t {
  String,        // a StringToken
  Number,        // a NumberToken within the keyword's range
  None,          // the keyword alone
  YesOrNo,       // the word YES or NO
  SevenNumbers,  // seven NumberTokens, each 0 to 255, then two more or none
  NotACommand,   // YES and NO, which only stand as values
};

struct Keyword {
  const char* name;
  uint8_t leastLetters;  // the shortest abbreviation accepted
  ValueKind value;
};

// Indexes of keywordTable.
enum KeywordIndex : int {
  kOneStart,
  kOneEnd,
  kTwoStart,
  kTwoEnd,
  kHeight,
  kTabWidth,
  kBlackAndWhite,
  kSnowControl,
  kTabsOut,
  kShadow,
  kAttributes,
  kExpanded,
  kExtended,
  kWorking,
  kIgnore,
  kCase,
  kTrailing,
  kQuiet,
  kLimits,
  kYes,
  kNo,
  kWholeLines,
  kNoKeyword = -1,
};

// Searched in this order; the first entry that the word abbreviates wins.
inline constexpr Keyword keywordTable[] = {
    {"ONESTART", 4, ValueKind::String},
    {"ONEEND", 4, ValueKind::String},
    {"TWOSTART", 4, ValueKind::String},
    {"TWOEND", 4, ValueKind::String},
    {"HEIGHT", 1, ValueKind::Number},
    {"TABWIDTH", 4, ValueKind::Number},
    {"BLACKANDWHITE", 1, ValueKind::None},
    {"SNOWCONTROL", 2, ValueKind::YesOrNo},
    {"TABSOUT", 4, ValueKind::None},
    {"SHADOW", 2, ValueKind::YesOrNo},
    {"ATTRIBUTES", 1, ValueKind::SevenNumbers},
    {"EXPANDED", 3, ValueKind::YesOrNo},
    {"EXTENDED", 3, ValueKind::YesOrNo},
    {"WORKING", 1, ValueKind::YesOrNo},
    {"IGNORE", 1, ValueKind::None},
    {"CASE", 1, ValueKind::None},
    {"TRAILING", 2, ValueKind::YesOrNo},
    {"QUIET", 1, ValueKind::None},
    {"LIMITS", 1, ValueKind::YesOrNo},
    {"YES", 3, ValueKind::NotACommand},
    {"NO", 2, ValueKind::NotACommand},
    // No other keyword begins with WH.
    {"WHOLELINES", 2, ValueKind::None},
};
static_assert(sizeof keywordTable / sizeof keywordTable[0] == kWholeLines + 1);

// The index of the entry that `length` letters at `word` abbreviate (letters
// in either case), or kNoKeyword.
int FindKeyword(const char* word, int length);

// An owned, NUL-terminated copy of `count` bytes at `start`.
char* CopyToken(const uint8_t* start, int count);
