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
  bool textMode;      // a usable character display on both standard streams
  int columns;
  int rows;
  bool colour;        // false: the monochrome-compatible mode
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
};
