// The binding of the screen layer to a display and a keyboard: the real
// terminal, or an in-memory fake for tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct KeyPair {
  uint8_t character;
  uint8_t scan;
};

// What the display is, as the start-up checks need it.
struct TerminalInfo {
  bool textMode;  // a usable character display on both standard streams
  int columns;
  int rows;
  bool colour;  // false: the monochrome-compatible mode
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Takes over the display (or only describes it when textMode comes back false).
  virtual TerminalInfo Open() = 0;
  // Leaves the display exactly as Open found it.
  virtual void Close() = 0;
  // One row of 80 cells, (character, attribute) each, in code page 437.
  virtual void WriteRow(int row, const uint8_t* cells) = 0;
  // The whole screen at once: `rows` rows of 80 cells.
  virtual void WriteScreen(const uint8_t* cells, int rows) = 0;
  // Ends a flush: what WriteRow wrote becomes visible.
  virtual void Update() = 0;
  virtual void SetCursor(int row, int col) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Waits for one key.
  virtual KeyPair ReadKey() = 0;
};

// The terminal the screen layer uses; the real one unless a test set another.
Terminal& CurrentTerminal();
void UseTerminal(Terminal* terminal);  // nullptr: the real terminal again

// A scripted terminal: keys go in, flushed rows and the cursor come out.
// When its keys run out the test fails and Esc is returned, so a wrong loop
// never hangs the suite.
class FakeTerminal : public Terminal {
 public:
  FakeTerminal(int rows = 25, int columns = 80, bool colour = true);
  TerminalInfo Open() override;
  void Close() override;
  void WriteRow(int row, const uint8_t* cells) override;
  void WriteScreen(const uint8_t* cells, int rows) override;
  void Update() override;
  void SetCursor(int row, int col) override;
  void ShowCursor(bool visible) override;
  KeyPair ReadKey() override;

  void PushKey(KeyPair key);
  void PushKeys(const std::vector<KeyPair>& keys);
  // Row r as 80 characters (code page 437 bytes) and as 80 attribute bytes.
  std::string RowText(int row) const;
  std::string RowAttributes(int row) const;

  TerminalInfo info;
  std::vector<uint8_t> cells;  // rows * 160 bytes as last written
  std::deque<KeyPair> keys;
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = true;
  bool open = false;
  int rowWrites = 0;
  int screenWrites = 0;
  int updates = 0;
  int keysRanOut = 0;  // reads after the scripted keys ended

  // Called on every read after the scripted keys ended; tests set it to
  // report a failure (tests/support/fake_terminal_guard.h does so). Unset, a
  // line on standard error says what happened.
  static void (*onKeysRanOut)();
};

// Decoding of the bytes a terminal sends for its keys into the pairs of a PC
// keyboard.
enum class DecodeStatus : uint8_t {
  Key,         // `pair` is the key; `length` bytes were used
  Incomplete,  // the bytes may begin a longer sequence: wait for more
  Ignored,     // `length` bytes that stand for no key of the PC keyboard
};

struct DecodedKey {
  DecodeStatus status;
  KeyPair pair;
  int length;
};

// A terminal's own sequence for a key, as its description gives it.
struct KeySequence {
  const char* bytes;  // NUL-terminated
  KeyPair pair;
};

// Decodes the key at the front of bytes[0, count), count >= 1. `final` says
// that no more bytes will come for it (the short wait ran out), so a lone ESC
// is the Esc key and a cut-off sequence is given up. `utf8`: the terminal
// sends characters in UTF-8. `own` holds the terminal description's
// sequences, tried before the sequences common to xterm, the Linux console,
// rxvt, screen and tmux.
DecodedKey DecodeKey(const uint8_t* bytes, int count, bool final, bool utf8,
                     const KeySequence* own = nullptr, int ownCount = 0);

// The key capabilities of a terminal description that DecodeKey is given as
// the terminal's own sequences, with the pair of each.
struct KeyCapability {
  const char* name;
  KeyPair pair;
};
extern const KeyCapability kKeyCapabilities[];
extern const int kKeyCapabilityCount;

// How one attribute byte shows on a terminal. Colours are numbered as the
// terminal numbers them (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, 8 to 15 their bright forms).
struct CellStyle {
  uint8_t foreground;
  uint8_t background;
  bool bold;
  bool blink;
  bool reverse;
};

// `colour` false: the terminal shows no colours (or must not), and the byte
// is read as on a monochrome display. `sixteenColours`: bright foregrounds
// are colours 8 to 15 rather than bold.
CellStyle StyleOfAttribute(uint8_t attribute, bool colour, bool sixteenColours);
