// The help pages of F1 on the fake terminal: each page compared cell by cell
// (characters and attributes) with the box as it is laid out, the keys that
// turn and close the pages, and the screen under the box afterwards.
#include "viewer/help_screens.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "compare/composite.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

// The default colours: the box, the highlighted keys, the three kinds of
// line, and the shadow.
constexpr char kBox = 0x3F, kKey = 0x0F, kCommon = 0x1B, kDeleted = 0x1C, kInserted = 0x1A,
               kShadow = 0x07;

// A highlighted run: the cells it covers read `text`.
struct Highlight {
  int col;
  std::string text;
  char attr;
};

// A line of a page at (box top + row, col), the → glyph (0x1A) in its text.
struct Line {
  int row;
  int col;
  std::string text;
  std::vector<Highlight> runs;
};

const std::vector<Line> kPageOne = {
    {2,
     8,
     "Composite file consists of lines that are common to file one and",
     {{50, "common", kCommon}}},
    {3,
     8,
     "file two, lines deleted from file one, and lines inserted from",
     {{24, "deleted", kDeleted}, {57, "inserted", kInserted}}},
    {4,
     8,
     "file two.  Use  \x19 ,  \x18 ,  PgDn ,  PgUp ,  Ctrl-PgDn ,",
     {{23, " \x19 ", kKey},
      {28, " \x18 ", kKey},
      {33, " PgDn ", kKey},
      {41, " PgUp ", kKey},
      {49, " Ctrl-PgDn ", kKey}}},
    {5,
     8,
     " Ctrl-PgUp ,  \x1A ,  \x1B ,  End , and  Home  to scroll display.  Use",
     {{8, " Ctrl-PgUp ", kKey},
      {21, " \x1A ", kKey},
      {26, " \x1B ", kKey},
      {31, " End ", kKey},
      {42, " Home ", kKey}}},
    {6,
     8,
     " Alt-N  and  Alt-P  respectively to position cursor on next and",
     {{8, " Alt-N ", kKey}, {20, " Alt-P ", kKey}}},
    {7,
     8,
     "previous deletion or insertion.",
     {{17, "deletion", kDeleted}, {29, "insertion", kInserted}}},
    {9,
     8,
     " F2 =Write     - Write composite file to disk.  Use  F7 ,  F8 ,",
     {{8, " F2 ", kKey}, {60, " F7 ", kKey}, {66, " F8 ", kKey}}},
    {10,
     25,
     " Del , and  Shift-Del  to remove insertions and",
     {{25, " Del ", kKey}, {36, " Shift-Del ", kKey}, {58, "insertions", kInserted}}},
    {11,
     25,
     "deletions from composite file.  Use  Ins  and",
     {{25, "deletions", kDeleted}, {61, " Ins ", kKey}}},
    {12, 25, " Shift-Ins  to undo mistakes.", {{25, " Shift-Ins ", kKey}}},
    {14, 8, "Use  PgDn  to display next page.", {{12, " PgDn ", kKey}}},
};

const std::vector<Line> kPageTwo = {
    {2,
     8,
     " F4 =Number    - Toggle line numbers and \xFB marks.  Common and",
     {{8, " F4 ", kKey}, {59, "Common", kCommon}}},
    {3, 25, "deletion line numbers are from file one.", {{25, "deletion", kDeleted}}},
    {4, 25, "Insertion line numbers are from file two.", {{25, "Insertion", kInserted}}},
    {5,
     8,
     " F5 =Show/Hide - Show or hide removed insertions and deletions.",
     {{8, " F5 ", kKey}, {46, "insertions", kInserted}, {61, "deletions", kDeleted}}},
    {6, 8, " F6 =View      - Display composite file, file one, or file two.", {{8, " F6 ", kKey}}},
    {7,
     8,
     " F7 =\xFBone      - Remove all deletions from composite file.",
     {{8, " F7 ", kKey}, {36, "deletions", kDeleted}}},
    {8,
     8,
     " F8 =\xFBtwo      - Remove all insertions from composite file.",
     {{8, " F8 ", kKey}, {36, "insertions", kInserted}}},
    {9, 8, " F9 =Split     - Display file one and file two in separate", {{8, " F9 ", kKey}}},
    {10, 25, "windows.", {}},
    {14, 8, "Use  PgUp  to display previous page.", {{12, " PgUp ", kKey}}},
};

// A row of the third page's table: the keys from column 8, each a run with a
// blank either side and a comma between two, what they do after "- " at
// column 23.
Line KeyRow(int row, const std::vector<std::string>& keys, const std::string& text) {
  Line line{row, 8, "", {}};
  for (const std::string& key : keys) {
    if (!line.text.empty()) line.text += ", ";
    line.runs.push_back({8 + static_cast<int>(line.text.size()), " " + key + " ", kKey});
    line.text += " " + key + " ";
  }
  line.text.resize(15, ' ');
  line.text += "- " + text;
  return line;
}

const std::vector<Line> kPageThree = {
    KeyRow(2, {"/", "?"}, "Search forward or backward for a pattern."),
    KeyRow(3, {"n", "N"}, "Search again the same way or the other way."),
    KeyRow(4, {":"}, "Go to a line number of the file shown."),
    KeyRow(5, {"j", "k"}, "Move the cursor down or up."),
    KeyRow(6, {"Space", "b"}, "Scroll down or up by a page."),
    KeyRow(7, {"g", "G"}, "Go to the first or the last page."),
    KeyRow(8, {"q"}, "Leave the viewer."),
    KeyRow(9, {"w"}, "Mark the changed words of paired lines, or not."),
    KeyRow(10, {"."}, "Scroll sideways to the line's first change."),
    KeyRow(11, {"a"}, "Split view: the two sides row for row, or not."),
    {14, 8, "Use  PgUp  to display previous page.", {{12, " PgUp ", kKey}}},
};

const std::vector<Line> kSplitPage = {
    {2,
     8,
     "Use  \x19 ,  \x18 ,  \x1A ,  \x1B ,  End , and  Home  to scroll display.",
     {{12, " \x19 ", kKey},
      {17, " \x18 ", kKey},
      {22, " \x1A ", kKey},
      {27, " \x1B ", kKey},
      {32, " End ", kKey},
      {43, " Home ", kKey}}},
    {3,
     8,
     "Use  Alt-N  and  Alt-P  respectively to locate next and previous",
     {{12, " Alt-N ", kKey}, {24, " Alt-P ", kKey}}},
    {4,
     8,
     "deletion or insertion.  PgDn  and  PgUp  scroll a page.",
     {{8, "deletion", kDeleted},
      {20, "insertion", kInserted},
      {31, " PgDn ", kKey},
      {42, " PgUp ", kKey}}},
    {6, 8, " F4 =Number               - Toggle line numbers and \xFB marks.", {{8, " F4 ", kKey}}},
    {7, 8, " F9 =Merge                - Display composite file.", {{8, " F9 ", kKey}}},
    {8, 8, " F10 =Horizontal/Vertical - Display file one and file two in", {{8, " F10 ", kKey}}},
    {9, 36, "horizontal or vertical windows.", {}},
};

// Both screens cell by cell, each differing row reported as text or as
// attributes.
void ExpectSameCells(const Snapshot& actual, const Snapshot& expected, const std::string& context) {
  ASSERT_EQ(actual.text.size(), expected.text.size()) << context;
  for (size_t row = 0; row < expected.text.size(); ++row) {
    EXPECT_EQ(actual.text[row], expected.text[row]) << context << ", row " << row;
    EXPECT_EQ(actual.attributes[row], expected.attributes[row]) << context << ", row " << row;
  }
}

void Paint(Snapshot& screen, int row, int col, const std::string& text) {
  screen.text[row].replace(col, text.size(), text);
}

void PaintAttr(Snapshot& screen, int row, int col, int count, char attr) {
  screen.attributes[row].replace(col, count, count, attr);
}

// `under` with a help box of `rows` rows from `top`, moved right by `shift`:
// columns 3 to 76 blank in the box's colour, the double frame three columns
// and one row inside, the shadow on the two columns to its right and the row
// below it, a divider on `dividerRow` unless it is 0, and the lines.
Snapshot WithBox(const Snapshot& under, int top, int rows, int shift,
                 const std::vector<Line>& lines, int dividerRow) {
  Snapshot box = under;
  const int bottom = top + rows - 1;
  for (int row = top; row <= bottom; ++row) {
    Paint(box, row, shift + 3, std::string(74, ' '));
    PaintAttr(box, row, shift + 3, 74, kBox);
    if (row > top) PaintAttr(box, row, shift + 77, 2, kShadow);
  }
  PaintAttr(box, bottom + 1, shift + 5, 74, kShadow);
  Paint(box, top + 1, shift + 6, "\xC9" + std::string(66, '\xCD') + "\xBB");
  for (int row = top + 2; row <= bottom - 2; ++row) {
    Paint(box, row, shift + 6, "\xBA");
    Paint(box, row, shift + 73, "\xBA");
  }
  Paint(box, bottom - 1, shift + 6, "\xC8" + std::string(66, '\xCD') + "\xBC");
  if (dividerRow != 0)
    Paint(box, top + dividerRow, shift + 6, "\xC7" + std::string(66, '\xC4') + "\xB6");
  for (const Line& line : lines) {
    const int row = top + line.row;
    Paint(box, row, shift + line.col, line.text);
    for (const Highlight& run : line.runs) {
      EXPECT_EQ(box.text[row].substr(shift + run.col, run.text.size()), run.text)
          << "the run at column " << run.col << " of row " << line.row;
      PaintAttr(box, row, shift + run.col, static_cast<int>(run.text.size()), run.attr);
    }
  }
  return box;
}

Snapshot WithCompositePage(const Snapshot& under, int top, int shift, int page) {
  const std::vector<Line>* pages[] = {&kPageOne, &kPageTwo, &kPageThree};
  return WithBox(under, top, 17, shift, *pages[page - 1], 13);
}

using Size = TerminalSize;

// ---- The composite view's help ----

class CompositeHelpTest : public ViewerTest {
 protected:
  // One entry per letter, C common, D deleted, I inserted; each line's text
  // is its letter and index ("c0", "d30").
  void Build(const std::string& kinds) {
    CompositeLines composite;
    int16_t number = 1;
    for (char letter : kinds) {
      const Kind kind = letter == 'D'   ? Kind::Deleted
                        : letter == 'I' ? Kind::Inserted
                                        : Kind::Common;
      composite.entries.push_back({kind, number++});
      composite.texts.push_back(std::string(1, static_cast<char>(letter + 'a' - 'A')) +
                                std::to_string(composite.texts.size()));
    }
    UseComposite(std::move(composite));
  }

  // Runs the viewer on `keys`, then Esc; screens[k] is the screen after k
  // keys. Each Key::Resize takes the next size of `resizes`.
  const std::vector<Snapshot>& Run(const std::vector<KeyCode>& keys, Size size,
                                   const std::vector<Size>& resizes = {}) {
    return RunKeys(keys, size, resizes);
  }
};

// 92 lines, the first change centred: every text row shows a line. 8 lines:
// the box stands over the last lines and the empty rows below them.
const std::string kLongList = std::string(30, 'C') + "DI" + std::string(60, 'C');
const std::string kShortList = "CCCDICCC";

struct BoxPlace {
  Size size;
  int top;
  int shift;
};

constexpr BoxPlace kCompositePlaces[] = {
    {{80, 24}, 3, 0},   {{80, 25}, 4, 0},   {{80, 50}, 16, 0},
    {{120, 24}, 3, 20}, {{120, 25}, 4, 20}, {{120, 50}, 16, 20},
};

TEST_F(CompositeHelpTest, EveryPageStandsAtItsRowsAndColumnsAndTheViewComesBack) {
  for (const std::string& list : {kLongList, kShortList}) {
    Build(list);
    for (const BoxPlace& place : kCompositePlaces) {
      const std::string context = std::to_string(place.size.columns) + "x" +
                                  std::to_string(place.size.rows) + ", " +
                                  std::to_string(list.size()) + " lines";
      const auto& screens = Run({Key::F1, Key::PgDn, Key::PgDn, Key::Esc}, place.size);
      ASSERT_EQ(screens.size(), 5u) << context;
      const Snapshot& before = screens[0];
      ExpectSameCells(screens[1], WithCompositePage(before, place.top, place.shift, 1),
                      context + ", page 1");
      EXPECT_FALSE(screens[1].cursorVisible) << context;
      ExpectSameCells(screens[2], WithCompositePage(before, place.top, place.shift, 2),
                      context + ", page 2");
      EXPECT_FALSE(screens[2].cursorVisible) << context;
      ExpectSameCells(screens[3], WithCompositePage(before, place.top, place.shift, 3),
                      context + ", page 3");
      EXPECT_FALSE(screens[3].cursorVisible) << context;
      ExpectSameCells(screens[4], before, context + ", closed");
      EXPECT_TRUE(screens[4].cursorVisible) << context;
      EXPECT_EQ(screens[4].cursorRow, before.cursorRow) << context;
    }
  }
}

// After each key: the page shown ('1', '2') or '-' when the help closed, the
// screen then exactly as before F1. The closing key does nothing else: PgUp
// and PgDn would have paged the view, ↓ moved the cursor, F3 and Esc ended
// the viewer.
struct PagingCase {
  std::vector<KeyCode> keys;
  std::string pages;
};

const PagingCase kPagingCases[] = {
    {{Key::F1, Key::PgUp}, "1-"},
    {{Key::F1, Key::PgDn, Key::PgDn, Key::PgDn}, "123-"},
    {{Key::F1, Key::PgDn, Key::PgDn, Key::PgUp, Key::PgUp, Key::PgUp}, "12321-"},
    {{Key::F1, Key::PgDn, Key::PgDn, 'q'}, "123-"},
    {{Key::F1, Key::PgDn, Key::PgUp, Key::PgDn, Key::PgUp, Key::Down}, "12121-"},
    {{Key::F1, Key::F1}, "1-"},
    {{Key::F1, Key::PgDn, Key::F3}, "12-"},
    {{Key::F1, Key::Esc}, "1-"},
    {{Key::F1, Key::PgDn, 'x'}, "12-"},
};

TEST_F(CompositeHelpTest, PgDnAndPgUpTurnThePagesAndAnyOtherKeyClosesThem) {
  Build(kLongList);
  for (const PagingCase& c : kPagingCases) {
    const auto& screens = Run(c.keys, {80, 25});
    ASSERT_EQ(screens.size(), c.keys.size() + 1) << c.pages;  // every key read, then Esc
    const Snapshot& before = screens[0];
    for (size_t k = 0; k < c.pages.size(); ++k) {
      const std::string context = c.pages + " after key " + std::to_string(k + 1);
      const Snapshot& screen = screens[k + 1];
      if (c.pages[k] == '-') {
        ExpectSameCells(screen, before, context);
        EXPECT_EQ(screen.cursorRow, before.cursorRow) << context;
        EXPECT_TRUE(screen.cursorVisible) << context;
      } else {
        ExpectSameCells(screen, WithCompositePage(before, 4, 0, c.pages[k] - '0'), context);
        EXPECT_FALSE(screen.cursorVisible) << context;
      }
    }
  }
}

// The terminal grows wider and one row shorter while page 2 is open: the
// view is drawn at the new size (its cursor's line moved up onto the last
// text row), the page over it at its new place; PgUp still turns to page 1,
// and closing leaves the view as it stands at that size, the cursor on its
// line.
TEST_F(CompositeHelpTest, AResizeDrawsTheViewAndTheOpenPageAgain) {
  Build(kLongList);
  const std::vector<Size> resizes = {{120, 24}};
  const Snapshot view = Run({Key::CtrlPgDn, Key::Resize}, {80, 25}, resizes).back();
  ASSERT_EQ(view.text.size(), 24u);
  EXPECT_EQ(view.cursorRow, 22);
  const auto& screens =
      Run({Key::CtrlPgDn, Key::F1, Key::PgDn, Key::Resize, Key::PgUp, Key::Esc}, {80, 25}, resizes);
  ASSERT_EQ(screens.size(), 7u);
  EXPECT_EQ(screens[1].cursorRow, 23);
  ExpectSameCells(screens[4], WithCompositePage(view, 3, 20, 2), "page 2 resized");
  EXPECT_FALSE(screens[4].cursorVisible);
  ExpectSameCells(screens[5], WithCompositePage(view, 3, 20, 1), "page 1 resized");
  ExpectSameCells(screens[6], view, "closed");
  EXPECT_EQ(screens[6].cursorRow, 22);
  EXPECT_TRUE(screens[6].cursorVisible);
}

// ---- The split view's help ----

// The split view opened from the composite view with F9, side by side or,
// after F10, stacked.
class SplitHelpTest : public CompositeHelpTest {};

constexpr BoxPlace kSplitPlaces[] = {
    {{80, 24}, 6, 0},   {{80, 25}, 6, 0},   {{80, 50}, 19, 0},
    {{120, 24}, 6, 20}, {{120, 25}, 6, 20}, {{120, 50}, 19, 20},
};

// Placed by the full height in both layouts; one key closes it, PgDn as any
// other, and is consumed: the split view is then exactly as before F1.
TEST_F(SplitHelpTest, ThePageStandsAtItsRowsAndColumnsAndOneKeyClosesIt) {
  Build(kLongList);
  for (const bool stacked : {false, true}) {
    for (const BoxPlace& place : kSplitPlaces) {
      const std::string context = std::to_string(place.size.columns) + "x" +
                                  std::to_string(place.size.rows) +
                                  (stacked ? ", stacked" : ", side by side");
      std::vector<KeyCode> keys = {Key::F9};
      if (stacked) keys.push_back(Key::F10);
      const size_t help = keys.size();
      keys.insert(keys.end(), {Key::F1, Key::PgDn});
      const auto& screens = Run(keys, place.size);
      ASSERT_EQ(screens.size(), keys.size() + 1) << context;
      const Snapshot& before = screens[help];
      ExpectSameCells(screens[help + 1], WithBox(before, place.top, 12, place.shift, kSplitPage, 0),
                      context + ", open");
      EXPECT_FALSE(screens[help + 1].cursorVisible) << context;
      ExpectSameCells(screens[help + 2], before, context + ", closed");
      EXPECT_FALSE(screens[help + 2].cursorVisible) << context;
    }
  }
}

// Wider while the page is open: the split view is drawn at the new size,
// the page over it moved right with the box shift, and closing it leaves
// the split view as it stands at that size.
TEST_F(SplitHelpTest, AResizeDrawsTheViewAndThePageAgainAtTheirNewPlace) {
  Build(kLongList);
  const std::vector<Size> resizes = {{120, 25}};
  const Snapshot view = Run({Key::F9, Key::Resize}, {80, 25}, resizes).back();
  ASSERT_EQ(view.text[0].size(), 120u);
  const auto& screens = Run({Key::F9, Key::F1, Key::Resize, 'x'}, {80, 25}, resizes);
  ASSERT_EQ(screens.size(), 5u);
  ExpectSameCells(screens[3], WithBox(view, 6, 12, 20, kSplitPage, 0), "resized");
  ExpectSameCells(screens[4], view, "closed");
}

}  // namespace
