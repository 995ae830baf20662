#include "viewer/screen/screen.h"

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "viewer/screen/terminal.h"

int16_t screenRows = 0;
int16_t initialRows = 0;
int16_t screenColumns = 0;
Cell* cellBuffer = nullptr;
uint8_t* dirtyRows = nullptr;
Pane pane = Pane::WholeScreen;
int16_t lowerPaneTop = 0;
ScreenColours screenColours = {};

namespace {

// More dirty rows than this go to the display as one whole-screen write.
constexpr int kRowWriteLimit = 20;
constexpr uint8_t kShadowAttribute = 0x07;
constexpr uint8_t kBlankAttribute = 0x07;
// Entries 0 to 5 on a monochrome display; entry 6 keeps its colour.
constexpr uint8_t kMonochromeAttributes[6] = {0x07, 0x70, 0x0F, 0x07, 0x70, 0x70};
// The changed text of deleted and inserted lines on a monochrome display:
// underlined, and bright underlined.
constexpr uint8_t kMonochromeChanged[2] = {0x01, 0x09};
constexpr int kFileOneAttr = 1;
constexpr int kChangedOneAttr = 7;
constexpr int kHighlightedKeysAttr = 6;
// What a terminal too small for the viewer shows, on its first line.
constexpr char kLargerTerminal[] = "Osprel needs a terminal of at least 80 x 24";

// Rows the cell buffer was allocated with. The split view lowers screenRows
// while it draws its lower window below that many rows, so bounds are
// checked against the buffer, not against screenRows.
int bufferRows = 0;
bool cursorShown = true;
// The terminal is smaller than the viewer needs: nothing is flushed until it
// has grown (ReadKey waits for that).
bool terminalTooSmall = false;
// F3 or Esc was typed while the terminal was too small: every key is Esc.
bool endingKeys = false;
struct sigaction savedInterrupt;
struct sigaction savedQuit;
bool breakKeysIgnored = false;

Cell* CellAt(int row, int col) { return cellBuffer + row * screenColumns + col; }

void MarkRow(int row) {
  if (row >= 0 && row < bufferRows) dirtyRows[row] = 1;
}

// The cells from (row, col) on that a run of n may touch: a run passes the
// last column into the next row, but never leaves the buffer. Returns the
// usable count.
int CellsAvailable(int row, int col, int n) {
  long start = static_cast<long>(row) * screenColumns + col;
  long end = static_cast<long>(bufferRows) * screenColumns;
  if (start < 0 || start >= end || n <= 0) return 0;
  return static_cast<int>(n < end - start ? n : end - start);
}

// The character of `cell` becomes the glyph of `byte`; its attribute stays.
void SetGlyph(Cell& cell, uint8_t byte) { cell = GlyphCell(byte, cell.attr); }

void IgnoreBreakKeys() {
  if (breakKeysIgnored) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &savedInterrupt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
  breakKeysIgnored = true;
}

void RestoreBreakKeys() {
  if (!breakKeysIgnored) return;
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
  breakKeysIgnored = false;
}

// What a fatal error runs before its message: the terminal back as it was.
void RestoreTerminal() {
  CurrentTerminal().Close();
  RestoreBreakKeys();
  utf8Text = false;
}

template <typename T>
T* AllocateArray(int count) {
  return static_cast<T*>(CheckedMalloc(sizeof(T) * static_cast<size_t>(count)));
}

void FreeBuffers() {
  std::free(cellBuffer);
  std::free(dirtyRows);
  cellBuffer = nullptr;
  dirtyRows = nullptr;
  bufferRows = 0;
}

// Blank cells for screenRows x screenColumns; `dirty`: every row is to be
// flushed.
void AllocateBuffers(bool dirty) {
  FreeBuffers();
  bufferRows = screenRows;
  const int cells = bufferRows * screenColumns;
  cellBuffer = AllocateArray<Cell>(cells);
  for (int cell = 0; cell < cells; ++cell) cellBuffer[cell] = Cell{U' ', {}, kBlankAttribute};
  dirtyRows = AllocateArray<uint8_t>(bufferRows);
  std::memset(dirtyRows, dirty ? 1 : 0, static_cast<size_t>(bufferRows));
}

int16_t Clamped(int value) { return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value); }

// The requested line count when the terminal can show it, else its own.
int16_t ChooseRows(int16_t terminalRows) {
  int16_t wanted = settings.screenLines;
  bool known = wanted == 25 || wanted == 43 || wanted == 50;
  return known && wanted <= terminalRows ? wanted : terminalRows;
}

bool LargeEnough(int columns, int rows) {
  return columns >= kMinimumColumns && rows >= kMinimumRows;
}

// The screen state for a terminal of columns x rows.
void TakeSize(int columns, int rows, bool dirty) {
  screenColumns = Clamped(columns);
  initialRows = Clamped(rows);
  screenRows = ChooseRows(initialRows);
  AllocateBuffers(dirty);
}

// The monochrome option wins over everything the configuration gave; a
// monochrome-compatible display keeps only the colours and shadow given.
// A colour byte with its foreground and background swapped; the bright bit
// stays with the foreground, so that the background never blinks.
uint8_t Swapped(uint8_t attribute) {
  return static_cast<uint8_t>((attribute & 0x07) << 4 | (attribute >> 4 & 0x07) |
                              (attribute & 0x08));
}

void ResolveChangedColours(bool monochromeCompatible) {
  uint8_t* changed = screenColours.attributes + kChangedOneAttr;
  if (settings.monochrome == 1 || (monochromeCompatible && settings.changedAttributesGiven == 0)) {
    std::memcpy(changed, kMonochromeChanged, sizeof kMonochromeChanged);
  } else if (settings.changedAttributesGiven == 1) {
    std::memcpy(changed, settings.changedAttributes, sizeof settings.changedAttributes);
  } else {
    for (int i = 0; i < 2; ++i) changed[i] = Swapped(screenColours.attributes[kFileOneAttr + i]);
  }
}

void ResolveColours(bool monochromeCompatible) {
  static_assert(sizeof screenColours.attributes ==
                sizeof settings.attributes + sizeof settings.changedAttributes);
  std::memcpy(screenColours.attributes, settings.attributes, sizeof settings.attributes);
  const bool monochrome = settings.monochrome == 1;
  screenColours.monochrome = monochrome || monochromeCompatible;
  if (monochrome || (monochromeCompatible && settings.attributesGiven == 0))
    std::memcpy(screenColours.attributes, kMonochromeAttributes, sizeof kMonochromeAttributes);
  ResolveChangedColours(monochromeCompatible);
  if (monochrome) {
    screenColours.shadow = false;
  } else if (settings.shadow == kShadowNotGiven) {
    screenColours.shadow = !monochromeCompatible;
  } else {
    screenColours.shadow = settings.shadow == 1;
  }
}

// Copies the cells of columns [first, first + width) of row `from` to row `to`.
void CopyWindowCells(int from, int to, int first, int width) {
  std::memmove(CellAt(to, first), CellAt(from, first), sizeof(Cell) * static_cast<size_t>(width));
}

// The first screen row of the current window's text area.
int WindowTop() { return pane == Pane::LowerPane ? lowerPaneTop : 1; }

// The terminal, just resized to columns x rows and blank, asks for a larger
// one on its first line.
void AskForLargerTerminal(int columns) {
  constexpr int kLength = sizeof kLargerTerminal - 1;
  Cell line[kLength];
  for (int i = 0; i < kLength; ++i)
    line[i] = GlyphCell(static_cast<uint8_t>(kLargerTerminal[i]), kBlankAttribute);
  Terminal& terminal = CurrentTerminal();
  terminal.WriteRow(0, line, columns < kLength ? columns : kLength);
  terminal.SetCursor(0, 0);
  terminal.Update();
}

// A key typed while the terminal is too small: only F3 and Esc count.
bool EndsWhileTooSmall(KeyCode key) { return key == Key::F3 || key == Key::Esc; }

}  // namespace

void CheckTextDisplay() {
  if (!CurrentTerminal().HasTextDisplay()) Fatal("Text display mode required\n");
}

namespace {

// The inputs that EscTyped read ahead, given before any new one. A few are
// enough: a key typed during a search; once they are full, nothing more is
// read ahead.
constexpr int kHeldInputs = 16;
TerminalInput heldInputs[kHeldInputs];
int heldCount = 0;

}  // namespace

void OpenScreen() {
  heldCount = 0;
  IgnoreBreakKeys();
  TerminalInfo info = CurrentTerminal().Open();
  if (!info.textMode) Fatal("Text display mode required\n");
  SetFatalCleanup(RestoreTerminal);
  if (info.columns < kMinimumColumns) Fatal("Eighty or more display columns required\n");
  if (info.rows < kMinimumRows) Fatal("Twenty-four or more display lines required\n");
  TakeSize(info.columns, info.rows, false);
  pane = Pane::WholeScreen;
  cursorShown = true;
  terminalTooSmall = endingKeys = false;
  utf8Text = info.utf8;
  ResolveColours(!info.colour);
  if (screenRows != initialRows) SetScreenLines(screenRows);
}

// The terminal itself puts back what it showed before (its normal screen, or
// a cleared one where it has no second screen), so the viewer's last screen
// stays in the cell buffer and in a test's terminal for inspection. The
// buffers live on until the next OpenScreen.
void CloseScreen() {
  SetFatalCleanup(nullptr);
  RestoreTerminal();
}

namespace {

// What ReadKey makes of one input: true with `key` set, false when it was
// no key (a size too small to draw in).
bool TakeInput(const TerminalInput& input, KeyCode& key) {
  if (input.resized && LargeEnough(input.columns, input.rows)) {
    terminalTooSmall = false;
    TakeSize(input.columns, input.rows, true);
    key = Key::Resize;
    return true;
  }
  if (input.resized) {
    terminalTooSmall = true;
    AskForLargerTerminal(input.columns);
    return false;
  }
  key = KeyCodeFromPair(input.key.character, input.key.scan);
  if (!terminalTooSmall) return true;
  if (EndsWhileTooSmall(key)) {
    endingKeys = true;
    key = Key::Esc;
    return true;
  }
  return false;
}

}  // namespace

namespace {

bool TakeHeldInput(TerminalInput& input) {
  if (heldCount == 0) return false;
  input = heldInputs[0];
  std::copy(heldInputs + 1, heldInputs + heldCount, heldInputs);
  --heldCount;
  return true;
}

}  // namespace

KeyCode ReadKey() {
  if (endingKeys) return Key::Esc;
  KeyCode key = Key::Esc;
  for (;;) {
    TerminalInput input{};
    if (!TakeHeldInput(input)) input = CurrentTerminal().ReadInput();
    if (TakeInput(input, key)) return key;
  }
}

bool WaitForRoomOrKey(int fd, KeyCode& key) {
  key = Key::Esc;
  if (endingKeys) return false;
  for (;;) {
    TerminalInput input{};
    if (!TakeHeldInput(input) && CurrentTerminal().ReadInputOrRoom(fd, input)) return true;
    if (TakeInput(input, key)) return false;
  }
}

bool EscTyped() {
  if (endingKeys) return true;
  while (heldCount < kHeldInputs) {
    TerminalInput input{};
    if (!CurrentTerminal().PollInput(input)) return false;
    if (!input.resized && KeyCodeFromPair(input.key.character, input.key.scan) == Key::Esc)
      return true;
    heldInputs[heldCount++] = input;
  }
  return false;
}

void RepaintScreen() { CurrentTerminal().Repaint(); }

KeyCode KeyCodeFromPair(uint8_t character, uint8_t scan) {
  if (character == 0) return static_cast<KeyCode>(0x100 + scan);
  if (scan == 0) return static_cast<KeyCode>(0x300 + character);
  if (character == 0xE0) return static_cast<KeyCode>(0x100 + scan);
  if (scan == 0x52 || scan == 0x53) return static_cast<KeyCode>(scan + 0x1B9);
  if (character == 0x0D && scan != 0x32) return Key::Enter;
  if (character == 0x08 && scan == 0x0E) return Key::Backspace;
  if (character == 0x1B && scan == 0x01) return Key::Esc;
  return character;
}

void FlushScreen() {
  if (terminalTooSmall) return;
  Terminal& terminal = CurrentTerminal();
  int rows = screenRows < bufferRows ? screenRows : bufferRows;
  int dirty = 0;
  for (int row = 0; row < rows; ++row) dirty += dirtyRows[row];
  if (dirty > kRowWriteLimit) {
    terminal.WriteScreen(cellBuffer, rows, screenColumns);
    std::memset(dirtyRows, 0, static_cast<size_t>(rows));
  } else {
    for (int row = 0; row < rows; ++row) {
      if (dirtyRows[row] == 0) continue;
      terminal.WriteRow(row, CellAt(row, 0), screenColumns);
      dirtyRows[row] = 0;
    }
  }
  terminal.Update();
}

void ClearRows(int first, int last, uint8_t attr) {
  const ColumnSpan columns = WindowColumns(pane);
  for (int row = first; row <= last; ++row) {
    if (row < 0 || row >= bufferRows) continue;
    Cell* cells = CellAt(row, columns.first);
    for (int col = 0; col < columns.width; ++col) cells[col] = Cell{U' ', {}, attr};
    dirtyRows[row] = 1;
  }
}

// n = screenRows - 3 rows move, one fewer than the text rows: the top one
// goes and the bottom one is left to draw.
void ScrollRowsUp() {
  int n = screenRows - 3;
  int top = WindowTop();
  if (n <= 0 || n > bufferRows - 3 || top < 0 || top + n >= bufferRows) return;
  const ColumnSpan columns = WindowColumns(pane);
  for (int row = top; row < top + n; ++row) {
    CopyWindowCells(row + 1, row, columns.first, columns.width);
    dirtyRows[row] = 1;
  }
}

void ScrollRowsDown() {
  int n = screenRows - 3;
  int top = WindowTop();
  if (n <= 0 || n > bufferRows - 3 || top < 0 || top + n >= bufferRows) return;
  const ColumnSpan columns = WindowColumns(pane);
  for (int row = top + n; row > top; --row) {
    CopyWindowCells(row - 1, row, columns.first, columns.width);
    dirtyRows[row] = 1;
  }
}

// While the terminal is too small its cursor stays on the request; the
// screen drawn once it has grown places the cursor again.
void SetCursor(int row, int col) {
  if (!terminalTooSmall) CurrentTerminal().SetCursor(row, col);
}

void ToggleCursor() {
  cursorShown = !cursorShown;
  CurrentTerminal().ShowCursor(cursorShown);
}

// A terminal cannot be switched between line counts: OpenScreen already
// chose how many of its lines the viewer uses, so nothing is left to do.
void SetScreenLines(int lines) { static_cast<void>(lines); }

void PutText(int row, int col, const char* text) {
  PutChars(row, col, reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

void PutChars(int row, int col, const uint8_t* chars, int n) {
  int count = CellsAvailable(row, col, n);
  Cell* cells = count > 0 ? CellAt(row, col) : nullptr;
  for (int i = 0; i < count; ++i) SetGlyph(cells[i], chars[i]);
  MarkRow(row);
}

void PutCharsAttr(int row, int col, const uint8_t* chars, int n, uint8_t attr) {
  int count = CellsAvailable(row, col, n);
  Cell* cells = count > 0 ? CellAt(row, col) : nullptr;
  for (int i = 0; i < count; ++i) cells[i] = GlyphCell(chars[i], attr);
  MarkRow(row);
}

void PutChar(int row, int col, uint8_t ch) { PutChars(row, col, &ch, 1); }

void FillChars(int row, int col, uint8_t ch, int n) {
  int count = CellsAvailable(row, col, n);
  Cell* cells = count > 0 ? CellAt(row, col) : nullptr;
  for (int i = 0; i < count; ++i) SetGlyph(cells[i], ch);
  MarkRow(row);
}

void FillAttr(int row, int col, uint8_t attr, int n) {
  int count = CellsAvailable(row, col, n);
  Cell* cells = count > 0 ? CellAt(row, col) : nullptr;
  for (int i = 0; i < count; ++i) cells[i].attr = attr;
  MarkRow(row);
}

void PutCells(int row, int col, const Cell* cells, int n) {
  int count = CellsAvailable(row, col, n);
  if (count > 0) std::memcpy(CellAt(row, col), cells, sizeof(Cell) * static_cast<size_t>(count));
  MarkRow(row);
}

void PutCellChars(int row, int col, const Cell* cells, int n) {
  int count = CellsAvailable(row, col, n);
  Cell* target = count > 0 ? CellAt(row, col) : nullptr;
  for (int i = 0; i < count; ++i) {
    const uint8_t attr = target[i].attr;
    target[i] = cells[i];
    target[i].attr = attr;
  }
  MarkRow(row);
}

void HighlightKeys(int row, int count, ...) {
  va_list runs;
  va_start(runs, count);
  for (int i = 0; i < count; ++i) {
    int col = va_arg(runs, int);
    int length = va_arg(runs, int);
    FillAttr(row, col, screenColours.attributes[kHighlightedKeysAttr], length);
  }
  va_end(runs);
}

// The frame stands one row and three columns inside the filled rectangle; the
// shadow falls two columns to the right and one row below, over the text.
void DrawBox(int top, int left, int bottom, int right, uint8_t attr) {
  int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    if (row < 0 || row >= bufferRows) continue;
    FillChars(row, left, ' ', width);
    FillAttr(row, left, attr, width);
  }
  if (screenColours.shadow) {
    for (int row = top + 1; row <= bottom; ++row) FillAttr(row, right + 1, kShadowAttribute, 2);
    FillAttr(bottom + 1, left + 2, kShadowAttribute, right - left + 1);
  }
  int inner = right - left - 7;  // columns left + 4 to right - 4
  PutChar(top + 1, left + 3, 0xC9);
  FillChars(top + 1, left + 4, 0xCD, inner);
  PutChar(top + 1, right - 3, 0xBB);
  for (int row = top + 2; row <= bottom - 2; ++row) {
    PutChar(row, left + 3, 0xBA);
    PutChar(row, right - 3, 0xBA);
  }
  PutChar(bottom - 1, left + 3, 0xC8);
  FillChars(bottom - 1, left + 4, 0xCD, inner);
  PutChar(bottom - 1, right - 3, 0xBC);
}

void DrawDivider(int row, int left, int right) {
  PutChar(row, left, 0xC7);
  FillChars(row, left + 1, 0xC4, right - left - 1);
  PutChar(row, right, 0xB6);
}
