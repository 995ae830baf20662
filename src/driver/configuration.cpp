#include "driver/configuration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/characters.h"
#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "driver/numbers.h"
#include "input/input_file.h"

namespace {

constexpr char kFileName[] = "OSPREL.INI";

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool IsRegularFile(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The `length` bytes of the directory, a '/' unless they end in one, and
// `name`.
char* JoinPath(const char* directory, size_t length, const char* name) {
  const bool slash = directory[length - 1] == '/';
  const size_t nameLength = std::strlen(name);
  char* path = static_cast<char*>(CheckedMalloc(length + (slash ? 0 : 1) + nameLength + 1));
  std::memcpy(path, directory, length);
  if (!slash) path[length++] = '/';
  std::memcpy(path + length, name, nameLength + 1);
  return path;
}

char* CandidatePath(const char* directory, size_t length) {
  return JoinPath(directory, length, kFileName);
}

// A candidate that exists, or null after freeing it.
char* Existing(char* path) {
  if (IsRegularFile(path)) return path;
  std::free(path);
  return nullptr;
}

// Reads until `count` bytes have come or the file ends, so that a short
// count always means the end of the file; puts a Ctrl-Z after a short piece.
void ReadPiece(ConfigWindow& window, int offset, int count) {
  int filled = 0;
  while (filled < count) {
    ssize_t got =
        read(window.handle, window.bytes + offset + filled, static_cast<size_t>(count - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fatal("Read error for file %s\n", window.path);
    if (got == 0) break;
    filled += static_cast<int>(got);
  }
  if (filled < count) window.bytes[offset + filled] = kEndOfFile;
}

// Steps the scan one byte on, sliding the window when it reaches the end.
void Advance(ConfigWindow& window) {
  if (++window.scan == kWindowSize) RefillWindow(window);
}

// Steps over the character at the scan; false at the end of the text, which
// is never stepped over. CR LF and a CR or an LF alone each end one line.
bool StepOver(ConfigWindow& window) {
  uint8_t c = window.bytes[window.scan];
  if (c == kEndOfFile) return false;
  Advance(window);
  if (c == kReturn && window.bytes[window.scan] == kLineFeed) Advance(window);
  if (c == kReturn || c == kLineFeed) ++window.lineNumber;
  return true;
}

const char* TokenText(const ConfigWindow& window) {
  return reinterpret_cast<const char*>(window.bytes + window.tokenStart);
}
int TokenLength(const ConfigWindow& window) { return window.scan - window.tokenStart; }

// `line` is the keyword's line: a missing value is reported there even when
// the search for it ran on to later lines.
void ReadString(ConfigWindow& window, int line, char*& field) {
  if (NextToken(window) != TokenKind::StringToken) {
    Fatal("String expected on line %d in file %s\n", line, window.path);
  }
  std::free(field);
  field = CopyToken(window.bytes + window.tokenStart + 1, TokenLength(window) - 2);
}

// The number token just read, within its keyword's range.
uint16_t NumberOfToken(const ConfigWindow& window, bool (*accepted)(uint16_t)) {
  int length = TokenLength(window);
  uint16_t value = 0;
  bool valid = length <= 5;
  if (valid) {
    char digits[6];
    std::memcpy(digits, TokenText(window), static_cast<size_t>(length));
    digits[length] = '\0';
    valid = ParseNumber(digits, value) && accepted(value);
  }
  if (!valid) {
    Fatal("Invalid number \"%.*s\" on line %d in file %s\n", length, TokenText(window),
          window.lineNumber, window.path);
  }
  return value;
}

uint16_t ReadNumber(ConfigWindow& window, int line, bool (*accepted)(uint16_t)) {
  if (NextToken(window) != TokenKind::NumberToken) {
    Fatal("Number expected on line %d in file %s\n", line, window.path);
  }
  return NumberOfToken(window, accepted);
}

bool IsAttribute(uint16_t n) { return n <= 255; }

// Seven numbers, and two more for the changed text when an eighth follows;
// whatever else follows the seventh begins the next command.
void ReadAttributes(ConfigWindow& window, int line) {
  for (uint8_t& attribute : settings.attributes)
    attribute = static_cast<uint8_t>(ReadNumber(window, line, IsAttribute));
  settings.attributesGiven = 1;
  const TokenKind next = NextToken(window);
  if (next != TokenKind::NumberToken) {
    window.tokenPending = true;
    window.pendingKind = next;
    return;
  }
  settings.changedAttributes[0] = static_cast<uint8_t>(NumberOfToken(window, IsAttribute));
  settings.changedAttributes[1] = static_cast<uint8_t>(ReadNumber(window, line, IsAttribute));
  settings.changedAttributesGiven = 1;
}

TokenKind NextCommandToken(ConfigWindow& window) {
  if (!window.tokenPending) return NextToken(window);
  window.tokenPending = false;
  return window.pendingKind;
}

uint8_t ReadYesOrNo(ConfigWindow& window, int line) {
  if (NextToken(window) == TokenKind::WordToken) {
    int keyword = FindKeyword(TokenText(window), TokenLength(window));
    if (keyword == kYes) return 1;
    if (keyword == kNo) return 0;
  }
  Fatal("\"YES\" or \"NO\" expected on line %d in file %s\n", line, window.path);
}

char*& MarkerField(int keyword) {
  switch (keyword) {
    case kOneStart:
      return settings.oneStart;
    case kOneEnd:
      return settings.oneEnd;
    case kTwoStart:
      return settings.twoStart;
    default:
      return settings.twoEnd;
  }
}

// Reads the value that `keyword`, found on `line`, takes and applies it.
void ApplyCommand(ConfigWindow& window, int keyword, int line) {
  switch (keyword) {
    case kOneStart:
    case kOneEnd:
    case kTwoStart:
    case kTwoEnd:
      ReadString(window, line, MarkerField(keyword));
      break;
    case kHeight:
      settings.screenLines = static_cast<int16_t>(
          ReadNumber(window, line, [](uint16_t n) { return n == 25 || n == 43 || n == 50; }));
      break;
    case kTabWidth:
      settings.tabWidth = static_cast<int16_t>(
          ReadNumber(window, line, [](uint16_t n) { return n >= 2 && n <= 64; }));
      break;
    case kAttributes:
      ReadAttributes(window, line);
      break;
    case kWholeLines:
      settings.wholeLines = 1;
      break;
    case kBlackAndWhite:
      settings.monochrome = 1;
      break;
    case kTabsOut:
      settings.tabsOut = 1;
      break;
    case kIgnore:
      settings.ignoreLeading = 1;
      break;
    case kCase:
      settings.ignoreCase = 1;
      break;
    case kQuiet:
      settings.quiet = 1;
      break;
    case kShadow:
      settings.shadow = ReadYesOrNo(window, line);
      break;
    case kWorking:
      settings.showWorking = ReadYesOrNo(window, line);
      break;
    case kTrailing:
      settings.stripTrailing = ReadYesOrNo(window, line);
      break;
    case kLimits:
      settings.limits = ReadYesOrNo(window, line);
      break;
    default:  // SNOWCONTROL, EXPANDED, EXTENDED: checked, with no effect
      ReadYesOrNo(window, line);
      break;
  }
}

}  // namespace

void ReadConfiguration() {
  char* currentDirectory = getcwd(nullptr, 0);
  if (currentDirectory == nullptr && errno == ENOMEM) OutOfMemory();
  char* userDirectory =
      UserConfigurationDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  char* path = FindConfigurationFile(currentDirectory, userDirectory, std::getenv("PATH"));
  std::free(currentDirectory);
  std::free(userDirectory);
  if (path == nullptr) return;
  ReadConfigurationFile(path);
  std::free(path);
}

char* UserConfigurationDirectory(const char* configHome, const char* home) {
  if (configHome != nullptr && configHome[0] == '/') {
    return JoinPath(configHome, std::strlen(configHome), "osprel");
  }
  if (home != nullptr && home[0] == '/') return JoinPath(home, std::strlen(home), ".config/osprel");
  return nullptr;
}

char* FindConfigurationFile(const char* currentDirectory, const char* userDirectory,
                            const char* pathList) {
  for (const char* directory : {currentDirectory, userDirectory}) {
    if (directory == nullptr || *directory == '\0') continue;
    if (char* path = Existing(CandidatePath(directory, std::strlen(directory)))) return path;
  }
  for (const char* entry = pathList; entry != nullptr && *entry != '\0';) {
    const char* end = std::strchr(entry, ':');
    if (end == nullptr) end = entry + std::strlen(entry);
    if (end != entry) {
      if (char* path = Existing(CandidatePath(entry, static_cast<size_t>(end - entry)))) {
        return path;
      }
    }
    entry = *end == ':' ? end + 1 : end;
  }
  return nullptr;
}

void ReadConfigurationFile(const char* path) {
  ConfigWindow window;
  OpenWindow(window, OpenInput(path, path), path);
  for (;;) {
    TokenKind kind = NextCommandToken(window);
    if (kind == TokenKind::EndOfText) break;
    if (kind != TokenKind::WordToken) {
      Fatal("Command expected on line %d in file %s\n", window.lineNumber, path);
    }
    int keyword = FindKeyword(TokenText(window), TokenLength(window));
    if (keyword == kNoKeyword) {
      Fatal("Invalid command \"%.*s\" on line %d in file %s\n", TokenLength(window),
            TokenText(window), window.lineNumber, path);
    }
    if (keywordTable[keyword].value == ValueKind::NotACommand) {
      Fatal("Command expected on line %d in file %s\n", window.lineNumber, path);
    }
    ApplyCommand(window, keyword, window.lineNumber);
  }
  close(window.handle);
}

void OpenWindow(ConfigWindow& window, int handle, const char* path) {
  window.handle = handle;
  window.path = path;
  window.scan = 0;
  window.tokenStart = 0;
  window.lineNumber = 1;
  window.tokenPending = false;
  window.pendingKind = TokenKind::EndOfText;
  ReadPiece(window, 0, kWindowSize);
}

// A state machine over the window. A word or a number ends at the first
// character that can't continue it, which is left for the next call; so a
// Ctrl-Z right after a word first ends the word.
TokenKind NextToken(ConfigWindow& window) {
  enum class State { Between, Word, Number, String } state = State::Between;
  uint8_t quote = 0;
  for (;;) {
    uint8_t c = window.bytes[window.scan];
    switch (state) {
      case State::Between:
        window.tokenStart = window.scan;
        if (c == '"' || c == '\'') {
          state = State::String;
          quote = c;
        } else if (IsLetter(c)) {
          state = State::Word;
        } else if (IsDigit(c)) {
          state = State::Number;
        }
        break;
      case State::Word:
        if (!IsLetter(c)) return TokenKind::WordToken;
        break;
      case State::Number:
        if (!IsDigit(c)) return TokenKind::NumberToken;
        break;
      case State::String:
        if (c == quote) {
          StepOver(window);
          return TokenKind::StringToken;
        }
        if (c == kReturn || c == kLineFeed || c == kEndOfFile) {
          Fatal("End of line or end of file reached before closing quote on line %d in file %s\n",
                window.lineNumber, window.path);
        }
        break;
    }
    if (!StepOver(window)) return TokenKind::EndOfText;
  }
}

// Between tokens the token start is the character just looked at, so only a
// token that is open across the slide can be too long.
void RefillWindow(ConfigWindow& window) {
  if (window.tokenStart < kWindowSlide) {
    Fatal("Token too long on line %d in file %s\n", window.lineNumber, window.path);
  }
  std::memmove(window.bytes, window.bytes + kWindowSlide, kWindowCarry);
  ReadPiece(window, kWindowCarry, kWindowSlide);
  window.scan -= kWindowSlide;
  window.tokenStart -= kWindowSlide;
}

int FindKeyword(const char* word, int length) {
  for (int index = 0; index < static_cast<int>(sizeof keywordTable / sizeof keywordTable[0]);
       ++index) {
    const Keyword& entry = keywordTable[index];
    if (length < entry.leastLetters || length > static_cast<int>(std::strlen(entry.name))) {
      continue;
    }
    int matched = 0;
    while (matched < length && UpperLetter(static_cast<uint8_t>(word[matched])) ==
                                   static_cast<uint8_t>(entry.name[matched])) {
      ++matched;
    }
    if (matched == length) return index;
  }
  return kNoKeyword;
}

char* CopyToken(const uint8_t* start, int count) {
  return CopyString(reinterpret_cast<const char*>(start), static_cast<size_t>(count));
}
