// The composite view: the viewer's main screen, one composite entry per text
// row, and the drawing routines that the viewer's other screens share.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "compare/composite.h"
#include "input/line_store.h"
#include "viewer/screen/screen.h"

// The whole composite, the lines of file one only, the lines of file two only.
enum class ViewMode : uint8_t { CompositeView = 0, FileOneView = 1, FileTwoView = 2 };

// The check mark of code page 437: F7=√one and F8=√two on the status line, and
// the mark of a removed line in its number field.
inline constexpr uint8_t kCheckMark = 0xFB;
// A file label ("One=", "Two=") colours its first three cells; the name
// follows from four columns on, only its last LabelNameCells() cells when
// longer (35 at 80 columns: the label fits a half of the top line).
inline constexpr int kLabelCells = 3;
inline int LabelNameCells() { return ScreenPanes().left.width - 4; }
// With numbers on, each text row begins with a number field this wide.
inline constexpr int kNumberColumns = 8;

// The viewer-wide state, reset when the viewer starts. The window that rows
// are drawn into (pane, lowerPaneTop) is the screen layer's.
struct ViewState {
  ViewMode viewMode = ViewMode::CompositeView;
  uint8_t hideRemoved = 1;  // removed insertions and deletions are not shown
  uint8_t showNumbers = 0;  // each text row begins with the number field
  int16_t hScroll = 0;      // display columns scrolled off to the left
  // Leading blanks or letter case were ignored, so a common line may differ
  // in form between the files: file two's view shows file two's own lines.
  bool commonLinesMayDiffer = false;
  // The text row the cursor stands on, kept by the command loop between
  // commands (a command takes it and returns the new one).
  int16_t cursorRow = 0;
  // The name the write dialog last accepted (F2), offered again at its next
  // opening: at most kFileNameCharacters printable characters.
  char compositeFileName[65] = {};
  // One row is composed here: lineCells cells, the screen's width.
  Cell* lineBuffer = nullptr;
  int16_t lineCells = 0;
  // The maps below have one entry per text row, mapEntries of them (the
  // screen's text rows), and live while the viewer runs.
  int16_t mapEntries = 0;
  // rowMap[r - 1]: the composite entry that text row r shows, -1 for an
  // empty row; rowMap[0] is the top line, from which drawing starts.
  int16_t* rowMap = nullptr;
  // The split view uses these: one map per window in rowMap's form, and
  // file two's line number on each row of file two's window.
  int16_t* paneOneMap = nullptr;
  int16_t* paneTwoMap = nullptr;
  int16_t* fileTwoNumbers = nullptr;
  // The split view's layout, kept when it is left and opened again: 0 its
  // windows side by side, 1 one above the other.
  uint8_t splitLayout = 0;
};

extern ViewState viewState;

// The entries of screenColours.attributes, by what each paints.
enum ColourEntry : uint8_t {
  kCommonAttr = 0,      // common lines and the rows past the last line
  kFileOneAttr = 1,     // deleted lines and file one's label
  kFileTwoAttr = 2,     // inserted lines and file two's label
  kOuterLinesAttr = 3,  // the top and status lines and the split view's frame
  kBoxAttr = 4,         // the help pages and the name box
  kMessageBoxAttr = 5,  // message boxes and the confirmation
  kHighlightAttr = 6,   // key names and the entry field
};
inline uint8_t Attribute(ColourEntry entry) { return screenColours.attributes[entry]; }

// A text for ShowMessage with its length.
struct Message {
  const char* text;
  int length;
};

// Whether an entry of `kind` is shown in the current view with the current
// hideRemoved; IsChangeLine: whether Alt-N and Alt-P stop on it.
bool IsLineShown(Kind kind);
bool IsLineHidden(Kind kind);
bool IsChangeLine(Kind kind);
inline bool IsEntryShown(int index) { return IsLineShown(runTables.compositeList[index].kind); }

// `label` at (row, col) with attr on its first kLabelCells cells, then the
// last LabelNameCells() cells of `name` from col + 4, whole characters; the
// cells the name took.
int DrawFileLabel(int row, int col, const char* label, uint8_t attr, const char* name);

// The first index after `index` whose entry is shown, or -1.
int NextShown(int index);

// Whether Alt-N and Alt-P stop at an entry of `kind`, in any view: every
// change, the removed ones only while removed lines are shown.
bool IsChangeStop(Kind kind);

// The stored line that text row `row` shows for composite entry `index`: file
// two's own form of it in FileTwoView when leading blanks or case were
// ignored, else the entry's line.
LineRef LineOfRow(int row, int index);

// The widest, in cells as drawn, of the lines that `map` puts on text rows 1
// to `rows` (up to its first empty row).
int WidestLineCells(const int16_t* map, int rows);

// The entry a window whose top would be `start` begins with: the first shown
// entry from `start` on, else the last shown before it, else 0.
int ShownTopFrom(int start);

// Composes entry `index` on text row `row` of the current pane and records it
// in rowMap.
void DrawLine(int row, int index);

// Draws the shown entries from rowMap[0] on; rows left over are cleared and
// mapped to -1.
void RedrawText();

// The text area of the current window moves up or down one row, and rowMap
// with it, so that the map still describes the screen; the caller draws the
// uncovered row.
enum class ScrollDirection : uint8_t { Up, Down };
void ScrollText(ScrollDirection direction);

// Draws rows first to last again from rowMap after a box over them closed;
// rows past the last line are cleared.
void RedrawRows(int first, int last);

// Moves the top line back so that the text rows are full when the list has
// enough shown entries after it.
void FillLastPage();

// The largest index below `index` whose entry is shown, or -1.
int PreviousShown(int index);

// ---- The write-composite dialog (write_dialog.cpp) ----

inline constexpr int kFileNameCharacters = 64;
static_assert(sizeof(ViewState::compositeFileName) == kFileNameCharacters + 1);

// F2: asks for a file name and writes the composite as it stands to it, the
// common lines and the deletions and insertions not removed, each ended by
// CR LF. Returns the cursor's row (a resize while a box is open may move it).
int WriteCompositeDialog(int cursorRow);

// Where a one-line entry field stands: its row and its first column.
struct FieldPlace {
  int row;
  int column;
};

// Edits the NUL-terminated text in `buffer` (at most size - 1 printable
// characters) at `place`, over a box drawn but not yet flushed: writes the
// text, flushes, then reads keys until Enter or Esc, which it returns; Esc empties
// the buffer. On a resize it calls drawAgain, which draws the whole screen
// again with the field's box and returns the field's new place; the text
// typed so far and the cursor's place in it are kept.
KeyCode EditLine(FieldPlace place, char* buffer, int size, FieldPlace (*drawAgain)());

// The form of a stored line written with tabs (TABSOUT): its indent as tabs
// and blanks, each run of blanks that reaches a tab stop as a tab, and
// everything from the first quote character on as it stands. Writes into
// `out`, which holds at least indent + length bytes, and returns the count.
int BlanksToTabs(LineRef line, uint8_t* out);

// The system calls through which the composite reaches the disk; tests put
// failing ones in their place.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
extern FileWriteCalls fileWriteCalls;

// A centred box with `text` (`length` characters) that waits for any key,
// then the rows under it are drawn again.
void ShowMessage(const char* text, int length);
inline void ShowMessage(const Message& message) { ShowMessage(message.text, message.length); }

// The message box alone, drawn and flushed: rows (screenRows - 5) / 2 and
// the four below, centred by the width rule.
void DrawMessageBox(const char* text, int length);

// The rows top to shadowRow under a box that closed drawn again from the
// view, flushed, and the cursor back on the view's row.
void CloseBox(int top, int shadowRow);

// F9 in CompositeView: the split view, until F9 brings the composite view
// back drawn again (F9 is returned) or F3 or Esc end the viewer (the key is
// returned). The composite view's cursor row stays.
KeyCode RunSplitViewKey();

// Draws the whole composite view again at the screen's size (ReadKey
// returned Key::Resize): the top line and the status line of the current
// view, and the text rows from the same top line, with every setting of the
// view kept. The maps and the row buffer take the screen's size first (the
// split view's maps keep their entries, as far as they reach). The cursor's
// line stays under the cursor: when the screen got too short for it, the top
// line moves down until it shows on the last text row. Returns the cursor's
// row, also kept in viewState.cursorRow; nothing is flushed and the cursor
// is not moved.
//
// A screen that waits for keys inside a command (a box, a dialog, the help
// pages) answers Key::Resize with RedrawView, then draws itself again at its
// new place (BoxShift(), screenRows), flushes and goes on waiting; when it
// closes it puts the cursor on viewState.cursorRow, and its command returns
// that row.
int RedrawView();

// The status line of the current view (the split view puts it back when it
// returns): "Hide" while removed lines are shown, F9=Split only in
// CompositeView; the row is cleared first.
void DrawStatusLine();

// The top line of the current view: both labels in CompositeView, file
// one's in FileOneView, file two's from column 0 in FileTwoView.
void DrawTopLine();

// Every map with one entry per text row of the screen, keeping the entries
// it had as far as they reach; new rows are empty and know no number yet.
// The row buffer is as wide as the screen.
void FitBuffersToScreen();

// ---- The split view (split_view.cpp) ----

// The screen's height when the split view started: screenRows is lower
// while it draws its upper pane.
extern int16_t fullScreenRows;

// Rows top to top + count of both panes and of the divider between them
// drawn again as the split view shows them: a box of count rows closed, and
// the shadow row below it.
void RedrawSplitRows(int top, int count);

// The whole split view drawn again at the screen's size (ReadKey returned
// Key::Resize), with its state kept; nothing is flushed.
void RedrawSplitView();

// ---- The help pages (help_screens.cpp) ----

// F1 in the composite view and in the split view.
void ShowCompositeHelp();
void ShowSplitHelp();
