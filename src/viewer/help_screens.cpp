// The help pages of F1: a box of three pages over the composite view and a
// box of one page over the split view. They name the keys of the view, the key
// names highlighted and the words for a kind of line painted in the colour
// the view shows such lines in, so that the help is also the view's legend.
#include "viewer/help_screens.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "viewer/box.h"
#include "viewer/composite_view.h"
#include "viewer/screen/screen.h"
#include "viewer/split_view.h"
#include "viewer/view_state.h"

namespace {

// What a run of a page is painted in: a key name, or a word for a kind of
// line in that kind's colour.
constexpr ColourEntry kKeyName = kHighlightAttr, kCommonWord = kCommonAttr,
                      kDeletedWord = kFileOneAttr, kInsertedWord = kFileTwoAttr;

// The code page 437 arrow that stands for the → key. It is never part of a
// page's text: a line that shows it is written in two pieces with the glyph
// alone between them.
constexpr uint8_t kRightArrow = 0x1A;

// `length` cells from `col` in one attribute entry. A key name's run takes
// one blank on either side of the name.
struct HelpRun {
  int col;
  int length;
  ColourEntry entry;
};

constexpr int kMaxRuns = 6;

// One line of a page: `text` at (box top + row, col), its runs after it. A
// line that shows → has the glyph at arrowCol and `rest` from arrowCol + 1.
// Columns are those of an 80-column screen; the box moves right with
// BoxShift(), everything in it with it.
struct HelpLine {
  int row;
  int col;
  const char* text;
  HelpRun runs[kMaxRuns] = {};
  int arrowCol = 0;
  const char* rest = nullptr;
};

// The boxes span these columns; the frame stands three columns inside.
constexpr int kBoxLeft = 3, kBoxRight = 76, kFrameLeft = 6, kFrameRight = 73;

// ---- The composite view's pages ----

// The box is 17 rows high: its frame on rows 1 and 15, a divider on row 13
// and the paging line under it.
constexpr int kPageRows = 17, kDividerRow = 13;

// clang-format off
constexpr HelpLine kPageOne[] = {
    {2, 8, "Composite file consists of lines that are common to file one and",
     {{50, 6, kCommonWord}}},
    {3, 8, "file two, lines deleted from file one, and lines inserted from",
     {{24, 7, kDeletedWord}, {57, 8, kInsertedWord}}},
    {4, 8, "file two.  Use  \x19 ,  \x18 ,  PgDn ,  PgUp ,  Ctrl-PgDn ,",
     {{23, 3, kKeyName}, {28, 3, kKeyName}, {33, 6, kKeyName}, {41, 6, kKeyName},
      {49, 11, kKeyName}}},
    {5, 8, " Ctrl-PgUp ,  ",
     {{8, 11, kKeyName}, {21, 3, kKeyName}, {26, 3, kKeyName}, {31, 5, kKeyName},
      {42, 6, kKeyName}},
     22, " ,  \x1B ,  End , and  Home  to scroll display.  Use"},
    {6, 8, " Alt-N  and  Alt-P  respectively to position cursor on next and",
     {{8, 7, kKeyName}, {20, 7, kKeyName}}},
    {7, 8, "previous deletion or insertion.",
     {{17, 8, kDeletedWord}, {29, 9, kInsertedWord}}},
    {9, 8, " F2 =Write     - Write composite file to disk.  Use  F7 ,  F8 ,",
     {{8, 4, kKeyName}, {60, 4, kKeyName}, {66, 4, kKeyName}}},
    {10, 25, " Del , and  Shift-Del  to remove insertions and",
     {{25, 5, kKeyName}, {36, 11, kKeyName}, {58, 10, kInsertedWord}}},
    {11, 25, "deletions from composite file.  Use  Ins  and",
     {{25, 9, kDeletedWord}, {61, 5, kKeyName}}},
    {12, 25, " Shift-Ins  to undo mistakes.",
     {{25, 11, kKeyName}}},
};

constexpr HelpLine kPageTwo[] = {
    {2, 8, " F4 =Number    - Toggle line numbers and \xFB marks.  Common and",
     {{8, 4, kKeyName}, {59, 6, kCommonWord}}},
    {3, 25, "deletion line numbers are from file one.",
     {{25, 8, kDeletedWord}}},
    {4, 25, "Insertion line numbers are from file two.",
     {{25, 9, kInsertedWord}}},
    {5, 8, " F5 =Show/Hide - Show or hide removed insertions and deletions.",
     {{8, 4, kKeyName}, {46, 10, kInsertedWord}, {61, 9, kDeletedWord}}},
    {6, 8, " F6 =View      - Display composite file, file one, or file two.",
     {{8, 4, kKeyName}}},
    {7, 8, " F7 =\xFBone      - Remove all deletions from composite file.",
     {{8, 4, kKeyName}, {36, 9, kDeletedWord}}},
    {8, 8, " F8 =\xFBtwo      - Remove all insertions from composite file.",
     {{8, 4, kKeyName}, {36, 10, kInsertedWord}}},
    {9, 8, " F9 =Split     - Display file one and file two in separate",
     {{8, 4, kKeyName}}},
    {10, 25, "windows."},
};
// clang-format on

// The third page is a table: one row per key or pair of keys, the keys from
// column 8 (each a run, a comma between two), what they do from column 25
// after "- " at column 23, as the second page sets out its function keys.
// A key added to the viewer gets a row here.
struct KeyRow {
  const char* keys[2];
  const char* text;
};

constexpr int kKeysCol = 8, kDashCol = 23, kFirstKeyRow = 2;

constexpr KeyRow kPageThreeKeys[] = {
    {{"/", "?"}, "Search forward or backward for a pattern."},
    {{"n", "N"}, "Search again the same way or the other way."},
    {{":"}, "Go to a line number of the file shown."},
    {{"j", "k"}, "Move the cursor down or up."},
    {{"Space", "b"}, "Scroll down or up by a page."},
    {{"g", "G"}, "Go to the first or the last page."},
    {{"q"}, "Leave the viewer."},
    {{"w"}, "Mark the changed words of paired lines, or not."},
    {{"."}, "Scroll sideways to the line's first change."},
    {{"a"}, "Split view: the two sides row for row, or not."},
};
static_assert(kFirstKeyRow + std::size(kPageThreeKeys) <= 12, "the rows above the divider");

// A page of the composite view's help: its lines, its rows of keys, the
// line under the divider that names the keys to the other pages, and those
// keys (0 where there is no page that way). Any other key closes the help.
struct HelpPage {
  std::span<const HelpLine> lines;
  std::span<const KeyRow> keyRows;
  HelpLine pagingLine;
  KeyCode nextKey;
  KeyCode previousKey;
};

constexpr HelpLine kPreviousPageLine = {
    14, 8, "Use  PgUp  to display previous page.", {{12, 6, kKeyName}}};

constexpr HelpPage kCompositePages[] = {
    {kPageOne, {}, {14, 8, "Use  PgDn  to display next page.", {{12, 6, kKeyName}}}, Key::PgDn, 0},
    {kPageTwo, {}, kPreviousPageLine, Key::PgDn, Key::PgUp},
    {{}, kPageThreeKeys, kPreviousPageLine, 0, Key::PgUp},
};
constexpr int kCompositePageCount = static_cast<int>(std::size(kCompositePages));

// ---- The split view's page ----

constexpr int kSplitRows = 12;

// clang-format off
constexpr HelpLine kSplitPage[] = {
    {2, 8, "Use  \x19 ,  \x18 ,  ",
     {{12, 3, kKeyName}, {17, 3, kKeyName}, {22, 3, kKeyName}, {27, 3, kKeyName},
      {32, 5, kKeyName}, {43, 6, kKeyName}},
     23, " ,  \x1B ,  End , and  Home  to scroll display."},
    {3, 8, "Use  Alt-N  and  Alt-P  respectively to locate next and previous",
     {{12, 7, kKeyName}, {24, 7, kKeyName}}},
    {4, 8, "deletion or insertion.  PgDn  and  PgUp  scroll a page.",
     {{8, 8, kDeletedWord}, {20, 9, kInsertedWord}, {31, 6, kKeyName}, {42, 6, kKeyName}}},
    {6, 8, " F4 =Number               - Toggle line numbers and \xFB marks.",
     {{8, 4, kKeyName}}},
    {7, 8, " F9 =Merge                - Display composite file.",
     {{8, 4, kKeyName}}},
    {8, 8, " F10 =Horizontal/Vertical - Display file one and file two in",
     {{8, 5, kKeyName}}},
    {9, 36, "horizontal or vertical windows."},
};
// clang-format on

// ---- Drawing ----

void DrawRun(int row, const HelpRun& run, int shift) {
  if (run.entry == kKeyName) {
    HighlightKeys(row, 1, run.col + shift, run.length);
  } else {
    FillAttr(row, run.col + shift, Attribute(run.entry), run.length);
  }
}

void DrawHelpLine(int top, const HelpLine& line) {
  const int row = top + line.row;
  const int shift = BoxShift();
  PutText(row, line.col + shift, line.text);
  if (line.rest != nullptr) {
    PutChar(row, line.arrowCol + shift, kRightArrow);
    PutText(row, line.arrowCol + 1 + shift, line.rest);
  }
  for (const HelpRun& run : line.runs)
    if (run.length > 0) DrawRun(row, run, shift);
}

// The box of `rows` rows from `top` blanks all that was in it before.
void DrawHelpBox(int top, int rows, std::span<const HelpLine> lines) {
  const int shift = BoxShift();
  DrawBox(top, kBoxLeft + shift, top + rows - 1, kBoxRight + shift, Attribute(kBoxAttr));
  for (const HelpLine& line : lines) DrawHelpLine(top, line);
}

// Centred on the rows in use: 4 on 25 rows, 13 on 43, 16 on 50.
int CompositeHelpTop() { return (screenRows - kPageRows) / 2; }

// Row `index` of a page's table of keys.
void DrawKeyRow(int top, int index, const KeyRow& keys) {
  const int row = top + kFirstKeyRow + index;
  const int shift = BoxShift();
  int col = kKeysCol + shift;
  for (const char* key : keys.keys) {
    if (key == nullptr) break;
    if (col != kKeysCol + shift) {
      PutText(row, col, ",");
      col += 2;
    }
    const int length = static_cast<int>(std::strlen(key)) + 2;
    PutText(row, col + 1, key);
    HighlightKeys(row, 1, col, length);
    col += length;
  }
  PutText(row, kDashCol + shift, "- ");
  PutText(row, kDashCol + 2 + shift, keys.text);
}

// The box and its shadow's row.
BoxRows DrawCompositePage(const HelpPage& page) {
  const int top = CompositeHelpTop();
  DrawHelpBox(top, kPageRows, page.lines);
  for (size_t index = 0; index < page.keyRows.size(); ++index)
    DrawKeyRow(top, static_cast<int>(index), page.keyRows[index]);
  const int shift = BoxShift();
  DrawDivider(top + kDividerRow, kFrameLeft + shift, kFrameRight + shift);
  DrawHelpLine(top, page.pagingLine);
  FlushScreen();
  return {top, top + kPageRows};
}

// Placed by the split view's full height, whichever window it was drawing.
int SplitHelpTop() { return (fullScreenRows - kSplitRows) / 2; }

BoxRows DrawSplitPage() {
  const int top = SplitHelpTop();
  DrawHelpBox(top, kSplitRows, kSplitPage);
  screenRows = fullScreenRows;
  FlushScreen();
  return {top, top + kSplitRows};
}

}  // namespace

// The view's state is left as it was; the key that closes the help does
// nothing else. The cursor is hidden once, after the first page shows; the
// composite view shows it again when this returns.
void ShowCompositeHelp() {
  int page = 0;
  BoxRows rows = DrawCompositePage(kCompositePages[page]);
  ToggleCursor();
  auto drawPage = [&page] { return DrawCompositePage(kCompositePages[page]); };
  for (;;) {
    const KeyCode key = WaitForKey(kCompositeBackdrop, rows, drawPage);
    const HelpPage& shown = kCompositePages[page];
    if (key == shown.nextKey && page + 1 < kCompositePageCount) {
      ++page;
    } else if (key == shown.previousKey && page > 0) {
      --page;
    } else {
      break;
    }
    rows = drawPage();
  }
  CloseBox(kCompositeBackdrop, rows);
}

// The split view's cursor is hidden already and stays so. Any key closes
// the page and is consumed. After a resize the page stands by the height
// that the split view takes again in fullScreenRows.
void ShowSplitHelp() {
  BoxRows rows = DrawSplitPage();
  WaitForKey(kSplitBackdrop, rows, DrawSplitPage);
  CloseBox(kSplitBackdrop, rows);
}
