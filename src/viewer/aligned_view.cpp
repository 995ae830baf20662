#include "viewer/aligned_view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/assert.h"
#include "base/memory.h"
#include "compare/composite.h"
#include "viewer/changed_text.h"
#include "viewer/composite_draw.h"
#include "viewer/composite_view.h"
#include "viewer/message_box.h"
#include "viewer/screen/text_cells.h"
#include "viewer/split_view.h"
#include "viewer/view_state.h"

namespace {

constexpr uint8_t kLightShade = 0xB0;  // ░, what a filler row is made of

// The entries a row shows on the left and on the right; -1 for a filler.
// A common row shows the same entry on both sides.
struct AlignedRow {
  int one;
  int two;
};

// The rows of the whole composite, built when the form is first shown, and
// the form's top row. Each entry stands on one row.
struct AlignedRows {
  bool built = false;
  int count = 0;
  AlignedRow* rows = nullptr;
  int* rowOfEntry = nullptr;
  int* fileTwoNumber = nullptr;  // each entry's line in file two, 0 for none
  // The entries row by row, a row's left side before its right, as the
  // search walks them, and where each row's entries begin in that order.
  int* order = nullptr;
  int* firstOrder = nullptr;
  int ordered = 0;
  int top = 0;
  // The row of the last match found, where the next search goes on from
  // while the top row is still the one that match put there (on the last
  // page the match may stand below the top row).
  int matchRow = -1;
  int matchTop = -1;
};
AlignedRows aligned;

Kind KindOf(int index) { return runTables.compositeList[index].kind; }
bool IsFileOneKind(Kind kind) { return kind == Kind::Deleted || kind == Kind::RemovedDeletion; }
bool IsRemoved(Kind kind) {
  return kind == Kind::RemovedDeletion || kind == Kind::RemovedInsertion;
}

// Whether `entry` shows on its side: removed lines only while F5 shows them.
bool Shows(int entry) {
  return entry >= 0 && (!IsRemoved(KindOf(entry)) || viewState.hideRemoved == 0);
}
bool RowShown(int row) { return Shows(aligned.rows[row].one) || Shows(aligned.rows[row].two); }
bool IsCommonRow(int row) { return aligned.rows[row].one == aligned.rows[row].two; }
bool IsChangeStop(int row) { return !IsCommonRow(row) && RowShown(row); }
int TextRows() { return fullScreenRows - 2; }

void Emit(AlignedRow row) {
  if (row.one >= 0) aligned.rowOfEntry[row.one] = aligned.count;
  if (row.two >= 0) aligned.rowOfEntry[row.two] = aligned.count;
  aligned.firstOrder[aligned.count] = aligned.ordered;
  if (row.one >= 0) aligned.order[aligned.ordered++] = row.one;
  if (row.two >= 0 && row.two != row.one) aligned.order[aligned.ordered++] = row.two;
  aligned.rows[aligned.count++] = row;
}

// The first entry from `from` on, before `past`, that has a line of file
// one (of file two when `one` is false), else `past`.
int NextOfFile(int from, int past, bool one) {
  while (from < past && IsFileOneKind(KindOf(from)) != one) ++from;
  return from;
}

// The change from `first` on: each line that is not paired beside a filler,
// in the composite's order, file one's before file two's, and each pair on
// a row of its own. Pairs never cross, so when the next lines of both files
// are paired they are each other's partners. Returns the entry past it.
int EmitChange(int first) {
  int past = first;
  while (past < runTables.compositeCount && KindOf(past) != Kind::Common) ++past;
  int one = NextOfFile(first, past, true);
  int two = NextOfFile(first, past, false);
  while (one < past || two < past) {
    if (one < past && PairedEntry(one) < 0) {
      Emit({one, -1});
      one = NextOfFile(one + 1, past, true);
    } else if (two < past && PairedEntry(two) < 0) {
      Emit({-1, two});
      two = NextOfFile(two + 1, past, false);
    } else {
      OSPREL_ASSERT(one < past && two < past && PairedEntry(one) == two);
      Emit({one, two});
      one = NextOfFile(one + 1, past, true);
      two = NextOfFile(two + 1, past, false);
    }
  }
  return past;
}

void Build() {
  const int entries = runTables.compositeCount;
  const size_t slots = static_cast<size_t>(std::max(entries, 1));
  aligned.rows = static_cast<AlignedRow*>(CheckedMalloc(sizeof(AlignedRow) * slots));
  aligned.rowOfEntry = static_cast<int*>(CheckedMalloc(sizeof(int) * slots));
  aligned.fileTwoNumber = static_cast<int*>(CheckedMalloc(sizeof(int) * slots));
  aligned.order = static_cast<int*>(CheckedMalloc(sizeof(int) * slots));
  aligned.firstOrder = static_cast<int*>(CheckedMalloc(sizeof(int) * (slots + 1)));
  int number = 0;
  for (int i = 0; i < entries; ++i)
    aligned.fileTwoNumber[i] = IsFileOneKind(KindOf(i)) ? 0 : ++number;
  for (int i = 0; i < entries;) {
    if (KindOf(i) == Kind::Common) {
      Emit({i, i});
      ++i;
    } else {
      i = EmitChange(i);
    }
  }
  aligned.firstOrder[aligned.count] = aligned.ordered;
  aligned.built = true;
}

int NextShownRow(int row) {
  for (int next = row + 1; next < aligned.count; ++next)
    if (RowShown(next)) return next;
  return -1;
}

int PreviousShownRow(int row) {
  for (int previous = std::min(row, aligned.count) - 1; previous >= 0; --previous)
    if (RowShown(previous)) return previous;
  return -1;
}

// The top row of the last page: a screen of shown rows before the end, or
// the first shown row when there are fewer.
int LastPageTop() {
  int top = -1;
  for (int row = aligned.count - 1, counted = 0; row >= 0 && counted < TextRows(); --row) {
    if (!RowShown(row)) continue;
    top = row;
    ++counted;
  }
  return std::max(top, 0);
}

// The top moves to the first shown row from `row` on (the last shown
// before it when none follows), no further than the last page's top.
void SetTop(int row) {
  int top = std::clamp(row, 0, std::max(aligned.count - 1, 0));
  if (aligned.count > 0 && !RowShown(top)) {
    const int next = NextShownRow(top);
    top = next >= 0 ? next : std::max(PreviousShownRow(top), 0);
  }
  aligned.top = std::min(top, LastPageTop());
}

// The line that `entry` shows on its side: file two's own form of a common
// line on the right when leading blanks or case were ignored.
LineRef LineOnSide(int entry, bool right) {
  if (right && viewState.commonLinesMayDiffer && runTables.lineTableTwo != nullptr)
    return runTables.lineTableTwo[aligned.fileTwoNumber[entry] - 1];
  return runTables.compositeLines[entry];
}

// Text row `row` of `side`: `entry`, or a filler beside the line `beside`
// in that line's colour (blank in monochrome), or blank past the last row.
void DrawSide(Pane side, int row, int entry, int beside) {
  const bool right = side == Pane::RightPane;
  pane = side;
  viewState.viewMode = right ? ViewMode::FileTwoView : ViewMode::FileOneView;
  if (Shows(entry)) {
    if (right) viewState.fileTwoNumbers[row - 1] = aligned.fileTwoNumber[entry];
    DrawLine(row, entry);
    return;
  }
  const ColumnSpan columns = WindowColumns(side);
  uint8_t attr = Attribute(kCommonAttr);
  uint8_t glyph = ' ';
  if (Shows(beside)) {
    attr = Attribute(IsFileOneKind(KindOf(beside)) ? kFileOneAttr : kFileTwoAttr);
    glyph = screenColours.monochrome ? ' ' : kLightShade;
  }
  FillChars(row, columns.first, glyph, columns.width);
  FillAttr(row, columns.first, attr, columns.width);
  viewState.rowMap[row - 1] = -1;
}

// The rows shown from the top, one per text row: `each(textRow, row)`, row
// -1 past the last.
template <typename Each>
void ForEachShownRow(Each each) {
  int row = aligned.count > 0 && RowShown(aligned.top) ? aligned.top : NextShownRow(aligned.top);
  for (int text = 1; text <= TextRows(); ++text) {
    each(text, row);
    if (row >= 0) row = NextShownRow(row);
  }
}

void Redrawn() {
  DrawAlignedRows();
  FlushScreen();
}

void RowDown() {
  const int next = NextShownRow(aligned.top);
  if (next < 0 || aligned.top >= LastPageTop()) return;
  aligned.top = next;
  Redrawn();
}

void RowUp() {
  const int previous = PreviousShownRow(aligned.top);
  if (previous < 0) return;
  aligned.top = previous;
  Redrawn();
}

// The row on the last text row becomes the top row, as far as the last
// page allows.
void PageDown() {
  int row = aligned.top;
  for (int counted = 1; counted < TextRows(); ++counted) {
    const int next = NextShownRow(row);
    if (next < 0) break;
    row = next;
  }
  const int before = aligned.top;
  SetTop(row);
  if (aligned.top != before) Redrawn();
}

// The top row ends on the last text row.
void PageUp() {
  int row = aligned.top;
  for (int counted = 1; counted < TextRows(); ++counted) {
    const int previous = PreviousShownRow(row);
    if (previous < 0) break;
    row = previous;
  }
  if (row == aligned.top) return;
  aligned.top = row;
  Redrawn();
}

// The widest line shown ends in the last column of its window.
void ScrollEnd() {
  int scroll = 0;
  const int numbers = viewState.showNumbers == 1 ? NumberColumns() : 0;
  ForEachShownRow([&](int, int row) {
    if (row < 0) return;
    for (const bool right : {false, true}) {
      const int entry = right ? aligned.rows[row].two : aligned.rows[row].one;
      if (!Shows(entry)) continue;
      const LineRef line = LineOnSide(entry, right);
      const int cells = LineIndent(line) + TextCells(line, LineLength(line), FormOfEntry(entry));
      const int width = WindowColumns(right ? Pane::RightPane : Pane::LeftPane).width - numbers;
      scroll = std::max(scroll, cells - width);
    }
  });
  viewState.hScroll = scroll;
  Redrawn();
}

void NoMoreChanges() {
  pane = Pane::WholeScreen;
  screenRows = fullScreenRows;
  ShowMessageOver(kSplitBackdrop, "No more deletions or insertions");
}

// The next change after the one the top row stands in comes to the top.
void NextChange() {
  int row = aligned.top;
  while (row < aligned.count && !IsCommonRow(row)) ++row;
  while (row < aligned.count && !IsChangeStop(row)) ++row;
  const int before = aligned.top;
  if (row < aligned.count) SetTop(row);
  if (aligned.top == before) return NoMoreChanges();
  Redrawn();
}

// The change before the one the top row stands in, from its first row.
void PreviousChange() {
  int row = aligned.count > 0 ? aligned.top : -1;
  while (row >= 0 && !IsCommonRow(row)) --row;
  while (row >= 0 && !IsChangeStop(row)) --row;
  if (row < 0) return NoMoreChanges();
  while (row > 0 && !IsCommonRow(row - 1)) --row;
  SetTop(row);
  Redrawn();
}

// The search's view of the entries, by their place in the rows' order.
bool OrderedShown(int place) { return Shows(aligned.order[place]); }
LineRef OrderedLine(int place) { return runTables.compositeLines[aligned.order[place]]; }

}  // namespace

void FreeAlignedRows() {
  std::free(aligned.rows);
  std::free(aligned.rowOfEntry);
  std::free(aligned.fileTwoNumber);
  std::free(aligned.order);
  std::free(aligned.firstOrder);
  aligned = AlignedRows{};
}

void ResetAlignedRows() { FreeAlignedRows(); }

void ShowAlignedFrom(int entry) {
  if (!aligned.built) Build();
  aligned.matchTop = -1;
  SetTop(aligned.count > 0 ? aligned.rowOfEntry[std::clamp(entry, 0, aligned.count - 1)] : 0);
  DrawAlignedRows();
}

void DrawAlignedRows() {
  screenRows = fullScreenRows;
  ForEachShownRow([](int text, int row) {
    const AlignedRow shown = row >= 0 ? aligned.rows[row] : AlignedRow{-1, -1};
    DrawSide(Pane::LeftPane, text, shown.one, shown.two);
    DrawSide(Pane::RightPane, text, shown.two, shown.one);
  });
  pane = Pane::WholeScreen;
}

SearchHit FindAlignedMatch(SearchDirection direction) {
  if (aligned.count == 0) return {-1, false, false, false};
  const int row = aligned.top == aligned.matchTop ? aligned.matchRow : aligned.top;
  const int from = direction == SearchDirection::Forward ? aligned.firstOrder[row + 1] - 1
                                                         : aligned.firstOrder[row];
  SearchHit hit = FindEntry(from, direction, OrderedShown, OrderedLine);
  if (hit.index >= 0) hit.index = aligned.order[hit.index];
  return hit;
}

void ShowAlignedMatch(int entry) {
  ShowAlignedFrom(entry);
  aligned.matchRow = aligned.rowOfEntry[entry];
  aligned.matchTop = aligned.top;
}

int AlignedTopEntry() {
  if (aligned.count == 0) return 0;
  const AlignedRow top = aligned.rows[aligned.top];
  return Shows(top.one) ? top.one : std::max(top.two, 0);
}

bool RunAlignedKey(KeyCode key) {
  switch (key) {
    case Key::Down:
    case 'j':
      RowDown();
      return true;
    case Key::Up:
    case 'k':
      RowUp();
      return true;
    case Key::PgDn:
      PageDown();
      return true;
    case Key::PgUp:
      PageUp();
      return true;
    case Key::End:
      ScrollEnd();
      return true;
    case Key::AltN:
      NextChange();
      return true;
    case Key::AltP:
      PreviousChange();
      return true;
    default:
      return false;
  }
}
