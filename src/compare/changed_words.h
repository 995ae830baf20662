// What changed inside a change: which deleted line became which inserted
// line, and, within such a pair, which words differ. Both work on stored
// lines under the run's ignoreLeading and ignoreCase, as the line equality
// does, and do no I/O.
//
// A line is taken in its full form (indent blanks, then its text) and cut
// into words: a run of letters, digits and underscores, a run of blanks, or
// any other character alone (a valid UTF-8 sequence is one character, a
// byte that begins none is one). Under ignoreLeading the leading blanks are
// no word at all; under ignoreCase words compare with A to Z folded.
#pragma once

#include "input/line_store.h"

// A deleted line and the inserted line it became, as indexes into the two
// runs of a change.
struct LinePair {
  int one;
  int two;
};

// Bytes begin to end - 1 of a line's full form.
struct TextSpan {
  int begin;
  int end;
};

// Pairs the `deletedCount` deleted lines of a change with its
// `insertedCount` inserted lines, in order (pairs never cross), and writes
// the pairs to `pairs` (room for the smaller count); returns how many.
// Two lines resemble each other when each shares at least half of its text
// (its bytes other than blanks) with the other, the shared text being the
// words a shortest word script keeps. When both runs are as long and every
// line resembles the line at its place, they pair one to one; otherwise
// the most pairs of resembling lines are taken. The work stays bounded on
// long runs: beyond kPairingBlock lines the runs are cut into as many
// blocks of proportional length, each paired on its own; a pair whose word
// script needs more than kMaxWordEdits edits does not resemble, and once a
// change has spent a number of steps proportional to its bytes, no further
// pair does.
int PairChangedLines(const LineRef* deleted, int deletedCount, const LineRef* inserted,
                     int insertedCount, LinePair* pairs);
inline constexpr int kPairingBlock = 64;
inline constexpr int kMaxWordEdits = 512;

// Whether the two lines resemble each other, as PairChangedLines decides it.
bool LinesResemble(LineRef lineOne, LineRef lineTwo);

// The words of `lineOne` that a shortest word script deletes and those of
// `lineTwo` that it inserts, as spans of their full forms in order, adjacent
// words joined; false, with no spans, when the script would need more than
// kMaxWordEdits edits. `marksOne` and `marksTwo` have room for
// MarkCapacity(line) spans each.
struct WordMarks {
  TextSpan* one;
  int oneCount;
  TextSpan* two;
  int twoCount;
};
bool MarkChangedWords(LineRef lineOne, LineRef lineTwo, WordMarks& marks);
inline int MarkCapacity(LineRef line) { return LineIndent(line) + LineLength(line) + 1; }
