// A scripted terminal for the viewer's tests: keys go in, flushed rows and the
// cursor come out. When its keys run out the running test fails and Esc is
// returned, so a wrong loop never hangs the suite.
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

  // Called on every read after the scripted keys ended; it fails the running
  // test unless a test put another in its place.
  static void (*onKeysRanOut)();
};
