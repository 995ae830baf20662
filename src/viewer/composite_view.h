// The composite view: the viewer's main screen, one composite entry per text
// row, its command loop, and the routines of it that the other screens use
// to find shown entries and to draw the view again.
#pragma once

#include "compare/composite.h"
#include "viewer/box.h"
#include "viewer/view_state.h"

// F7 and F8 show how far they got every this many entries (only on a
// composite of more).
extern int removalProgressEntries;

// The first index after `index` whose entry is shown, or -1.
int NextShown(int index);

// Whether Alt-N and Alt-P stop at an entry of `kind`, in any view: every
// change, the removed ones only while removed lines are shown.
bool IsChangeStop(Kind kind);
// The same kinds as a set (kind_counts.h).
uint8_t ChangeStopKinds();

// The entry a window whose top would be `start` begins with: the first shown
// entry from `start` on, else the last shown before it, else 0.
int ShownTopFrom(int start);

// Moves the top line back so that the text rows are full when the list has
// enough shown entries after it.
void FillLastPage();

// The entry of line `number` of file one, or of file two when `fileTwo`
// (the number-th entry with a line of that file), the file's last line when
// it has fewer, its first for 0; -1 when the file has no line.
int EntryOfLine(int number, bool fileTwo);

// The largest index below `index` whose entry is shown, or -1.
int PreviousShown(int index);

// Draws the whole composite view again at the screen's size (ReadKey
// returned Key::Resize): the top line and the status line of the current
// view, and the text rows from the same top line, with every setting of the
// view kept. The maps and the row buffer take the screen's size first (the
// split view's maps keep their entries, as far as they reach). The cursor's
// line stays under the cursor: when the screen got too short for it, the top
// line moves down until it shows on the last text row. Returns the cursor's
// row, also kept in viewState.cursorRow; nothing is flushed and the cursor
// is not moved.
int RedrawView();

// The composite view under a box that a command opens (box.h): a resize
// draws it with RedrawView, and closing the box draws the rows it covered
// and puts the cursor on viewState.cursorRow, the row that the command then
// returns.
extern const Backdrop kCompositeBackdrop;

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
