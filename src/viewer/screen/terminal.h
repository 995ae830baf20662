// The binding of the screen layer to a display and a keyboard: the real
// terminal unless a test put another in its place.
#pragma once

#include <cstdint>

// A keystroke as the PC keyboard gives it.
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
