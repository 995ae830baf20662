// The binding of the screen layer to a display and a keyboard: the real
// terminal unless a test put another in its place.
#pragma once

#include <cstdint>

#include "viewer/screen/text_cells.h"

// A keystroke as the PC keyboard gives it.
struct KeyPair {
  uint8_t character;
  uint8_t scan;
};

// What the display is, as the start-up checks need it.
struct TerminalInfo {
  bool textMode;  // a usable character display for output and a keyboard
  int columns;
  int rows;
  bool colour;  // false: the monochrome-compatible mode
  bool utf8;    // the display shows characters in UTF-8 (the locale's codeset)
};

// What the terminal gives while the viewer waits: a key, or a new size.
struct TerminalInput {
  bool resized;  // the display now has `columns` x `rows`; no key
  KeyPair key;
  int columns;
  int rows;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Takes over the display (or only describes it when textMode comes back false).
  virtual TerminalInfo Open() = 0;
  // Whether Open would find a keyboard and a character display, asked
  // without taking either over.
  virtual bool HasTextDisplay() { return true; }
  // Leaves the display exactly as Open found it.
  virtual void Close() = 0;
  // `count` cells from column 0 of `row`. A wide character's right half
  // (kWideRightHalf) is drawn by its left half.
  virtual void WriteRow(int row, const Cell* cells, int count) = 0;
  // The whole screen at once: `rows` rows of `columns` cells.
  virtual void WriteScreen(const Cell* cells, int rows, int columns) = 0;
  // Ends a flush: what WriteRow wrote becomes visible.
  virtual void Update() = 0;
  virtual void SetCursor(int row, int col) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Waits for one key or a change of size. After a change of size the
  // display is blank until it is written again.
  virtual TerminalInput ReadInput() = 0;
  // The same wait, which also ends, returning true, once `fd` can take
  // bytes; false with `input` read as ReadInput reads it. Here (a terminal
  // that never waits): true when `fd` takes bytes now, else the next input.
  virtual bool ReadInputOrRoom(int fd, TerminalInput& input);
  // An input that is there already, without waiting for one: true with
  // `input` set, false when none is. A sequence begun waits only the short
  // wait for its rest. Here (a terminal that never has one waiting): false.
  virtual bool PollInput(TerminalInput& input);
  // The display drawn again whole from what was last written, for when
  // something else may have written over it.
  virtual void Repaint() {}
};

// The terminal the screen layer uses; the real one unless a test set another.
Terminal& CurrentTerminal();
void UseTerminal(Terminal* terminal);  // nullptr: the real terminal again
