#include "viewer/composite_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/memory.h"
#include "base/settings.h"
#include "viewer/aligned_view.h"
#include "viewer/changed_text.h"
#include "viewer/composite_draw.h"
#include "viewer/help_screens.h"
#include "viewer/kind_counts.h"
#include "viewer/leave_question.h"
#include "viewer/message_box.h"
#include "viewer/screen/screen.h"
#include "viewer/search.h"
#include "viewer/split_view.h"
#include "viewer/viewer.h"
#include "viewer/viewer_keys.h"
#include "viewer/write_dialog.h"

int removalProgressEntries = 1 << 16;

namespace {

constexpr char kStatusLine[] =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7= one F8= two F9=Split";
static_assert(std::string_view(kStatusLine).size() == 75);
constexpr int kCheckColumns[] = {54, 62};  // F7=√one, F8=√two
constexpr int kShowHideColumn = 38;
constexpr int kSplitKeyColumn = 67;
constexpr char kSplitKey[] = "F9=Split";
static_assert(std::string_view(kSplitKey).size() + kSplitKeyColumn == 75);

// A note stands on the status line in its place (until the next key); the
// position last drawn at the line's end, empty once the line was drawn again.
bool statusNoteShown = false;
char shownPosition[48] = {};

// By viewMode: what Alt-N and Alt-P say when no change is left that way.
constexpr std::string_view kNoMoreChanges[3] = {
    "No more deletions or insertions",
    "No more deletions",
    "No more insertions",
};

// The pair partner of each kind, by kind: the kind it has in the composite
// and the kind it has once removed.
constexpr Kind kLiveKind[5] = {Kind::Common, Kind::Inserted, Kind::Deleted, Kind::Inserted,
                               Kind::Deleted};
constexpr Kind kRemovedKind[5] = {Kind::Common, Kind::RemovedInsertion, Kind::RemovedDeletion,
                                  Kind::RemovedInsertion, Kind::RemovedDeletion};

Kind KindOf(int index) { return runTables.compositeList[index].kind; }
Kind LiveKind(Kind kind) { return kLiveKind[static_cast<uint8_t>(kind)]; }
Kind RemovedKind(Kind kind) { return kRemovedKind[static_cast<uint8_t>(kind)]; }
int TextRows() { return screenRows - 2; }
int StatusRow() { return screenRows - 1; }
// The composite entry on text row `row`; -1 for an empty row, which is where
// the cursor stands when the view shows no line at all.
int EntryOnRow(int row) { return viewState.rowMap[row - 1]; }
int TopEntry() { return std::max<int>(viewState.rowMap[0], 0); }
void SetTopEntry(int index) { viewState.rowMap[0] = static_cast<int32_t>(index); }

}  // namespace

int ShownTopFrom(int start) {
  const int top = NextOfKinds(ShownKinds(), start);
  return top >= 0 ? top : std::max(PreviousOfKinds(ShownKinds(), start), 0);
}

int NextShown(int index) { return NextOfKinds(ShownKinds(), index + 1); }

namespace {

// Counting shown entries backward from `index` (itself included), the
// count-th; when fewer are found, the first shown entry of the list, or 0 when
// none is (drawing from 0 passes over the hidden entries all the same).
int TopAbove(int index, int count) {
  const int shown = index < 0 || count <= 0 ? 0 : KindsBefore(ShownKinds(), index + 1);
  if (shown == 0) return 0;
  return NthOfKinds(ShownKinds(), std::max(shown - count + 1, 1));
}

// The first text row that shows `index` or a later entry, or 0.
int FirstRowFrom(int index) {
  for (int row = 1; row <= TextRows(); ++row)
    if (EntryOnRow(row) != -1 && EntryOnRow(row) >= index) return row;
  return 0;
}

// The first text row that shows `index` or a later entry or is empty, or 0.
int FirstRowFromOrEmpty(int index) {
  for (int row = 1; row <= TextRows(); ++row)
    if (EntryOnRow(row) == -1 || EntryOnRow(row) >= index) return row;
  return 0;
}

int LastFilledRow() {
  for (int row = TextRows(); row >= 1; --row)
    if (EntryOnRow(row) != -1) return row;
  return 0;
}

int PlaceCursor(int row) {
  FlushScreen();
  SetCursor(row, 0);
  return row;
}

// Puts `index` on the middle text row when enough lines precede and follow it.
int CenterOn(int index) {
  SetTopEntry(TopAbove(index, (screenRows - 1) / 2));
  FillLastPage();
  RedrawText();
  const int row = FirstRowFrom(index);
  return PlaceCursor(row != 0 ? row : std::max(LastFilledRow(), 1));
}

// Draws from the current top line and puts the cursor on `index` or the
// first line after it, centring `index` when the page does not reach it.
int ShowEntry(int index) {
  RedrawText();
  const int row = FirstRowFrom(index);
  return row != 0 ? PlaceCursor(row) : CenterOn(index);
}

// After what is shown changed: the top line moves to a shown entry, the page
// is filled, and the cursor goes to `index` or the first line after it, the
// last line when none follows. Unless `always`, a page that ends before
// `index` returns screenRows - 1 and leaves the cursor to the caller.
int Reposition(int index, bool always) {
  SetTopEntry(ShownTopFrom(TopEntry()));
  FillLastPage();
  RedrawText();
  int row = FirstRowFromOrEmpty(index);
  if (row == 0) {
    if (!always) return screenRows - 1;
    row = TextRows();
  } else if (EntryOnRow(row) == -1 && row > 1) {
    --row;
  }
  return PlaceCursor(row);
}

int AfterRemoval(int cursorRow, int index) {
  if (viewState.hideRemoved == 1) return Reposition(index, true);
  RedrawText();
  FlushScreen();
  return cursorRow;
}

}  // namespace

bool IsChangeStop(Kind kind) {
  return kind == Kind::Inserted || kind == Kind::Deleted ||
         (viewState.hideRemoved == 0 && kind != Kind::Common);
}

uint8_t ChangeStopKinds() {
  uint8_t kinds = KindBit(Kind::Inserted) | KindBit(Kind::Deleted);
  if (viewState.hideRemoved == 0)
    kinds |= KindBit(Kind::RemovedInsertion) | KindBit(Kind::RemovedDeletion);
  return kinds;
}

namespace {

// A message box until a key; a resize while it is open may move the
// cursor's row.
int Notice(int cursorRow, std::string_view text) {
  viewState.cursorRow = static_cast<int16_t>(cursorRow);
  ShowMessage(text);
  return viewState.cursorRow;
}

int NoMoreChanges(int cursorRow) {
  return Notice(cursorRow, kNoMoreChanges[static_cast<uint8_t>(viewState.viewMode)]);
}

// cursorRow 0: no current row yet, the search starts at entry 0 and, should
// the list hold no change, the top of the list is shown.
int NextChange(int cursorRow) {
  const int current = cursorRow > 0 ? EntryOnRow(cursorRow) : -1;
  int from = std::max(current, 0);
  if (current >= 0 && IsChangeStop(KindOf(current))) {
    const int past = NextOfKinds(kAllKinds & ~KindBit(KindOf(current)), current);
    from = past >= 0 ? past : runTables.compositeCount;
  }
  const int index = NextOfKinds(ChangeKinds(), from);
  if (index >= 0) return CenterOn(index);
  return cursorRow > 0 ? NoMoreChanges(cursorRow) : CenterOn(0);
}

int PreviousChange(int cursorRow) {
  int index = EntryOnRow(cursorRow);
  if (index >= 0) {
    const Kind kind = KindOf(index);
    if (IsChangeStop(kind)) index = PreviousOfKinds(kAllKinds & ~KindBit(kind), index);
  }
  index = PreviousOfKinds(ChangeKinds(), index);
  if (index < 0) return NoMoreChanges(cursorRow);
  return CenterOn(PreviousOfKinds(kAllKinds & ~KindBit(KindOf(index)), index) + 1);
}

// ---- The top line, the views and their numbering ----

}  // namespace

void DrawTopLine() {
  ClearRows(0, 0, Attribute(kOuterLinesAttr));
  if (viewState.viewMode == ViewMode::FileTwoView) {
    DrawFileLabel(0, 0, "Two=", Attribute(kFileTwoAttr), fileTwoName);
    return;
  }
  DrawFileLabel(0, 0, "One=", Attribute(kFileOneAttr), fileOneName);
  if (viewState.viewMode == ViewMode::CompositeView)
    DrawFileLabel(0, ScreenPanes().right.first, "Two=", Attribute(kFileTwoAttr), fileTwoName);
}

void DrawStatusLine() {
  statusNoteShown = false;
  shownPosition[0] = '\0';
  ClearRows(StatusRow(), StatusRow(), Attribute(kOuterLinesAttr));
  PutText(StatusRow(), 0, kStatusLine);
  for (int col : kCheckColumns) PutChar(StatusRow(), col, kCheckMark);
  if (viewState.hideRemoved == 0) PutText(StatusRow(), kShowHideColumn, "Hide");
  if (viewState.viewMode != ViewMode::CompositeView)
    FillChars(StatusRow(), kSplitKeyColumn, ' ', std::string_view(kSplitKey).size());
}

namespace {

int IntoFileOneView(int entry) { return Reposition(entry, true); }

int IntoFileTwoView(int entry) {
  const int row = Reposition(entry, false);
  if (row != screenRows - 1) return row;
  return CenterOn(entry < 0 ? entry : std::max(PreviousOfKinds(ShownKinds(), entry), 0));
}

int IntoCompositeView(int entry) { return ShowEntry(entry); }

// CompositeView, FileOneView, FileTwoView and round again.
ViewMode NextViewMode(ViewMode mode) {
  return static_cast<ViewMode>((static_cast<uint8_t>(mode) + 1) % 3);
}

int NextView(int cursorRow) {
  const int entry = EntryOnRow(cursorRow);
  viewState.viewMode = NextViewMode(viewState.viewMode);
  DrawTopLine();
  DrawStatusLine();
  if (viewState.viewMode == ViewMode::FileOneView) return IntoFileOneView(entry);
  if (viewState.viewMode == ViewMode::FileTwoView) return IntoFileTwoView(entry);
  return IntoCompositeView(entry);
}

// ---- Removing and restoring ----

// Every change of a kind goes through here, so that leaving knows whether
// the composite changed since it was last written.
void SetKind(int index, Kind kind) {
  if (KindOf(index) == kind) return;
  runTables.compositeList[index].kind = kind;
  viewState.unwrittenChanges = true;
}

// Gives every entry of the run of the kinds {a, b} around `index` the kind b
// and returns the index just past the run.
int ConvertRun(int index, Kind a, Kind b) {
  const KindSet others = kAllKinds & ~(KindBit(a) | KindBit(b));
  const int first = PreviousOfKinds(others, index) + 1;
  int past = NextOfKinds(others, index);
  if (past < 0) past = runTables.compositeCount;
  for (int i = first; i < past; ++i) SetKind(i, b);
  RecountKinds(first, past);
  return past;
}

int RemoveRun(int cursorRow) {
  const int index = EntryOnRow(cursorRow);
  if (index < 0 || KindOf(index) == Kind::Common) return cursorRow;
  const Kind kind = KindOf(index);
  return AfterRemoval(cursorRow, ConvertRun(index, LiveKind(kind), RemovedKind(kind)));
}

int RestoreRun(int cursorRow) {
  const int index = EntryOnRow(cursorRow);
  if (index < 0 || KindOf(index) == Kind::Common) return cursorRow;
  const Kind kind = KindOf(index);
  ConvertRun(index, RemovedKind(kind), LiveKind(kind));
  return ShowEntry(index);
}

int RemoveLine(int cursorRow) {
  const int index = EntryOnRow(cursorRow);
  if (index < 0 || (KindOf(index) != Kind::Deleted && KindOf(index) != Kind::Inserted))
    return cursorRow;
  SetKind(index, RemovedKind(KindOf(index)));
  RecountKinds(index, index + 1);
  return AfterRemoval(cursorRow, index + 1);
}

int RestoreLine(int cursorRow) {
  const int index = EntryOnRow(cursorRow);
  if (index < 0 ||
      (KindOf(index) != Kind::RemovedDeletion && KindOf(index) != Kind::RemovedInsertion))
    return cursorRow;
  SetKind(index, LiveKind(KindOf(index)));
  RecountKinds(index, index + 1);
  DrawLine(cursorRow, index);
  FlushScreen();
  return cursorRow;
}

// Each removalProgressEntries entries, while more follow, the status line
// shows how far the removal got. Keys typed meanwhile are kept for
// afterwards; Esc among them is passed over, since stopping would leave
// the removal half done.
int RemoveAll(int cursorRow, Kind from) {
  const int count = runTables.compositeCount;
  bool progressShown = false;
  for (int first = 0; first < count; first += removalProgressEntries) {
    if (first > 0) {
      ShowProgressLine(from == Kind::Deleted ? "Removing deletions" : "Removing insertions", first,
                       count);
      progressShown = true;
      EscTyped();
    }
    const int past =
        count - first > removalProgressEntries ? first + removalProgressEntries : count;
    for (int index = first; index < past; ++index)
      if (KindOf(index) == from) SetKind(index, RemovedKind(from));
  }
  CountKinds();
  if (progressShown) DrawStatusLine();
  return AfterRemoval(cursorRow, EntryOnRow(cursorRow));
}

int RemoveAllDeletions(int cursorRow) { return RemoveAll(cursorRow, Kind::Deleted); }
int RemoveAllInsertions(int cursorRow) { return RemoveAll(cursorRow, Kind::Inserted); }

int ToggleRemoved(int cursorRow) {
  if (viewState.hideRemoved == 1) {
    viewState.hideRemoved = 0;
    PutText(StatusRow(), kShowHideColumn, "Hide");
    if (viewState.rowMap[0] == -1) SetTopEntry(0);
    return ShowEntry(EntryOnRow(cursorRow));
  }
  viewState.hideRemoved = 1;
  PutText(StatusRow(), kShowHideColumn, "Show");
  return Reposition(EntryOnRow(cursorRow), true);
}

// ---- Moving through the list ----

int Redrawn(int cursorRow) {
  RedrawText();
  FlushScreen();
  return cursorRow;
}

int CursorDown(int cursorRow) {
  const int lastRow = TextRows();
  if (cursorRow < lastRow) {
    if (EntryOnRow(cursorRow + 1) == -1) return cursorRow;
    SetCursor(cursorRow + 1, 0);
    return cursorRow + 1;
  }
  const int bottom = EntryOnRow(lastRow);
  const int next = bottom < 0 ? -1 : NextShown(bottom);
  if (next < 0) return cursorRow;
  ScrollText(ScrollDirection::Up);
  DrawLine(lastRow, next);
  FlushScreen();
  return cursorRow;
}

int CursorUp(int cursorRow) {
  if (cursorRow > 1) {
    SetCursor(cursorRow - 1, 0);
    return cursorRow - 1;
  }
  const int previous = PreviousShown(viewState.rowMap[0]);
  if (previous < 0) return cursorRow;
  ScrollText(ScrollDirection::Down);
  DrawLine(1, previous);
  FlushScreen();
  return cursorRow;
}

// The line on the last text row becomes the top line when a whole page
// follows the top line.
int PageDown(int cursorRow) {
  const int64_t nth =
      static_cast<int64_t>(KindsBefore(ShownKinds(), TopEntry())) + std::max(TextRows(), 1);
  const int index = nth > INT32_MAX ? -1 : NthOfKinds(ShownKinds(), static_cast<int>(nth));
  if (index < 0) return cursorRow;
  SetTopEntry(index);
  FillLastPage();
  return Redrawn(cursorRow);
}

// The old top line ends on the last text row.
int PageUp(int cursorRow) {
  if (viewState.rowMap[0] <= 0) return cursorRow;
  SetTopEntry(TopAbove(viewState.rowMap[0], TextRows()));
  return Redrawn(cursorRow);
}

int LastPage(int cursorRow) {
  if (NextShown(0) < 0) return cursorRow;
  SetTopEntry(TopAbove(runTables.compositeCount - 1, TextRows()));
  Redrawn(cursorRow);
  const int row = LastFilledRow();
  SetCursor(row, 0);
  return row;
}

int FirstPage(int) {
  SetTopEntry(0);
  Redrawn(1);
  SetCursor(1, 0);
  return 1;
}

int ScrollRight(int cursorRow) {
  if (viewState.hScroll < INT32_MAX) ++viewState.hScroll;
  return Redrawn(cursorRow);
}

int ScrollLeft(int cursorRow) {
  if (viewState.hScroll == 0) return cursorRow;
  --viewState.hScroll;
  return Redrawn(cursorRow);
}

int ScrollHome(int cursorRow) {
  viewState.hScroll = 0;
  return Redrawn(cursorRow);
}

// The longest line on screen ends in the last column; lines are measured in
// cells, as DrawLine shows them.
int ScrollEnd(int cursorRow) {
  const int width = screenColumns - (viewState.showNumbers == 1 ? NumberColumns() : 0);
  const int longest = WidestLineCells(viewState.rowMap, TextRows());
  viewState.hScroll = longest > width ? longest - width : 0;
  return Redrawn(cursorRow);
}

// The first marked character of the cursor's line comes onto the screen,
// with kChangeContext columns before it where the line has them; a screen
// that shows it already stays as it is.
constexpr int kChangeContext = 8;

int ScrollToChange(int cursorRow) {
  const int index = EntryOnRow(cursorRow);
  const int column = index < 0 ? -1 : FirstMarkedColumn(index);
  if (column < 0) return cursorRow;
  const int width = screenColumns - (viewState.showNumbers == 1 ? kNumberColumns : 0);
  if (column >= viewState.hScroll && column < viewState.hScroll + width) return cursorRow;
  viewState.hScroll = std::max(column - kChangeContext, 0);
  return Redrawn(cursorRow);
}

int ToggleChangedWords(int cursorRow) {
  viewState.markChangedWords = !viewState.markChangedWords;
  return Redrawn(cursorRow);
}

// The terminal took another size: the view drawn again at it.
int Resized(int) { return PlaceCursor(RedrawView()); }

int ToggleNumbers(int cursorRow) {
  viewState.showNumbers ^= 1;
  return Redrawn(cursorRow);
}

// ---- The screens that open from the composite view ----

// F1: the help pages, which hide the cursor; the view shows it again after
// them. A resize while they are open may move the cursor's row.
int ShowHelp(int cursorRow) {
  viewState.cursorRow = static_cast<int16_t>(cursorRow);
  ShowCompositeHelp();
  ToggleCursor();
  return viewState.cursorRow;
}

// F2: the write-composite dialog.
int WriteComposite(int cursorRow) { return WriteCompositeDialog(cursorRow); }

// ---- Searching and going to a line ----

constexpr std::string_view kPatternNotFound = "Pattern not found";
constexpr std::string_view kNoPattern = "No pattern to search for";
constexpr std::string_view kNotALineNumber = "Not a line number";
// Until the next key, after a search that went round the end of the list.
constexpr char kWrappedForward[] = "Search went on from the first line";
constexpr char kWrappedBackward[] = "Search went on from the last line";

void ShowStatusNote(const char* note) {
  ClearRows(StatusRow(), StatusRow(), Attribute(kOuterLinesAttr));
  PutText(StatusRow(), 0, note);
  statusNoteShown = true;
}

LineRef ShownLineOf(int index) { return LineOfRow(1, index); }

int TextWidth() { return screenColumns - (viewState.showNumbers == 1 ? NumberColumns() : 0); }

// The text row that shows exactly `index`, or 0.
int RowShowing(int index) {
  const int row = FirstRowFrom(index);
  return row != 0 && EntryOnRow(row) == index ? row : 0;
}

// The line found stays on its row when the screen shows it, else it is
// centred; the screen scrolls sideways just enough to show the match, and
// every row is drawn again for the highlight.
int GoToMatch(const SearchHit& hit, SearchDirection direction) {
  MatchCells match{};
  FirstMatch(ShownLineOf(hit.index), FormOfEntry(hit.index), match);
  ScrollToShow(match, TextWidth());
  int row = RowShowing(hit.index);
  if (row == 0) {
    row = CenterOn(hit.index);
  } else {
    RedrawText();
  }
  if (hit.wrapped)
    ShowStatusNote(direction == SearchDirection::Forward ? kWrappedForward : kWrappedBackward);
  return PlaceCursor(row);
}

int SearchFromCursor(int cursorRow, SearchDirection direction) {
  if (!HasSearchPattern()) return Notice(cursorRow, kNoPattern);
  const bool forward = direction == SearchDirection::Forward;
  const int entry = EntryOnRow(cursorRow);
  const int from = entry >= 0 ? entry : (forward ? -1 : runTables.compositeCount);
  const SearchHit hit = FindEntry(from, direction, IsEntryShown, ShownLineOf);
  if (hit.progressShown) DrawStatusLine();
  if (hit.index >= 0) return GoToMatch(hit, direction);
  PlaceCursor(cursorRow);
  return hit.ended ? cursorRow : Notice(cursorRow, kPatternNotFound);
}

int SearchAgain(int cursorRow) { return SearchFromCursor(cursorRow, lastSearchDirection); }

int SearchAgainBackward(int cursorRow) {
  const bool forward = lastSearchDirection == SearchDirection::Forward;
  return SearchFromCursor(cursorRow,
                          forward ? SearchDirection::Backward : SearchDirection::Forward);
}

// The question on the status line; the status line is drawn again after
// it. A resize while it is open may move the cursor's row, which is
// returned in `cursorRow`.
KeyCode AskForAnswer(int& cursorRow, char lead, char* answer, int size) {
  viewState.cursorRow = static_cast<int16_t>(cursorRow);
  const KeyCode key = AskOnStatusLine(kCompositeBackdrop, lead, answer, size);
  cursorRow = viewState.cursorRow;
  DrawStatusLine();
  PlaceCursor(cursorRow);
  return key;
}

// A new pattern, then the search for it; an empty one takes the highlight
// away, an invalid one says why and changes nothing.
int AskAndSearch(int cursorRow, char lead, SearchDirection direction) {
  char pattern[kStatusAnswerCharacters + 1];
  if (AskForAnswer(cursorRow, lead, pattern, sizeof pattern) != Key::Enter) return cursorRow;
  SearchMessage message{};
  switch (SetSearchPattern(pattern, settings.ignoreCase == 1, message)) {
    case PatternChange::Invalid:
      return Notice(cursorRow, message.text);
    case PatternChange::Cleared:
      RedrawText();
      return PlaceCursor(cursorRow);
    case PatternChange::Set:
      break;
  }
  lastSearchDirection = direction;
  return SearchFromCursor(cursorRow, direction);
}

int SearchForward(int cursorRow) { return AskAndSearch(cursorRow, '/', SearchDirection::Forward); }
int SearchBackward(int cursorRow) {
  return AskAndSearch(cursorRow, '?', SearchDirection::Backward);
}

// In the view's numbering: file two's in FileTwoView, file one's otherwise.
int GoToLine(int cursorRow) {
  char answer[kStatusAnswerCharacters + 1];
  if (AskForAnswer(cursorRow, ':', answer, sizeof answer) != Key::Enter || answer[0] == '\0')
    return cursorRow;
  int number = 0;
  if (!ParseLineNumber(answer, number)) return Notice(cursorRow, kNotALineNumber);
  const int index = EntryOfLine(number, viewState.viewMode == ViewMode::FileTwoView);
  return index < 0 ? cursorRow : CenterOn(index);
}

// ---- Where the cursor is ----

// Whether the entry has a line of file two, and which of the file's lines
// it is in the current numbering.
bool InFileTwo(int index) {
  const Kind kind = KindOf(index);
  if (kind == Kind::Common) return viewState.viewMode == ViewMode::FileTwoView;
  return kind == Kind::Inserted || kind == Kind::RemovedInsertion;
}

// "418/2633  change 3/41": the cursor line's number and its file's count,
// then which change the cursor is on or past, of how many the view has;
// empty when no line is under the cursor. The part on the change is left
// out when the whole does not fit in `room` cells, and all of it when the
// first part does not.
void PositionText(int cursorRow, char* text, int size, int room) {
  text[0] = '\0';
  const int index = EntryOnRow(cursorRow);
  if (index < 0) return;
  const bool two = InFileTwo(index);
  const int changes = RunsBefore(ChangeKinds(), runTables.compositeCount);
  const int passed = RunsBefore(ChangeKinds(), index + 1);
  const int line = LineNumberOf(index);
  const int count = two ? viewState.fileTwoLines : viewState.fileOneLines;
  int length = std::snprintf(text, static_cast<size_t>(size), "%d/%d", line, count);
  if (passed > 0) {
    const int whole = length + std::snprintf(text + length, static_cast<size_t>(size - length),
                                             "  change %d/%d", passed, changes);
    if (whole <= room) return;
    text[length] = '\0';
  }
  if (length > room) text[0] = '\0';
}

// The status line's width as it is laid out; past it, with a blank between,
// the position stands right-aligned on a wider screen.
constexpr int kStatusCells = 75;

// Whether the position changed and was drawn; nothing is flushed.
bool DrawPosition(int cursorRow) {
  if (screenColumns <= kMinimumColumns || statusNoteShown) return false;
  const int first = kStatusCells + 1;
  char text[sizeof shownPosition];
  PositionText(cursorRow, text, sizeof text, screenColumns - first);
  if (std::strcmp(text, shownPosition) == 0) return false;
  std::strcpy(shownPosition, text);
  FillChars(StatusRow(), first, ' ', screenColumns - first);
  PutText(StatusRow(), screenColumns - static_cast<int>(std::strlen(text)), text);
  return true;
}

void ShowPosition(int cursorRow) {
  if (DrawPosition(cursorRow)) PlaceCursor(cursorRow);
}

// ---- The command loop ----

struct KeyBinding {
  KeyCode key;
  int (*command)(int cursorRow);  // returns the new cursor row
};

constexpr KeyBinding kBindings[] = {
    {Key::Down, CursorDown},
    {Key::Up, CursorUp},
    {Key::PgDn, PageDown},
    {Key::PgUp, PageUp},
    {Key::CtrlPgDn, LastPage},
    {Key::CtrlPgUp, FirstPage},
    {Key::Right, ScrollRight},
    {Key::Left, ScrollLeft},
    {Key::Home, ScrollHome},
    {Key::End, ScrollEnd},
    {Key::AltN, NextChange},
    {Key::AltP, PreviousChange},
    {Key::F1, ShowHelp},
    {Key::F2, WriteComposite},
    {Key::F4, ToggleNumbers},
    {Key::F5, ToggleRemoved},
    {Key::F6, NextView},
    {Key::F7, RemoveAllDeletions},
    {Key::F8, RemoveAllInsertions},
    {Key::Del, RemoveRun},
    {Key::ShiftDel, RemoveLine},
    {Key::Ins, RestoreRun},
    {Key::ShiftIns, RestoreLine},
    {'j', CursorDown},
    {'k', CursorUp},
    {' ', PageDown},
    {'b', PageUp},
    {'g', FirstPage},
    {'G', LastPage},
    {'/', SearchForward},
    {'?', SearchBackward},
    {'n', SearchAgain},
    {'N', SearchAgainBackward},
    {':', GoToLine},
    {'w', ToggleChangedWords},
    {'.', ScrollToChange},
    {Key::Resize, Resized},
};
static_assert(BindsExactly(kBindings, kCompositeViewKeys));

int RunCommand(KeyCode key, int cursorRow) {
  for (const KeyBinding& binding : kBindings)
    if (binding.key == key) return binding.command(cursorRow);
  return cursorRow;
}

int DrawFirstScreen() {
  DrawTopLine();
  DrawStatusLine();
  std::fill(viewState.rowMap, viewState.rowMap + TextRows(), -1);
  return NextChange(0);
}

// A note on the status line stands until the next key.
void EndStatusNote() {
  if (!statusNoteShown) return;
  DrawStatusLine();
  PlaceCursor(viewState.cursorRow);
}

// The split view asks its own leave question, over itself, and returns a
// leave key only once the user chose to leave. q is taken for F3 first, so
// that it leaves, and asks, as F3 does.
void CommandLoop() {
  for (;;) {
    ShowPosition(viewState.cursorRow);
    const KeyCode key = AsLeaveKey(ReadKey());
    EndStatusNote();
    if (key == Key::F9 && viewState.viewMode == ViewMode::CompositeView) {
      if (RunSplitViewKey() != Key::F9) return;
    } else if (IsLeaveKey(key)) {
      if (ConfirmLeave()) return;
    } else {
      viewState.cursorRow = static_cast<int16_t>(RunCommand(key, viewState.cursorRow));
    }
  }
}

std::array<int32_t**, 4> Maps() {
  return {&viewState.rowMap, &viewState.paneOneMap, &viewState.paneTwoMap,
          &viewState.fileTwoNumbers};
}

}  // namespace

void FitBuffersToScreen() {
  const int entries = screenRows - 2;
  const int kept = std::min<int>(entries, viewState.mapEntries);
  for (int32_t** map : Maps()) {
    *map =
        static_cast<int32_t*>(CheckedRealloc(*map, sizeof(int32_t) * static_cast<size_t>(entries)));
    std::fill(*map + kept, *map + entries, map == &viewState.fileTwoNumbers ? 0 : -1);
  }
  viewState.mapEntries = static_cast<int16_t>(entries);
  std::free(viewState.lineBuffer);
  viewState.lineBuffer =
      static_cast<Cell*>(CheckedMalloc(sizeof(Cell) * static_cast<size_t>(screenColumns)));
  viewState.lineCells = screenColumns;
}

namespace {

void FreeBuffers() {
  for (int32_t** map : Maps()) {
    std::free(*map);
    *map = nullptr;
  }
  viewState.mapEntries = 0;
  std::free(viewState.lineBuffer);
  viewState.lineBuffer = nullptr;
  viewState.lineCells = 0;
}

}  // namespace

int RedrawView() {
  const int oldRow = viewState.cursorRow;
  const int entry =
      oldRow >= 1 && oldRow <= viewState.mapEntries ? viewState.rowMap[oldRow - 1] : -1;
  FitBuffersToScreen();
  DrawTopLine();
  DrawStatusLine();
  RedrawText();
  int row = entry >= 0 ? FirstRowFrom(entry) : std::clamp(oldRow, 1, TextRows());
  if (row == 0) {
    SetTopEntry(TopAbove(entry, TextRows()));
    RedrawText();
    row = std::max(FirstRowFrom(entry), 1);
  }
  viewState.cursorRow = static_cast<int16_t>(row);
  DrawPosition(row);
  return row;
}

namespace {

void RedrawUnderBox() { RedrawView(); }

void UncoverRows(BoxRows rows) {
  RedrawRows(rows.top, rows.shadowRow);
  FlushScreen();
  SetCursor(viewState.cursorRow, 0);
}

}  // namespace

const Backdrop kCompositeBackdrop = {RedrawUnderBox, UncoverRows};

void FillLastPage() {
  const int rows = TextRows();
  const int shown =
      KindsBefore(ShownKinds(), runTables.compositeCount) - KindsBefore(ShownKinds(), TopEntry());
  if (shown < rows) SetTopEntry(TopAbove(runTables.compositeCount - 1, rows));
}

int PreviousShown(int index) {
  return PreviousOfKinds(ShownKinds(), std::min<int>(index, runTables.compositeCount) - 1);
}

namespace {

// The lines of each file, counted once: removing and restoring keep every
// entry in its file.
void CountFileLines() {
  viewState.fileOneLines = KindsBefore(kFileOneKinds, runTables.compositeCount);
  viewState.fileTwoLines = KindsBefore(kFileTwoKinds, runTables.compositeCount);
}

}  // namespace

int EntryOfLine(int number, bool fileTwo) {
  const KindSet file = fileTwo ? kFileTwoKinds : kFileOneKinds;
  const int lines = KindsBefore(file, runTables.compositeCount);
  return lines == 0 ? -1 : NthOfKinds(file, std::clamp(number, 1, lines));
}

void RunViewer() {
  viewState = ViewState{};
  viewState.commonLinesMayDiffer = settings.ignoreLeading == 1 || settings.ignoreCase == 1;
  CountKinds();
  FreeLinePlaces();
  CountFileLines();
  FindFileForms();
  DropSearchPattern();
  lastSearchDirection = SearchDirection::Forward;
  statusNoteShown = false;
  viewState.markChangedWords = settings.wholeLines == 0;
  ResetChangedText();
  ResetAlignedRows();
  pane = Pane::WholeScreen;
  OpenScreen();
  FitBuffersToScreen();
  viewState.cursorRow = static_cast<int16_t>(DrawFirstScreen());
  CommandLoop();
  CloseScreen();
  FreeBuffers();
  DropSearchPattern();
  FreeChangedText();
  FreeAlignedRows();
  FreeKindCounts();
  FreeLinePlaces();
}
