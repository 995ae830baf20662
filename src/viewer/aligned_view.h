// The split view's aligned form: the side-by-side windows row for row, each
// row a common line on both sides, a deleted line beside the inserted line
// it is paired with, or a line of one file beside a filler row. The rows are
// built from the composite the first time the form is shown and kept while
// the viewer runs; only what the removed lines' visibility hides is decided
// as they are drawn.
#pragma once

#include "viewer/screen/screen.h"
#include "viewer/search.h"

// Forgets the rows, for the run tables' composite as it is now.
void ResetAlignedRows();
void FreeAlignedRows();

// The form drawn from the first row that shows `entry` or a later one (the
// last rows filling the screen when too few follow).
void ShowAlignedFrom(int entry);

// The text rows of both windows drawn again from the top row.
void DrawAlignedRows();

// The next match (the one before, for Backward) in the rows after the top
// one, each row's left side before its right, going round the ends: the
// entry found in the hit's index. After a match the search goes on from its
// row while the top row stays.
SearchHit FindAlignedMatch(SearchDirection direction);
// The row holding `entry` at the top, as far as the last page allows, and
// the search going on from that row.
void ShowAlignedMatch(int entry);

// The first entry of the top row: the composite view's line for F9, and the
// windows' start when the form is left.
int AlignedTopEntry();

// The keys that move through the form: ↓ ↑ j k by a row, PgDn PgUp by a
// page, End, Alt-N and Alt-P; false for any other key.
bool RunAlignedKey(KeyCode key);
