// The composite view: the viewer's main screen, one composite entry per text
// row, and the drawing routines that the viewer's other screens share.
#pragma once

#include <cstdint>

#include "compare/composite.h"
#include "input/line_store.h"
#include "viewer/screen/screen.h"

enum ViewMode : uint8_t { CompositeView = 0, FileOneView = 1, FileTwoView = 2 };

// The viewer-wide state, reset when the viewer starts. The rest of it (rowMap,
// pane, lowerPaneTop) lives in the screen layer, whose scrolls move rowMap.
struct ViewState {
  uint8_t viewMode = CompositeView;
  uint8_t hideRemoved = 1;  // removed insertions and deletions are not shown
  uint8_t showNumbers = 0;  // each text row begins with an 8-column number field
  int16_t hScroll = 0;      // display columns scrolled off to the left
  // Leading blanks or letter case were ignored, so a common line may differ
  // in form between the files: file two's view shows file two's own lines.
  bool commonLinesMayDiffer = false;
  uint8_t lineBuffer[kScreenColumns] = {};  // one text row is composed here
};

extern ViewState viewState;

// Whether an entry of `kind` is shown in the current view with the current
// hideRemoved; IsChangeLine: whether Alt-N and Alt-P stop on it.
bool IsLineShown(Kind kind);
bool IsLineHidden(Kind kind);
bool IsChangeLine(Kind kind);
inline bool IsEntryShown(int index) { return IsLineShown(runTables.compositeList[index].kind); }

// `label` at (row, col) with attr on its first three cells, then the last 35
// characters of `name` from col + 4.
void DrawFileLabel(int row, int col, const char* label, uint8_t attr, const char* name);

// The stored line that text row `row` shows for composite entry `index`: file
// two's own form of it in FileTwoView when leading blanks or case were
// ignored, else the entry's line.
LineRef LineOfRow(int row, int index);

// Composes entry `index` on text row `row` of the current pane and records it
// in rowMap.
void DrawLine(int row, int index);

// Draws the shown entries from rowMap[0] on; rows left over are cleared and
// mapped to -1.
void RedrawText();

// Draws rows first to last again from rowMap after a box over them closed;
// rows past the last line are cleared.
void RedrawRows(int first, int last);

// Moves the top line back so that the text rows are full when the list has
// enough shown entries after it.
void FillLastPage();

// The largest index below `index` whose entry is shown, or -1.
int PreviousShown(int index);

// A centred box with `text` (`length` characters) that waits for any key,
// then the rows under it are drawn again.
void ShowMessage(const char* text, int length);
