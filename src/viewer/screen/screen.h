// The screen and keyboard layer: an off-screen cell buffer with dirty rows,
// the drawing operations on it, and keys as 16-bit codes. Every screen of the
// viewer draws and reads keys only through this layer.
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

enum Pane : uint8_t { WholeScreen = 0, UpperPane = 1, LowerPane = 2, LeftPane = 3, RightPane = 4 };

inline constexpr int kScreenColumns = 80;
inline constexpr int kRowBytes = 2 * kScreenColumns;  // a cell is character, attribute

// Display lines in use: row 0 the top line, rows 1 to screenRows - 2 the text
// rows, row screenRows - 1 the status line.
extern int16_t screenRows;
extern int16_t initialRows;

// screenRows * 80 cells of (character, attribute); row r at byte r * 160.
extern uint8_t* cellBuffer;
// One flag per display row: 1 when the row changed since the last flush.
extern uint8_t* dirtyRows;

// Per text row (screenRows - 2 entries): the composite entry shown, -1 for an
// empty row. The split view keeps one map per window and file two's numbers.
extern int16_t* rowMap;
extern int16_t* paneOneMap;
extern int16_t* paneTwoMap;
extern int16_t* fileTwoNumbers;

// The window that ClearRows and the scrolls act on; only the split view
// selects another than WholeScreen.
extern uint8_t pane;
extern int16_t lowerPaneTop;

void OpenScreen();
void CloseScreen();
KeyCode ReadKey();
void FlushScreen();

// The (character, scan code) pair of a PC keyboard to a KeyCode.
KeyCode KeyCodeFromPair(uint8_t character, uint8_t scan);

void ClearRows(int first, int last, uint8_t attr);
void ScrollRowsUp();
void ScrollRowsDown();
void SetCursor(int row, int col);
void ToggleCursor();
void SetScreenLines(int lines);
void PutText(int row, int col, const char* text);
void PutTextAttr(int row, int col, const char* text, uint8_t attr);
void PutChars(int row, int col, const uint8_t* chars, int n);
void PutCharsAttr(int row, int col, const uint8_t* chars, int n, uint8_t attr);
void PutChar(int row, int col, uint8_t ch);
void FillChars(int row, int col, uint8_t ch, int n);
void FillAttr(int row, int col, uint8_t attr, int n);
// `count` pairs of (column, length) after it.
void HighlightKeys(int row, int count, ...);
void DrawBox(int top, int left, int bottom, int right, uint8_t attr);
void DrawDivider(int row, int left, int right);
