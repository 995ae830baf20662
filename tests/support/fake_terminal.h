// A scripted terminal for the viewer's tests: keys and changes of size go in,
// flushed rows and the cursor come out. When its input runs out the running
// test fails and Esc is returned, so a wrong loop never hangs the suite; a
// loop that Esc does not end stops the test binary after a thousand reads.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "viewer/screen/terminal.h"

class FakeTerminal : public Terminal {
 public:
  FakeTerminal(int rows = 25, int columns = 80, bool colour = true);
  TerminalInfo Open() override;
  void Close() override;
  void WriteRow(int row, const Cell* rowCells, int count) override;
  void WriteScreen(const Cell* screenCells, int rows, int columns) override;
  void Update() override;
  void SetCursor(int row, int col) override;
  void ShowCursor(bool visible) override;
  TerminalInput ReadInput() override;
  // Takes from typedAhead, the keys typed while the viewer is busy.
  bool PollInput(TerminalInput& input) override;
  void Repaint() override { ++repaints; }

  void PushKey(KeyPair key);
  void PushKeys(const std::vector<KeyPair>& keys);
  // The terminal takes columns x rows when this input is read: its cells are
  // blank (never written) until the screen writes them again.
  void PushResize(int columns, int rows);

  // Row r, one character per column: as code page 437 bytes (a character
  // that is no glyph of it becomes '?', a cell never written '\0'), as
  // attribute bytes, as cells, and as the UTF-8 text a user reads (a wide
  // character once, its combining marks after it).
  std::string RowText(int row) const;
  std::string RowAttributes(int row) const;
  std::vector<Cell> RowCells(int row) const;
  std::string RowUtf8(int row) const;

  TerminalInfo info;
  std::vector<Cell> cells;  // info.rows x info.columns as last written
  std::deque<TerminalInput> inputs;
  // What a look for keys without waiting finds, and how often it looked.
  std::deque<TerminalInput> typedAhead;
  int polls = 0;
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = true;
  bool open = false;
  int rowWrites = 0;
  int screenWrites = 0;
  int updates = 0;
  int repaints = 0;    // whole-display redraws asked for
  int keysRanOut = 0;  // reads after the scripted input ended

  // Called on every read after the scripted input ended; it fails the
  // running test unless a test put another in its place.
  static void (*onKeysRanOut)();

 private:
  const Cell* RowStart(int row) const;
};

// `glyph` in UTF-8.
void AppendUtf8(std::string& out, char32_t glyph);

// `count` cells as code page 437 bytes, as FakeTerminal::RowText reads them,
// and as their attribute bytes.
std::string CellText(const Cell* cells, int count);
std::string CellAttributes(const Cell* cells, int count);
