// The screen and keyboard layer: an off-screen cell buffer with dirty rows,
// the drawing operations on it, and keys as 16-bit codes. Every screen of the
// viewer draws and reads keys only through this layer, which knows nothing of
// what its rows show.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

// The keys the viewer acts on.
namespace Key {
inline constexpr KeyCode AltP = 0x119, AltN = 0x131;
inline constexpr KeyCode F1 = 0x13B, F2 = 0x13C, F3 = 0x13D, F4 = 0x13E, F5 = 0x13F, F6 = 0x140,
                         F7 = 0x141, F8 = 0x142, F9 = 0x143, F10 = 0x144;
inline constexpr KeyCode Home = 0x147, Up = 0x148, PgUp = 0x149, Left = 0x14B, Right = 0x14D,
                         End = 0x14F, Down = 0x150, PgDn = 0x151, Ins = 0x152, Del = 0x153;
inline constexpr KeyCode CtrlPgDn = 0x176, CtrlPgUp = 0x184;
inline constexpr KeyCode ShiftIns = 0x20B, ShiftDel = 0x20C, Backspace = 0x20D, Esc = 0x20F,
                         Enter = 0x210;
}  // namespace Key

// The window that ClearRows and the scrolls act on: the whole screen, or one
// of the split view's two windows, stacked (UpperPane above LowerPane) or
// side by side (LeftPane, RightPane).
enum class Pane : uint8_t {
  WholeScreen = 0,
  UpperPane = 1,
  LowerPane = 2,
  LeftPane = 3,
  RightPane = 4,
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kRowBytes = 2 * kScreenColumns;  // a cell is character, attribute

// The columns first to first + width - 1 of a row.
struct ColumnSpan {
  int first;
  int width;
};

// How a row `columns` wide divides into two halves: the side-by-side windows
// of the split view, and the places of the two file labels on the top line.
// The left half starts at column 0 and the right one ends in the last column;
// two divider columns stand between them.
struct PaneGeometry {
  ColumnSpan left;
  ColumnSpan divider;
  ColumnSpan right;
};

constexpr PaneGeometry PaneGeometryOf(int columns) {
  const int leftWidth = (columns - 2) / 2;
  return {{0, leftWidth}, {leftWidth, 2}, {leftWidth + 2, columns - leftWidth - 2}};
}

inline constexpr PaneGeometry kPaneGeometry = PaneGeometryOf(kScreenColumns);
static_assert(kPaneGeometry.left.width == 39 && kPaneGeometry.divider.first == 39 &&
              kPaneGeometry.right.first == 41 && kPaneGeometry.right.width == 39);

// The columns of `window`: a side-by-side window's half, else the whole row.
constexpr ColumnSpan WindowColumns(Pane window) {
  if (window == Pane::LeftPane) return kPaneGeometry.left;
  if (window == Pane::RightPane) return kPaneGeometry.right;
  return {0, kScreenColumns};
}

// The screen state, set up by OpenScreen.

// Display lines in use: row 0 the top line, rows 1 to screenRows - 2 the text
// rows, row screenRows - 1 the status line.
extern int16_t screenRows;
extern int16_t initialRows;

// screenRows * 80 cells of (character, attribute); row r at byte r * 160.
extern uint8_t* cellBuffer;
// One flag per display row: 1 when the row changed since the last flush.
extern uint8_t* dirtyRows;

// The window that ClearRows and the scrolls act on; WholeScreen unless the
// split view selected one of its own. lowerPaneTop: the screen row on which
// LowerPane begins (the split view uses it).
extern Pane pane;
extern int16_t lowerPaneTop;

// The colours the viewer draws in: the settings' attribute entries and
// shadow as OpenScreen resolved them for the display and the monochrome
// option. The settings themselves stay as the user gave them.
struct ScreenColours {
  uint8_t attributes[7];
  bool shadow;  // DrawBox casts a shadow
};
extern ScreenColours screenColours;

void OpenScreen();
void CloseScreen();
KeyCode ReadKey();
void FlushScreen();

// The (character, scan code) pair of a PC keyboard to a KeyCode.
KeyCode KeyCodeFromPair(uint8_t character, uint8_t scan);

void ClearRows(int first, int last, uint8_t attr);
// The cells of the current window's text area move up (down) one row; the
// caller draws the uncovered bottom (top) row.
void ScrollRowsUp();
void ScrollRowsDown();
void SetCursor(int row, int col);
void ToggleCursor();
void SetScreenLines(int lines);
void PutText(int row, int col, const char* text);
void PutChars(int row, int col, const uint8_t* chars, int n);
void PutCharsAttr(int row, int col, const uint8_t* chars, int n, uint8_t attr);
void PutChar(int row, int col, uint8_t ch);
void FillChars(int row, int col, uint8_t ch, int n);
void FillAttr(int row, int col, uint8_t attr, int n);
// `count` pairs of (column, length) after it, in the highlighted keys' colour.
void HighlightKeys(int row, int count, ...);
void DrawBox(int top, int left, int bottom, int right, uint8_t attr);
void DrawDivider(int row, int left, int right);
