// The changed text of the composite's paired lines, found as lines are
// drawn and kept while the viewer runs: a change is paired the first time
// one of its lines is drawn, and a pair's words are marked the first time
// either of its lines is drawn, so that a redraw costs no more than the
// lines it lays out.
#pragma once

#include "viewer/screen/text_cells.h"

// What of a line's full form is marked: all of its indent or none of it,
// and spans of its text.
struct LineMarks {
  bool indentMarked;
  const MarkedSpan* textSpans;
  int textSpanCount;
};

inline bool HasMarks(const LineMarks& marks) {
  return marks.indentMarked || marks.textSpanCount > 0;
}

// Forgets whatever was found, for the run tables' composite as it is now.
void ResetChangedText();
void FreeChangedText();

// The entry that entry `index` is paired with, or -1: common lines and
// changed lines that resemble no line of the other file have none.
int PairedEntry(int index);

// The marks of entry `index`; none for a line that is not paired.
LineMarks MarksOf(int index);

// The display column, in the line's full form, of the first marked
// character of entry `index`, or -1 when nothing of it is marked.
int FirstMarkedColumn(int index);
