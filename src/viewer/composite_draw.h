// The drawing of composite entries on text rows, which every view shares:
// what a view shows, a file label, one line, the text area and its scroll.
#pragma once

#include "compare/composite.h"
#include "input/line_store.h"
#include "viewer/view_state.h"

// The number field's width: kNumberColumns while no line number of either
// file has more than five digits, one column more for each further digit.
int NumberColumns();

// Whether an entry of `kind` is shown in the current view with the current
// hideRemoved; IsChangeLine: whether Alt-N and Alt-P stop on it.
bool IsLineShown(Kind kind);
bool IsLineHidden(Kind kind);
bool IsChangeLine(Kind kind);
// The kinds IsLineShown and IsChangeLine take, as sets (kind_counts.h).
uint8_t ShownKinds();
uint8_t ChangeKinds();
inline bool IsEntryShown(int index) { return IsLineShown(runTables.compositeList[index].kind); }

// `label` at (row, col) with attr on its first kLabelCells cells, then the
// last LabelNameCells() cells of `name` from col + 4, whole characters; the
// cells the name took.
int DrawFileLabel(int row, int col, const char* label, uint8_t attr, const char* name);

// The line number that entry `index` shows in the current view: file two's
// for a common entry in FileTwoView, the entry's own otherwise.
int LineNumberOf(int index);

// The stored line that text row `row` shows for composite entry `index`: file
// two's own form of it in FileTwoView when leading blanks or case were
// ignored, else the entry's line.
LineRef LineOfRow(int row, int index);

// Sets viewState's fileOneForm and fileTwoForm from the lines of each file
// that the run tables hold: file one's are the composite's common lines and
// deletions; file two's are its own table's lines where the tables hold it
// (a run always does), else the composite's common lines and insertions.
void FindFileForms();

// The form entry `index` is drawn in: its file's, where FileTwoView shows
// file two's and the composite view an insertion as file two's.
TextForm FormOfEntry(int index);

// The widest, in cells as drawn, of the lines that `map` puts on text rows 1
// to `rows` (up to its first empty row).
int WidestLineCells(const int32_t* map, int rows);

// Composes entry `index` on text row `row` of the current pane and records it
// in rowMap.
void DrawLine(int row, int index);

// Forgets the points kept of long lines (DrawLine), which the viewer does
// when it starts and when it ends.
void FreeLinePlaces();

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
