// The split view: file one's lines and file two's in two windows, side by
// side or one above the other, kept aligned on the composite as they scroll.
// It draws no text of its own: each window is drawn by the composite view's
// routines once viewMode, pane and (stacked) screenRows have been set to the
// window's, with rowMap as the working copy of the window's map.
#include "viewer/split_view.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/settings.h"
#include "viewer/aligned_view.h"
#include "viewer/composite_draw.h"
#include "viewer/composite_view.h"
#include "viewer/help_screens.h"
#include "viewer/kind_counts.h"
#include "viewer/leave_question.h"
#include "viewer/message_box.h"
#include "viewer/screen/screen.h"
#include "viewer/search.h"
#include "viewer/viewer_keys.h"

int16_t fullScreenRows = 0;

namespace {

// Values of viewState.splitLayout.
constexpr uint8_t kHorizontal = 0, kVertical = 1;

constexpr uint8_t kVerticalLine = 0xB3;  // │, twice between side-by-side windows
constexpr uint8_t kDoubleLine = 0xCD;    // ═, the divider row of stacked windows

// The status line; the layout's name follows "F10=" at once, on a terminal
// of any width.
constexpr char kSplitStatus[] = "F1=Help F3=Exit F4=Number F9=Merge F10=";
constexpr char kHorizontalName[] = "Horizontal";
constexpr char kVerticalName[] = "Vertical  ";
static_assert(std::string_view(kSplitStatus).size() == 39);

constexpr std::string_view kNoMoreChanges = "No more deletions or insertions";

// On a terminal wider than 80 columns the status line names the other form
// of the side-by-side layout after the layout's name.
constexpr int kFormKeyColumn = 51;
constexpr char kAlignedKey[] = "a=Aligned";
constexpr char kWindowsKey[] = "a=Windows";

enum class Window : uint8_t { One, Two };
constexpr Window kWindows[] = {Window::One, Window::Two};

// The split view's own state while it runs: the screen rows while the lower
// stacked window is handled, and the horizontal scroll that belongs to the
// composite view and the stacked layout while the side-by-side one scrolls
// its own.
int16_t lowerPaneRows = 0;
int32_t savedHScroll = 0;

Kind KindOf(int index) { return runTables.compositeList[index].kind; }
bool Vertical() { return viewState.splitLayout == kVertical; }
// Side by side, the windows row for row.
bool AlignedShown() { return !Vertical() && viewState.splitAligned == 1; }
int32_t* MapOf(Window window) {
  return window == Window::One ? viewState.paneOneMap : viewState.paneTwoMap;
}
int TopOf(Window window) { return MapOf(window)[0]; }
void RestoreFullScreen() { screenRows = fullScreenRows; }

// The heights and rows of both layouts for the screen as it is now.
void TakeScreenGeometry() {
  fullScreenRows = screenRows;
  lowerPaneTop = static_cast<int16_t>(fullScreenRows / 2 + 1);
  lowerPaneRows = static_cast<int16_t>(fullScreenRows - fullScreenRows / 2);
}

// viewMode, pane and screenRows as the composite view's routines need them
// to draw `window` in the current layout.
void Select(Window window) {
  const bool one = window == Window::One;
  viewState.viewMode = one ? ViewMode::FileOneView : ViewMode::FileTwoView;
  if (Vertical()) {
    pane = one ? Pane::UpperPane : Pane::LowerPane;
    screenRows = one ? lowerPaneTop : lowerPaneRows;
  } else {
    pane = one ? Pane::LeftPane : Pane::RightPane;
    screenRows = fullScreenRows;
  }
}

int WindowRows() { return screenRows - 2; }

void LoadMap(Window window) {
  std::copy(MapOf(window), MapOf(window) + WindowRows(), viewState.rowMap);
}
void StoreMap(Window window) {
  std::copy(viewState.rowMap, viewState.rowMap + WindowRows(), MapOf(window));
}

// File two's numbers are followed only while something shows them: the
// number field, or file two's own lines when common lines may differ.
bool NumbersNeeded() { return viewState.showNumbers == 1 || viewState.commonLinesMayDiffer; }

// File two's line number for each row of its window, from the window's top
// entry (rowMap[0]) on: one more than the entries before the row's that
// have a line of file two (a removed insertion that is hidden still has its
// line in file two).
void ComputeFileTwoNumbers() {
  const int top = viewState.rowMap[0];
  if (top < 0) return;
  int row = 0;
  for (int index = NextOfKinds(ShownKinds(), top); index >= 0 && row < WindowRows();
       index = NextOfKinds(ShownKinds(), index + 1))
    viewState.fileTwoNumbers[row++] = static_cast<int32_t>(KindsBefore(kFileTwoKinds, index) + 1);
}

// The selected window from the first entry at or after `start` that it
// shows (the last one before it when none follows), its page filled, drawn.
void PositionPane(int start) {
  start = std::clamp(start, 0, runTables.compositeCount - 1);
  viewState.rowMap[0] = static_cast<int32_t>(ShownTopFrom(start));
  FillLastPage();
  if (viewState.viewMode == ViewMode::FileTwoView && NumbersNeeded()) ComputeFileTwoNumbers();
  RedrawText();
}

void PositionWindow(Window window, int start) {
  Select(window);
  PositionPane(start);
  StoreMap(window);
}

// The window drawn again from its own top line, its map rebuilt from it.
void RedrawWindowFromTop(Window window, bool renumber) {
  Select(window);
  viewState.rowMap[0] = MapOf(window)[0];
  if (renumber && window == Window::Two && NumbersNeeded()) ComputeFileTwoNumbers();
  RedrawText();
  StoreMap(window);
}

// The smaller of the two tops; a window that shows nothing has none.
int SmallerTop() {
  const int one = TopOf(Window::One);
  const int two = TopOf(Window::Two);
  if (one < 0 || two < 0) return std::max({one, two, 0});
  return std::min(one, two);
}

// ---- The frame: top line, status line, what stands between the windows ----

void DrawLayoutName() {
  RestoreFullScreen();
  const int row = fullScreenRows - 1;
  PutText(row, static_cast<int>(std::string_view(kSplitStatus).size()),
          Vertical() ? kVerticalName : kHorizontalName);
  if (screenColumns <= kMinimumColumns) return;
  FillChars(row, kFormKeyColumn, ' ', static_cast<int>(std::string_view(kAlignedKey).size()));
  if (!Vertical()) PutText(row, kFormKeyColumn, AlignedShown() ? kWindowsKey : kAlignedKey);
}

// The layout's name is DrawFrame's.
void DrawSplitStatusLine() {
  const int row = fullScreenRows - 1;
  pane = Pane::WholeScreen;
  ClearRows(row, row, Attribute(kOuterLinesAttr));
  PutText(row, 0, kSplitStatus);
}

void DrawVerticalLines(int first, int last) {
  const uint8_t lines[2] = {kVerticalLine, kVerticalLine};
  const ColumnSpan divider = ScreenPanes().divider;
  for (int row = std::max(first, 1); row <= std::min(last, fullScreenRows - 2); ++row)
    PutCharsAttr(row, divider.first, lines, divider.width, Attribute(kOuterLinesAttr));
}

int DrawFileTwoLabel(int row, int col) {
  return DrawFileLabel(row, col, "Two=", Attribute(kFileTwoAttr), fileTwoName);
}

// Stacked windows: file two's label leaves the top line for the divider
// row, whose double line runs from after the name to the last column.
void DrawDividerRow() {
  const int row = lowerPaneTop - 1;
  pane = Pane::WholeScreen;
  ClearRows(row, row, Attribute(kOuterLinesAttr));
  const int nameCells = DrawFileTwoLabel(row, 0);
  FillChars(row, nameCells + 5, kDoubleLine, screenColumns - nameCells - 5);
}

void ClearFileTwoLabel() {
  const ColumnSpan labelTwo = ScreenPanes().right;
  FillChars(0, labelTwo.first, ' ', labelTwo.width);
  FillAttr(0, labelTwo.first, Attribute(kOuterLinesAttr), kLabelCells);
}

// What stands around the windows in the current layout.
void DrawFrame() {
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  if (Vertical()) {
    ClearFileTwoLabel();
    DrawDividerRow();
  } else {
    DrawVerticalLines(1, fullScreenRows - 2);
  }
  DrawLayoutName();
}

// ---- Layouts ----

// Both windows positioned from `start` in the current layout and drawn
// with their frame.
void ShowLayout(int start) {
  if (AlignedShown()) {
    ShowAlignedFrom(start);
    DrawFrame();
    FlushScreen();
    return;
  }
  for (Window window : kWindows) PositionWindow(window, start);
  DrawFrame();
  FlushScreen();
}

// Every window drawn again from its map, then flushed; tops and what is
// shown are unchanged.
void RedrawPanes() {
  if (AlignedShown()) {
    DrawAlignedRows();
    RestoreFullScreen();
    FlushScreen();
    return;
  }
  for (Window window : kWindows) {
    Select(window);
    viewState.rowMap[0] = MapOf(window)[0];
    RedrawText();
  }
  RestoreFullScreen();
  FlushScreen();
}

// Side by side the windows are realigned on the smaller of their tops, and
// they scroll sideways on their own: the composite view's scroll comes back
// when they are left. Stacked, each window keeps its top line, and the
// scroll is the composite view's.
void SwitchLayout() {
  if (Vertical()) {
    savedHScroll = viewState.hScroll;
    const int start = SmallerTop();
    viewState.splitLayout = kHorizontal;
    pane = Pane::WholeScreen;
    RestoreFullScreen();
    DrawFileTwoLabel(0, ScreenPanes().right.first);
    ShowLayout(start);
    return;
  }
  const bool aligned = AlignedShown();
  const int start = AlignedTopEntry();
  viewState.hScroll = savedHScroll;
  viewState.splitLayout = kVertical;
  for (Window window : kWindows) {
    if (aligned) {
      PositionWindow(window, start);
    } else {
      RedrawWindowFromTop(window, false);
    }
  }
  DrawFrame();
  FlushScreen();
}

// a: side by side, the windows row for row or as they were; each begins at
// the other's top line (the earlier of the windows' two).
void SwitchForm() {
  if (Vertical()) return;
  const int start = AlignedShown() ? AlignedTopEntry() : SmallerTop();
  viewState.splitAligned ^= 1;
  ShowLayout(start);
}

// ---- Under a box, and after a resize ----

// ReadKey gave screenRows the new height. The maps and the row buffer take
// the new size, keeping the windows' tops; the top line and both windows are
// drawn from them, and the composite view's cursor row is kept within the
// text rows.
void RedrawSplitView() {
  const int cursorRow = viewState.cursorRow;
  pane = Pane::WholeScreen;
  viewState.viewMode = ViewMode::CompositeView;
  FitBuffersToScreen();
  DrawTopLine();
  viewState.cursorRow = static_cast<int16_t>(std::clamp(cursorRow, 1, screenRows - 2));
  TakeScreenGeometry();
  DrawSplitStatusLine();
  if (AlignedShown()) {
    DrawAlignedRows();
  } else {
    for (Window window : kWindows) RedrawWindowFromTop(window, true);
  }
  DrawFrame();
}

// The rows a box covered, its shadow's row included, in both windows and
// what stands between them. Rows that a window has no line for are cleared.
void UncoverSplitRows(BoxRows rows) {
  const int top = rows.top;
  const int last = std::min(rows.shadowRow, fullScreenRows - 2);
  if (AlignedShown()) {
    DrawAlignedRows();
    RestoreFullScreen();
    DrawVerticalLines(top, last);
    FlushScreen();
    return;
  }
  for (Window window : kWindows) {
    Select(window);
    const int shift = pane == Pane::LowerPane ? lowerPaneTop - 1 : 0;
    LoadMap(window);
    RedrawRows(top - shift, last - shift);
  }
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  if (Vertical()) {
    if (top <= lowerPaneTop - 1 && lowerPaneTop - 1 <= last) DrawDividerRow();
  } else {
    DrawVerticalLines(top, last);
  }
  FlushScreen();
}

// ---- Scrolling one window by one line ----

// Whether `kind` is a change that `window` shows: a deletion in file one's,
// an insertion in file two's, removed ones while removed lines are shown.
bool IsOwnChange(Window window, Kind kind) {
  if (kind == Kind::Common) return false;
  const bool one = kind == Kind::Deleted || kind == Kind::RemovedDeletion;
  const bool removed = kind == Kind::RemovedDeletion || kind == Kind::RemovedInsertion;
  return one == (window == Window::One) && (!removed || viewState.hideRemoved == 0);
}

// A window that is not full, or whose last line is the last it shows,
// cannot scroll down.
bool ScrollWindowDown(Window window) {
  Select(window);
  const int lastRow = WindowRows();
  const int last = MapOf(window)[lastRow - 1];
  if (last < 0) return false;
  const int next = NextShown(last);
  if (next < 0) return false;
  if (window == Window::Two && NumbersNeeded()) {
    int32_t* numbers = viewState.fileTwoNumbers;
    const int number = KindsBefore(kFileTwoKinds, next) + 1;
    std::memmove(numbers, numbers + 1, sizeof(int32_t) * static_cast<size_t>(lastRow - 1));
    numbers[lastRow - 1] = static_cast<int32_t>(number);
  }
  LoadMap(window);
  ScrollText(ScrollDirection::Up);
  DrawLine(lastRow, next);
  StoreMap(window);
  return true;
}

// `above` is the entry the window shows before its top, -1 for none.
bool ScrollWindowUp(Window window, int above) {
  if (above < 0) return false;
  Select(window);
  const int lastRow = WindowRows();
  if (window == Window::Two && NumbersNeeded()) {
    int32_t* numbers = viewState.fileTwoNumbers;
    const int number = KindsBefore(kFileTwoKinds, above) + 1;
    std::memmove(numbers + 1, numbers, sizeof(int32_t) * static_cast<size_t>(lastRow - 1));
    numbers[0] = static_cast<int32_t>(number);
  }
  LoadMap(window);
  ScrollText(ScrollDirection::Down);
  DrawLine(1, above);
  StoreMap(window);
  return true;
}

// The entry that `window` shows before its top line, or -1.
int ShownAbove(Window window) {
  Select(window);
  return TopOf(window) < 0 ? -1 : PreviousShown(TopOf(window));
}

bool OwnChangeOnTop(Window window) {
  return TopOf(window) >= 0 && IsOwnChange(window, KindOf(TopOf(window)));
}

void FlushIf(bool moved) {
  RestoreFullScreen();
  if (moved) FlushScreen();
}

// In the composite's order a changed block's deletions come before its
// insertions: a window whose top line is its own change moves alone, file
// one's first, and when both tops are common lines both move.
void LineDown() {
  bool moved = OwnChangeOnTop(Window::One) && ScrollWindowDown(Window::One);
  if (!moved && OwnChangeOnTop(Window::Two)) moved = ScrollWindowDown(Window::Two);
  if (!moved) {
    const bool one = ScrollWindowDown(Window::One);
    const bool two = ScrollWindowDown(Window::Two);
    moved = one || two;
  }
  FlushIf(moved);
}

// The mirror of LineDown, file two's window first: the window whose line
// above is its own change goes up alone, else the one whose line above comes
// later, both when it is the same line.
void LineUp() {
  const int aboveTwo = ShownAbove(Window::Two);
  const int aboveOne = ShownAbove(Window::One);
  const bool ownTwo = aboveTwo >= 0 && IsOwnChange(Window::Two, KindOf(aboveTwo));
  const bool ownOne = !ownTwo && aboveOne >= 0 && IsOwnChange(Window::One, KindOf(aboveOne));
  const bool moveTwo = ownTwo || (!ownOne && aboveTwo >= aboveOne);
  const bool moveOne = ownOne || (!ownTwo && aboveOne >= aboveTwo);
  bool moved = moveTwo && ScrollWindowUp(Window::Two, aboveTwo);
  if (moveOne) moved = ScrollWindowUp(Window::One, aboveOne) || moved;
  FlushIf(moved);
}

// PgDn and PgUp: a window's page of rows down or up, line by line.
void PageOf(void (*line)()) {
  const int rows = (Vertical() ? lowerPaneRows : fullScreenRows) - 3;
  for (int i = 0; i < rows; ++i) line();
}
void PageDown() { PageOf(LineDown); }
void PageUp() { PageOf(LineUp); }

// ---- Scrolling sideways ----

void ScrollRight() {
  if (viewState.hScroll < INT32_MAX) ++viewState.hScroll;
  RedrawPanes();
}

void ScrollLeft() {
  if (viewState.hScroll == 0) return;
  --viewState.hScroll;
  RedrawPanes();
}

void ScrollHome() {
  viewState.hScroll = 0;
  RedrawPanes();
}

// The widest line shown ends in the last column of its window (the windows
// side by side may differ by a column); lines are measured in cells, as
// DrawLine shows them.
void ScrollEnd() {
  int scroll = 0;
  for (Window window : kWindows) {
    Select(window);
    const int width =
        WindowColumns(pane).width - (viewState.showNumbers == 1 ? NumberColumns() : 0);
    scroll = std::max(scroll, WidestLineCells(MapOf(window), WindowRows()) - width);
  }
  viewState.hScroll = scroll;
  RedrawPanes();
}

void ToggleChangedWords() {
  viewState.markChangedWords = !viewState.markChangedWords;
  RedrawPanes();
}

// ---- Alt-N and Alt-P ----

// The first entry of the next change after the run of changes that `start`
// stands in, or -1.
int NextChangeFrom(int start) {
  int index = std::max(start, 0);
  if (IsChangeStop(KindOf(index))) {
    index = NextOfKinds(kAllKinds & ~KindBit(KindOf(index)), index);
    if (index < 0) return -1;
  }
  return NextOfKinds(ChangeStopKinds(), index);
}

// The first entry of the change before the run of changes that `start`
// stands in, or -1.
int PreviousChangeFrom(int start) {
  if (start < 0) return -1;
  int index = start;
  if (IsChangeStop(KindOf(index)))
    index = PreviousOfKinds(kAllKinds & ~KindBit(KindOf(index)), index);
  index = PreviousOfKinds(ChangeStopKinds(), index);
  if (index < 0) return -1;
  return PreviousOfKinds(kAllKinds & ~KindBit(KindOf(index)), index) + 1;
}

// Positions `window` at `found` (none for -1); whether its top moved.
bool MoveWindowTo(Window window, int found) {
  if (found < 0) return false;
  const int before = TopOf(window);
  PositionWindow(window, found);
  return TopOf(window) != before;
}

// Any key closes it and does nothing else; the cursor stays hidden. The box
// stands by the full height, restored first.
void ShowNoMoreChanges() {
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  ShowMessageOver(kSplitBackdrop, kNoMoreChanges);
}

// The window whose top comes first in the composite (file two's when both
// tops are the same) and the other one.
struct WindowOrder {
  Window low;
  Window high;
};
WindowOrder OrderOfTops() {
  if (TopOf(Window::One) < TopOf(Window::Two)) return {Window::One, Window::Two};
  return {Window::Two, Window::One};
}

// Both windows begin at the change found after the earlier top, or after
// the later one when that found nothing that moves.
void NextChange() {
  const WindowOrder order = OrderOfTops();
  const int highTop = TopOf(order.high);
  int found = NextChangeFrom(TopOf(order.low));
  Window moved = order.low;
  if (!MoveWindowTo(order.low, found)) {
    found = NextChangeFrom(highTop);
    moved = order.high;
    if (!MoveWindowTo(order.high, found)) {
      ShowNoMoreChanges();
      return;
    }
  }
  PositionWindow(moved == order.low ? order.high : order.low, found);
  RestoreFullScreen();
  FlushScreen();
}

// The mirror of NextChange, from the later top first.
void PreviousChange() {
  const WindowOrder order = OrderOfTops();
  const int lowTop = TopOf(order.low);
  const int highTop = TopOf(order.high);
  int found = PreviousChangeFrom(highTop);
  if (MoveWindowTo(order.high, found)) {
    PositionWindow(order.low, found);
  } else {
    found = PreviousChangeFrom(lowTop);
    if (found >= 0)
      for (Window window : kWindows) PositionWindow(window, found);
  }
  if (TopOf(order.low) == lowTop && TopOf(order.high) == highTop) {
    ShowNoMoreChanges();
    return;
  }
  RestoreFullScreen();
  FlushScreen();
}

// ---- Searching and going to a line ----

constexpr std::string_view kPatternNotFound = "Pattern not found";
constexpr std::string_view kNoPattern = "No pattern to search for";
constexpr std::string_view kNotALineNumber = "Not a line number";
constexpr char kWrappedForward[] = "Search went on from the first line";
constexpr char kWrappedBackward[] = "Search went on from the last line";

// A note on the status line stands until the next key.
bool splitNoteShown = false;

void DrawStatusAndLayoutName() {
  DrawSplitStatusLine();
  DrawLayoutName();
  splitNoteShown = false;
}

void ShowSplitNotice(std::string_view text) {
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  ShowMessageOver(kSplitBackdrop, text);
}

// The lines either window shows: every line of the composite but the
// removed ones while they are hidden.
bool ShownInEitherWindow(int index) {
  const Kind kind = KindOf(index);
  return kind == Kind::Common || kind == Kind::Deleted || kind == Kind::Inserted ||
         viewState.hideRemoved == 0;
}

LineRef CompositeLineOf(int index) { return runTables.compositeLines[index]; }

// The narrower window's text width, so that the match shows in both.
int SplitTextWidth() {
  Select(Window::One);
  const int width = WindowColumns(pane).width;
  Select(Window::Two);
  return std::min(width, WindowColumns(pane).width) -
         (viewState.showNumbers == 1 ? NumberColumns() : 0);
}

// The line the last search started the windows at, and the tops that gave
// them: a line on the last page cannot be a window's top, so while the tops
// stay, the next search goes on from that line rather than finding it again.
struct SplitMatch {
  int index = -1;
  int topOne = -1;
  int topTwo = -1;
};
SplitMatch lastSplitMatch;

int SearchStart() {
  const SplitMatch& last = lastSplitMatch;
  if (last.index >= 0 && TopOf(Window::One) == last.topOne && TopOf(Window::Two) == last.topTwo)
    return last.index;
  return SmallerTop();
}

// From the earlier of the two tops; both windows begin at the line found,
// as Alt-N starts them at a change.
void SplitSearch(SearchDirection direction) {
  if (!HasSearchPattern()) {
    ShowSplitNotice(kNoPattern);
    return;
  }
  const SearchHit hit =
      AlignedShown() ? FindAlignedMatch(direction)
                     : FindEntry(SearchStart(), direction, ShownInEitherWindow, CompositeLineOf);
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  if (hit.progressShown) DrawStatusAndLayoutName();
  if (hit.index < 0) {
    FlushScreen();
    if (!hit.ended) ShowSplitNotice(kPatternNotFound);
    return;
  }
  MatchCells match{};
  viewState.viewMode = ViewMode::CompositeView;  // the form of the entry's own file
  FirstMatch(CompositeLineOf(hit.index), FormOfEntry(hit.index), match);
  ScrollToShow(match, SplitTextWidth());
  if (AlignedShown()) {
    ShowAlignedMatch(hit.index);
  } else {
    for (Window window : kWindows) PositionWindow(window, hit.index);
    lastSplitMatch = {hit.index, TopOf(Window::One), TopOf(Window::Two)};
  }
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  if (hit.wrapped) {
    ClearRows(fullScreenRows - 1, fullScreenRows - 1, Attribute(kOuterLinesAttr));
    PutText(fullScreenRows - 1, 0,
            direction == SearchDirection::Forward ? kWrappedForward : kWrappedBackward);
    splitNoteShown = true;
  }
  FlushScreen();
}

void SearchAgain() { SplitSearch(lastSearchDirection); }

void SearchAgainBackward() {
  const bool forward = lastSearchDirection == SearchDirection::Forward;
  SplitSearch(forward ? SearchDirection::Backward : SearchDirection::Forward);
}

// The question on the status line, with the cursor shown while it is
// asked; the status line is drawn again after it.
KeyCode AskForAnswer(char lead, char* answer, int size) {
  pane = Pane::WholeScreen;
  RestoreFullScreen();
  ToggleCursor();
  const KeyCode key = AskOnStatusLine(kSplitBackdrop, lead, answer, size);
  ToggleCursor();
  DrawStatusAndLayoutName();
  FlushScreen();
  return key;
}

void AskAndSearch(char lead, SearchDirection direction) {
  char pattern[kStatusAnswerCharacters + 1];
  if (AskForAnswer(lead, pattern, sizeof pattern) != Key::Enter) return;
  SearchMessage message{};
  switch (SetSearchPattern(pattern, settings.ignoreCase == 1, message)) {
    case PatternChange::Invalid:
      ShowSplitNotice(message.text);
      return;
    case PatternChange::Cleared:
      RedrawPanes();
      return;
    case PatternChange::Set:
      break;
  }
  lastSearchDirection = direction;
  SplitSearch(direction);
}

void SearchForward() { AskAndSearch('/', SearchDirection::Forward); }
void SearchBackward() { AskAndSearch('?', SearchDirection::Backward); }

// Each window goes to the line of its own file, the first shown at or
// after it; the aligned form to the row of file one's line.
void GoToLine() {
  char answer[kStatusAnswerCharacters + 1];
  if (AskForAnswer(':', answer, sizeof answer) != Key::Enter || answer[0] == '\0') return;
  int number = 0;
  if (!ParseLineNumber(answer, number)) {
    ShowSplitNotice(kNotALineNumber);
    return;
  }
  if (AlignedShown()) {
    const int index = EntryOfLine(number, false);
    if (index >= 0) ShowAlignedFrom(index);
  } else {
    for (Window window : kWindows) {
      const int index = EntryOfLine(number, window == Window::Two);
      if (index >= 0) PositionWindow(window, index);
    }
  }
  RestoreFullScreen();
  FlushScreen();
}

// ---- Numbers, and leaving ----

void ToggleNumbers() {
  viewState.showNumbers ^= 1;
  if (viewState.showNumbers == 1 && !viewState.commonLinesMayDiffer) {
    Select(Window::Two);
    viewState.rowMap[0] = MapOf(Window::Two)[0];
    ComputeFileTwoNumbers();
  }
  RedrawPanes();
}

// The composite view from the smaller of the two tops, with the cursor on
// its row (the last line when the rows below it stand empty).
void BackToCompositeView() {
  RestoreFullScreen();
  if (!Vertical()) viewState.hScroll = savedHScroll;
  viewState.viewMode = ViewMode::CompositeView;
  pane = Pane::WholeScreen;
  viewState.rowMap[0] = AlignedShown() ? AlignedTopEntry() : SmallerTop();
  if (Vertical()) {
    FillLastPage();
    DrawFileTwoLabel(0, ScreenPanes().right.first);
  }
  RedrawText();
  DrawStatusLine();
  int row = std::clamp<int>(viewState.cursorRow, 1, screenRows - 2);
  while (row > 1 && viewState.rowMap[row - 1] == -1) --row;
  viewState.cursorRow = static_cast<int16_t>(row);
  FlushScreen();
  SetCursor(row, 0);
  ToggleCursor();
}

// The viewer ends from here: the screen as the composite view left it.
void LeaveViewer() {
  RestoreFullScreen();
  pane = Pane::WholeScreen;
  viewState.viewMode = ViewMode::CompositeView;
  ToggleCursor();
}

void OpenSplitView() {
  splitNoteShown = false;
  lastSplitMatch = SplitMatch{};
  savedHScroll = viewState.hScroll;
  TakeScreenGeometry();
  pane = Pane::WholeScreen;
  DrawSplitStatusLine();
  ShowLayout(std::max<int>(viewState.rowMap[0], 0));
  ToggleCursor();
}

struct SplitKey {
  KeyCode key;
  void (*command)();
};

constexpr SplitKey kSplitKeys[] = {
    {Key::Down, LineDown},
    {Key::Up, LineUp},
    {Key::Left, ScrollLeft},
    {Key::Right, ScrollRight},
    {Key::Home, ScrollHome},
    {Key::End, ScrollEnd},
    {Key::AltN, NextChange},
    {Key::AltP, PreviousChange},
    {Key::F1, ShowSplitHelp},
    {Key::F4, ToggleNumbers},
    {Key::F10, SwitchLayout},
    {'j', LineDown},
    {'k', LineUp},
    {'w', ToggleChangedWords},
    {Key::PgDn, PageDown},
    {Key::PgUp, PageUp},
    {'a', SwitchForm},
    {'/', SearchForward},
    {'?', SearchBackward},
    {'n', SearchAgain},
    {'N', SearchAgainBackward},
    {':', GoToLine},
};
static_assert(BindsExactly(kSplitKeys, kSplitViewKeys));

void RunSplitKey(KeyCode key) {
  if (key == Key::Resize) {
    RedrawSplitView();
    FlushScreen();
    return;
  }
  if (AlignedShown() && RunAlignedKey(key)) {
    pane = Pane::WholeScreen;
    RestoreFullScreen();
    return;
  }
  for (const SplitKey& binding : kSplitKeys) {
    if (binding.key != key) continue;
    binding.command();
    pane = Pane::WholeScreen;
    RestoreFullScreen();
    return;
  }
}

}  // namespace

KeyCode RunSplitViewKey() {
  OpenSplitView();
  for (;;) {
    const KeyCode key = AsLeaveKey(ReadKey());
    if (splitNoteShown) {
      DrawStatusAndLayoutName();
      FlushScreen();
    }
    if (key == Key::F9) {
      BackToCompositeView();
      return key;
    }
    if (IsLeaveKey(key)) {
      if (!ConfirmLeaveOver(kSplitBackdrop)) continue;
      LeaveViewer();
      return key;
    }
    RunSplitKey(key);
  }
}

const Backdrop kSplitBackdrop = {RedrawSplitView, UncoverSplitRows};
