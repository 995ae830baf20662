// The screen and keyboard layer: an off-screen cell buffer with dirty rows,
// the drawing operations on it, and keys as 16-bit codes. Every screen of the
// viewer draws and reads keys only through this layer, which knows nothing of
// what its rows show.
#pragma once

#include <cstdint>

#include "viewer/screen/text_cells.h"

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
// No key: the terminal took another size, which the cell buffer already has
// (see ReadKey). No keystroke gives this code.
inline constexpr KeyCode Resize = 0x400;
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

// The smallest terminal the viewer runs on. Every screen is laid out for a
// width of kMinimumColumns and stands exactly there on a terminal that wide.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

// The screen state, set up by OpenScreen and given the terminal's new size
// by ReadKey on a resize. Besides, the split view lowers screenRows while it
// draws one of its stacked windows, and puts it back.

// Display lines in use: row 0 the top line, rows 1 to screenRows - 2 the text
// rows, row screenRows - 1 the status line. While the split view draws a
// stacked window, it counts that window's rows and the row above and the row
// below them (fullScreenRows in split_view.h).
extern int16_t screenRows;
extern int16_t initialRows;
// Display columns in use: all of the terminal's, at least kMinimumColumns.
extern int16_t screenColumns;

// screenRows * screenColumns cells; row r begins at cellBuffer + r *
// screenColumns. Every cell holds a character: the operations that take
// bytes store their code page 437 glyphs.
extern Cell* cellBuffer;
// One flag per display row: 1 when the row changed since the last flush.
extern uint8_t* dirtyRows;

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

static_assert(PaneGeometryOf(80).left.width == 39 && PaneGeometryOf(80).divider.first == 39 &&
              PaneGeometryOf(80).right.first == 41 && PaneGeometryOf(80).right.width == 39);

// The width rule: every screen, today's and those to come, is laid out for
// 80 columns and spread to the screen's width W = screenColumns, so that at
// 80 columns it stands exactly as laid out.
// - The top line, the status line and every text row span all W columns,
//   their attribute filled to the last one (ClearRows and DrawLine do so).
// - With P = (W - 2) / 2 (ScreenPanes().left.width, 39 at 80 columns): the
//   left pane is columns 0 to P - 1 and the right pane P + 2 to W - 1; what
//   stands at column 41 at 80 columns (file two's label, the right pane)
//   starts at ScreenPanes().right.first = P + 2; what the status line puts at
//   column 39 goes to column P (ScreenPanes().divider.first).
// - A file label shows the last P - 4 characters of its name
//   (LabelNameCells in view_state.h; 35 at 80 columns).
// - A box (help, dialog, confirmation, message) keeps its size and moves
//   right by BoxShift() columns with everything inside it: its caller adds
//   BoxShift() to every column it draws at (DrawBox, PutText, HighlightKeys).
// - Rows follow screenRows, as they always did.

// The halves of the screen as it is now.
inline PaneGeometry ScreenPanes() { return PaneGeometryOf(screenColumns); }

// How far a box laid out for 80 columns moves right: (W - 80) / 2.
inline int BoxShift() { return (screenColumns - kMinimumColumns) / 2; }

// The columns of `window`: a side-by-side window's half, else the whole row.
inline ColumnSpan WindowColumns(Pane window) {
  if (window == Pane::LeftPane) return ScreenPanes().left;
  if (window == Pane::RightPane) return ScreenPanes().right;
  return {0, screenColumns};
}

// The window that ClearRows and the scrolls act on; WholeScreen unless the
// split view selected one of its own. lowerPaneTop: the screen row on which
// LowerPane begins (the split view uses it).
extern Pane pane;
extern int16_t lowerPaneTop;

// The colours the viewer draws in: the settings' attribute entries and
// shadow as OpenScreen resolved them for the display and the monochrome
// option, then the changed text of deleted and of inserted lines: as given,
// else in monochrome underlined (0x01 and 0x09, read as a monochrome
// display reads them), else the colours of deleted and inserted lines with
// foreground and background swapped. The settings themselves stay as the
// user gave them.
struct ScreenColours {
  uint8_t attributes[9];
  bool shadow;      // DrawBox casts a shadow
  bool monochrome;  // the monochrome attributes are in use
};
extern ScreenColours screenColours;

// Ends the run with "Text display mode required" when there is no terminal
// to open: the driver asks before it compares, so that a long comparison
// is not run for nothing. OpenScreen checks again, with the display's size.
void CheckTextDisplay();

void OpenScreen();
void CloseScreen();

// Waits for one key and returns its code.
//
// The resize contract. When the terminal changes its size meanwhile and is
// still at least kMinimumColumns x kMinimumRows, the screen state takes the
// new size first (screenColumns, screenRows, initialRows; the cell buffer
// blank and every row dirty), and ReadKey returns Key::Resize: whoever reads
// keys draws its whole screen again at the new size and flushes. The
// composite view offers RedrawView for this (composite_view.h); a box or
// dialog waits through WaitForKey (box.h), which draws the screen under it
// and then the box again at its new place, and goes on waiting. While the
// terminal is smaller than that, ReadKey shows one line asking for a larger
// terminal and waits (the buffer keeps its last size and nothing is
// flushed); F3 or Esc typed then ends the viewer: ReadKey returns Esc for it
// and for every later read, so that every loop, however deeply nested, ends.
// ReadKey is called with screenRows at the full height.
KeyCode ReadKey();
// The wait of ReadKey, which also ends once `fd` can take bytes (a FIFO or
// a device being written): true then; false with the key read in `key`.
bool WaitForRoomOrKey(int fd, KeyCode& key);
// Whether Esc has been typed, asked without waiting, while a long task runs:
// every other key typed meanwhile (and a change of size) is kept, in order,
// for ReadKey to give afterwards. Once the terminal is gone, true.
bool EscTyped();
// The terminal shows the screen again as the cell buffer has it, for when
// something else may have written over it.
void RepaintScreen();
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

// The operations below take code page 437 bytes (the viewer's own texts:
// labels, frames, the check mark) and store their glyphs. No operation
// clips: a run that passes the last column goes on in the next row, but
// never leaves the buffer.
void PutText(int row, int col, const char* text);
void PutChars(int row, int col, const uint8_t* chars, int n);
void PutCharsAttr(int row, int col, const uint8_t* chars, int n, uint8_t attr);
void PutChar(int row, int col, uint8_t ch);
void FillChars(int row, int col, uint8_t ch, int n);
void FillAttr(int row, int col, uint8_t attr, int n);
// Cells laid out from text (LayOutText): PutCells with their attributes,
// PutCellChars keeping the attributes already there.
void PutCells(int row, int col, const Cell* cells, int n);
void PutCellChars(int row, int col, const Cell* cells, int n);
// `count` pairs of (column, length) after it, in the highlighted keys' colour.
void HighlightKeys(int row, int count, ...);
void DrawBox(int top, int left, int bottom, int right, uint8_t attr);
void DrawDivider(int row, int left, int right);
