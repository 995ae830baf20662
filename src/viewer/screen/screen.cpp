#include "viewer/screen/screen.h"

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
uint8_t* cellBuffer = nullptr;
uint8_t* dirtyRows = nullptr;
int16_t* rowMap = nullptr;
int16_t* paneOneMap = nullptr;
int16_t* paneTwoMap = nullptr;
int16_t* fileTwoNumbers = nullptr;
uint8_t pane = WholeScreen;
int16_t lowerPaneTop = 0;

namespace {

constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 25;
// More dirty rows than this go to the display as one whole-screen write.
constexpr int kRowWriteLimit = 20;
constexpr uint8_t kShadowAttribute = 0x07;
constexpr uint8_t kMonochromeAttributes[6] = {0x07, 0x70, 0x0F, 0x07, 0x70, 0x70};
constexpr int kPaneWidth = 39;
constexpr int kRightPaneColumn = 41;

// Rows the cell buffer was allocated with. The split view lowers screenRows
// while it draws its lower window below that many rows, so bounds are
// checked against the buffer, not against screenRows.
int bufferRows = 0;
bool cursorShown = true;
struct sigaction savedInterrupt;
struct sigaction savedQuit;
bool breakKeysIgnored = false;

uint8_t* CellAt(int row, int col) { return cellBuffer + row * kRowBytes + 2 * col; }

void MarkRow(int row) {
  if (row >= 0 && row < bufferRows) dirtyRows[row] = 1;
}

// The cells from (row, col) on that a run of n may touch: a run passes column
// 79 into the next row, but never leaves the buffer. Returns the usable count.
int CellsAvailable(int row, int col, int n) {
  long start = static_cast<long>(row) * kScreenColumns + col;
  long end = static_cast<long>(bufferRows) * kScreenColumns;
  if (start < 0 || start >= end || n <= 0) return 0;
  return static_cast<int>(n < end - start ? n : end - start);
}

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
}

template <typename T>
T* AllocateArray(int count) {
  return static_cast<T*>(CheckedMalloc(sizeof(T) * static_cast<size_t>(count)));
}

void FreeBuffers() {
  void* buffers[] = {cellBuffer, dirtyRows, rowMap, paneOneMap, paneTwoMap, fileTwoNumbers};
  for (void* buffer : buffers) std::free(buffer);
  cellBuffer = dirtyRows = nullptr;
  rowMap = paneOneMap = paneTwoMap = fileTwoNumbers = nullptr;
  bufferRows = 0;
}

void AllocateBuffers() {
  FreeBuffers();
  bufferRows = screenRows;
  cellBuffer = AllocateArray<uint8_t>(bufferRows * kRowBytes);
  for (int cell = 0; cell < bufferRows * kScreenColumns; ++cell) {
    cellBuffer[2 * cell] = ' ';
    cellBuffer[2 * cell + 1] = 0x07;
  }
  dirtyRows = AllocateArray<uint8_t>(bufferRows);
  std::memset(dirtyRows, 0, static_cast<size_t>(bufferRows));
  int textRows = bufferRows - 2;
  rowMap = AllocateArray<int16_t>(textRows);
  paneOneMap = AllocateArray<int16_t>(textRows);
  paneTwoMap = AllocateArray<int16_t>(textRows);
  fileTwoNumbers = AllocateArray<int16_t>(textRows);
  for (int row = 0; row < textRows; ++row) rowMap[row] = paneOneMap[row] = paneTwoMap[row] = -1;
  std::memset(fileTwoNumbers, 0, sizeof(int16_t) * static_cast<size_t>(textRows));
}

// The requested line count when the terminal can show it, else its own.
int16_t ChooseRows(int16_t terminalRows) {
  int16_t wanted = settings.screenLines;
  bool known = wanted == 25 || wanted == 43 || wanted == 50;
  return known && wanted <= terminalRows ? wanted : terminalRows;
}

void ResolveColours(bool monochromeCompatible) {
  if (settings.monochrome == 1) {
    std::memcpy(settings.attributes, kMonochromeAttributes, sizeof kMonochromeAttributes);
    settings.shadow = 0;
  } else if (monochromeCompatible) {
    if (settings.attributesGiven == 0)
      std::memcpy(settings.attributes, kMonochromeAttributes, sizeof kMonochromeAttributes);
    if (settings.shadow == kShadowNotGiven) settings.shadow = 0;
  } else if (settings.shadow == kShadowNotGiven) {
    settings.shadow = 1;
  }
}

// Copies the cells of columns [first, first + width) of row `from` to row `to`.
void CopyWindowCells(int from, int to, int first, int width) {
  std::memmove(CellAt(to, first), CellAt(from, first), static_cast<size_t>(2 * width));
}

int WindowColumn() { return pane == RightPane ? kRightPaneColumn : 0; }

bool SideBySide() { return pane == LeftPane || pane == RightPane; }

// The first screen row of the current window's text area.
int WindowTop() { return pane == LowerPane ? lowerPaneTop : 1; }

}  // namespace

void OpenScreen() {
  IgnoreBreakKeys();
  TerminalInfo info = CurrentTerminal().Open();
  if (!info.textMode) Fatal("Text display mode required\n");
  SetFatalCleanup(RestoreTerminal);
  if (info.columns < kMinimumColumns) Fatal("Eighty column display mode required\n");
  if (info.rows < kMinimumRows) Fatal("Twenty-five or more display lines required\n");
  initialRows = static_cast<int16_t>(info.rows > INT16_MAX ? INT16_MAX : info.rows);
  screenRows = ChooseRows(initialRows);
  AllocateBuffers();
  pane = WholeScreen;
  cursorShown = true;
  ResolveColours(!info.colour);
  if (screenRows != initialRows) SetScreenLines(screenRows);
}

// The terminal itself puts back what it showed before (its normal screen, or
// a cleared one where it has no second screen), so the viewer's last screen
// stays in the cell buffer and in a test's terminal for inspection. The
// buffers live on until the next OpenScreen.
void CloseScreen() {
  SetFatalCleanup(nullptr);
  CurrentTerminal().Close();
  RestoreBreakKeys();
}

KeyCode ReadKey() {
  KeyPair key = CurrentTerminal().ReadKey();
  return KeyCodeFromPair(key.character, key.scan);
}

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
  Terminal& terminal = CurrentTerminal();
  int rows = screenRows < bufferRows ? screenRows : bufferRows;
  int dirty = 0;
  for (int row = 0; row < rows; ++row) dirty += dirtyRows[row];
  if (dirty > kRowWriteLimit) {
    terminal.WriteScreen(cellBuffer, rows);
    std::memset(dirtyRows, 0, static_cast<size_t>(rows));
  } else {
    for (int row = 0; row < rows; ++row) {
      if (dirtyRows[row] == 0) continue;
      terminal.WriteRow(row, CellAt(row, 0));
      dirtyRows[row] = 0;
    }
  }
  terminal.Update();
}

void ClearRows(int first, int last, uint8_t attr) {
  int column = SideBySide() ? WindowColumn() : 0;
  int width = SideBySide() ? kPaneWidth : kScreenColumns;
  for (int row = first; row <= last; ++row) {
    if (row < 0 || row >= bufferRows) continue;
    for (int col = column; col < column + width; ++col) {
      CellAt(row, col)[0] = ' ';
      CellAt(row, col)[1] = attr;
    }
    dirtyRows[row] = 1;
  }
}

// The text area of the current window moves up one row (rowMap with it);
// the caller draws the uncovered bottom row.
void ScrollRowsUp() {
  int n = screenRows - 3;
  int top = WindowTop();
  if (n <= 0 || n > bufferRows - 3 || top < 0 || top + n >= bufferRows) return;
  std::memmove(rowMap, rowMap + 1, sizeof(int16_t) * static_cast<size_t>(n));
  if (SideBySide()) {
    for (int k = 1; k <= n; ++k) CopyWindowCells(k + 1, k, WindowColumn(), kPaneWidth);
  } else {
    std::memmove(CellAt(top, 0), CellAt(top + 1, 0), static_cast<size_t>(n * kRowBytes));
  }
  for (int row = top; row < top + n; ++row) dirtyRows[row] = 1;
}

// The text area of the current window moves down one row (rowMap with it);
// the caller draws the uncovered top row.
void ScrollRowsDown() {
  int n = screenRows - 3;
  int top = WindowTop();
  if (n <= 0 || n > bufferRows - 3 || top < 0 || top + n >= bufferRows) return;
  std::memmove(rowMap + 1, rowMap, sizeof(int16_t) * static_cast<size_t>(n));
  if (SideBySide()) {
    for (int k = n; k >= 1; --k) CopyWindowCells(k, k + 1, WindowColumn(), kPaneWidth);
  } else {
    std::memmove(CellAt(top + 1, 0), CellAt(top, 0), static_cast<size_t>(n * kRowBytes));
  }
  for (int row = top + 1; row <= top + n; ++row) dirtyRows[row] = 1;
}

void SetCursor(int row, int col) { CurrentTerminal().SetCursor(row, col); }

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

void PutTextAttr(int row, int col, const char* text, uint8_t attr) {
  PutCharsAttr(row, col, reinterpret_cast<const uint8_t*>(text),
               static_cast<int>(std::strlen(text)), attr);
}

void PutChars(int row, int col, const uint8_t* chars, int n) {
  int count = CellsAvailable(row, col, n);
  for (int i = 0; i < count; ++i) CellAt(row, col + i)[0] = chars[i];
  MarkRow(row);
}

void PutCharsAttr(int row, int col, const uint8_t* chars, int n, uint8_t attr) {
  int count = CellsAvailable(row, col, n);
  for (int i = 0; i < count; ++i) {
    CellAt(row, col + i)[0] = chars[i];
    CellAt(row, col + i)[1] = attr;
  }
  MarkRow(row);
}

void PutChar(int row, int col, uint8_t ch) { PutChars(row, col, &ch, 1); }

void FillChars(int row, int col, uint8_t ch, int n) {
  int count = CellsAvailable(row, col, n);
  for (int i = 0; i < count; ++i) CellAt(row, col + i)[0] = ch;
  MarkRow(row);
}

void FillAttr(int row, int col, uint8_t attr, int n) {
  int count = CellsAvailable(row, col, n);
  for (int i = 0; i < count; ++i) CellAt(row, col + i)[1] = attr;
  MarkRow(row);
}

void HighlightKeys(int row, int count, ...) {
  va_list runs;
  va_start(runs, count);
  for (int i = 0; i < count; ++i) {
    int col = va_arg(runs, int);
    int length = va_arg(runs, int);
    FillAttr(row, col, settings.attributes[6], length);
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
  if (settings.shadow == 1) {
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
