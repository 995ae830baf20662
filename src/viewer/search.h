// Searching the lines a view shows for a pattern: the pattern (a POSIX
// extended regular expression), the walk over the composite from a line on
// and round from the other end, the matches in one line as screen cells, and
// the question on the status line that asks for a pattern or a line number.
#pragma once

#include <cstdint>

#include "input/line_store.h"
#include "viewer/box.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/text_cells.h"

enum class SearchDirection : uint8_t { Forward, Backward };

// What a new pattern did.
enum class PatternChange : uint8_t {
  Set,      // the pattern is searched for and its matches highlighted
  Cleared,  // an empty pattern: no pattern and no highlight any more
  Invalid,  // the pattern before stays; the message says what is wrong
};

// A message that fits a message box and holds only printable ASCII.
inline constexpr int kSearchMessageSize = 61;
struct SearchMessage {
  char text[kSearchMessageSize];
};

// Compiles `text` (letters in either case when `ignoreCase`), which then
// stands until the next pattern or until DropSearchPattern.
PatternChange SetSearchPattern(const char* text, bool ignoreCase, SearchMessage& message);
bool HasSearchPattern();
// No pattern, and the memory of the last one given back; the viewer calls it
// when it starts and when it ends.
void DropSearchPattern();

// The direction of the last search, which n repeats and N turns round.
extern SearchDirection lastSearchDirection;

// The three below are asked only while a pattern is set.

// Whether the pattern matches the line's display form (its indent in
// blanks, then its text).
bool LineMatches(LineRef line);

// The cells first to last - 1 of a line's display form (cells counted as
// the viewer draws the line in `form`) that the first match in the line
// covers. False when the line has no match.
struct MatchCells {
  int first;
  int last;
};
bool FirstMatch(LineRef line, TextForm form, MatchCells& match);

// Every match of the pattern in `line`, drawn into the row `cells` (`width`
// of them) whose cell `textStart` shows the line's cell `hScroll`: each
// cell covered gets the reverse of its colours. A match of no characters
// shows nothing.
void ReverseMatches(LineRef line, TextForm form, Cell* cells, int textStart, int width,
                    int hScroll);

// The entries looked at between two looks for Esc. Once that many have been
// looked at, the status line shows how far the search got.
extern int searchProgressEntries;

// The outcome of a walk: the entry found (-1: none), whether the walk went
// round the end of the list to get there, whether Esc ended it, and whether
// the status line shows its progress (the caller draws that line again).
struct SearchHit {
  int index;
  bool wrapped;
  bool ended;
  bool progressShown;
};

// From the entry after `from` (before it for Backward) to the end of the
// list, then round from the other end back to `from` itself: the first entry
// for which `candidate` holds and whose line (lineOf) has a match. `from` may
// be -1 (Forward) or the entry count (Backward), the list then walked once.
SearchHit FindEntry(int from, SearchDirection direction, bool (*candidate)(int index),
                    LineRef (*lineOf)(int index));

// Asks on the status line: `lead` in its first column and the answer typed
// after it in the line editor, `buffer` (size bytes) holding it. Returns
// Enter or Esc (the buffer then empty). The status line is left for the
// caller to draw again.
KeyCode AskOnStatusLine(const Backdrop& backdrop, char lead, char* buffer, int size);

// The longest answer: what fits after the lead on the narrowest screen.
inline constexpr int kStatusAnswerCharacters = kMinimumColumns - 2;

// hScroll moved as little as it takes for cells first to last - 1 of a
// line's display form to show in a text area `width` cells wide (the match's
// start when it is wider); whether it moved.
bool ScrollToShow(MatchCells match, int width);

// The answer to "go to line": decimal digits and nothing else, at least one;
// a number too large for an int becomes the largest.
bool ParseLineNumber(const char* text, int& number);
