// The composite view driven by scripted keys on the fake terminal; each
// screen is compared as text rows and attribute rows.
#include "viewer/composite_view.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

constexpr char kStatus[] =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split";
const std::string kTopLine = "One=/w/one.txt" + std::string(27, ' ') + "Two=/w/two.txt";
constexpr uint8_t kCommon = 0x1B, kDeleted = 0x1C, kInserted = 0x1A, kOuter = 0x1E;

// Rows first to last as they read, one line each.
std::string Rows(const Snapshot& screen, int first, int last) {
  return RenderRows(screen.text, first, last);
}

std::string Whole(const Snapshot& screen) { return RenderScreen(screen.text); }

class CompositeViewTest : public LettersViewTest {
 protected:
  Kind KindAt(int index) const { return EntryAt(index).kind; }
  int LineAt(int index) const { return EntryAt(index).line; }
};

std::string Commons(int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += "c" + std::to_string(n) + "\n";
  return out;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// ---- The first screen ----

TEST_F(CompositeViewTest, FirstScreenCentresADeepChangeOnRowTwelve) {
  Build(Repeat("C", 30) + "DI" + Repeat("C", 20));
  const Snapshot& screen = After({});
  EXPECT_EQ(Whole(screen),
            kTopLine + "\n" + Commons(20, 30) + "d31\ni31\n" + Commons(32, 41) + kStatus + "\n");
  EXPECT_EQ(screen.cursorRow, 12);
  EXPECT_TRUE(screen.cursorVisible);

  std::string top(80, static_cast<char>(kOuter));
  top.replace(0, 3, 3, static_cast<char>(kDeleted));
  top.replace(41, 3, 3, static_cast<char>(kInserted));
  EXPECT_EQ(screen.attributes[0], top);
  EXPECT_EQ(screen.attributes[11], std::string(80, static_cast<char>(kCommon)));
  EXPECT_EQ(screen.attributes[12], std::string(80, static_cast<char>(kDeleted)));
  EXPECT_EQ(screen.attributes[13], std::string(80, static_cast<char>(kInserted)));
  EXPECT_EQ(screen.attributes[24], std::string(80, static_cast<char>(kOuter)));
}

TEST_F(CompositeViewTest, FirstScreenKeepsAnEarlyChangeOnItsOwnRow) {
  Build("CCCD" + Repeat("C", 40));
  const Snapshot& screen = After({});
  EXPECT_EQ(Rows(screen, 1, 5), "c1\nc2\nc3\nd4\nc5\n");
  EXPECT_EQ(screen.cursorRow, 4);
}

TEST_F(CompositeViewTest, FirstScreenFillsTheLastPageForALateChange) {
  Build(Repeat("C", 39) + "I");
  const Snapshot& screen = After({});
  EXPECT_EQ(Rows(screen, 1, 23), Commons(18, 39) + "i40\n");
  EXPECT_EQ(screen.cursorRow, 23);
}

TEST_F(CompositeViewTest, ALongFileNameShowsItsLast35Characters) {
  std::string name = "/abcdefghij/klmnopqrst/uvwxyz0123/45.txt";  // 40 characters
  ASSERT_EQ(name.size(), 40u);
  fileTwoName = name.data();
  Build("CDC");
  const Snapshot& screen = After({});
  EXPECT_EQ(screen.text[0].substr(41, 39), "Two=" + name.substr(5));
}

// ---- Moving and paging ----

TEST_F(CompositeViewTest, ArrowsMoveTheCursorAndScrollAtBothEdges) {
  Build("D" + Repeat("C", 29));  // 30 entries: d1, c2 .. c30
  const auto& screens = Run({Key::Up, Key::Down, Key::Down});
  EXPECT_EQ(screens[0].cursorRow, 1);
  EXPECT_EQ(RenderRow(screens[1].text[1]), "d1");  // ↑ at the start of the list: nothing
  EXPECT_EQ(screens[3].cursorRow, 3);

  // Down to the last text row, then the text scrolls one line per key until
  // the end of the list.
  std::initializer_list<KeyCode> downs = {
      Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
      Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
      Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
      Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down};
  const Snapshot& bottom = After(downs);
  EXPECT_EQ(bottom.cursorRow, 23);
  EXPECT_EQ(Rows(bottom, 1, 23), Commons(8, 30));
  EXPECT_EQ(bottom.attributes[23], std::string(80, static_cast<char>(kCommon)));
}

TEST_F(CompositeViewTest, UpOnTheFirstRowScrollsBackOneLine) {
  Build(Repeat("C", 30) + "D" + Repeat("C", 30));  // d31 centred: c20 on row 1
  const auto& screens = Run({Key::Up, Key::Up, Key::Up, Key::Up, Key::Up, Key::Up, Key::Up, Key::Up,
                             Key::Up, Key::Up, Key::Up, Key::Up, Key::Up});
  EXPECT_EQ(screens[11].cursorRow, 1);
  EXPECT_EQ(RenderRow(screens[11].text[1]), "c20");
  EXPECT_EQ(screens[13].cursorRow, 1);
  EXPECT_EQ(Rows(screens[13], 1, 3), "c18\nc19\nc20\n");
  EXPECT_EQ(RenderRow(screens[13].text[23]), "c40");
}

TEST_F(CompositeViewTest, PagesMoveByWholePagesAndStopAtTheEnds) {
  Build("D" + Repeat("C", 59));  // d1, c2 .. c60
  const auto& screens =
      Run({Key::Down, Key::PgDn, Key::PgDn, Key::PgDn, Key::PgUp, Key::PgUp, Key::PgUp});
  EXPECT_EQ(RenderRow(screens[2].text[1]), "c23");  // the old bottom line on top
  EXPECT_EQ(screens[2].cursorRow, 2);
  EXPECT_EQ(Rows(screens[3], 1, 23), Commons(38, 60));  // the last page filled
  EXPECT_EQ(Rows(screens[4], 1, 23), Commons(38, 60));  // already on the last page
  EXPECT_EQ(RenderRow(screens[5].text[1]), "c16");      // c38 ends on the last row
  EXPECT_EQ(RenderRow(screens[5].text[23]), "c38");
  EXPECT_EQ(RenderRow(screens[6].text[1]), "d1");  // the first entry is passed first
  EXPECT_EQ(RenderRow(screens[7].text[1]), "d1");
  EXPECT_EQ(screens[7].cursorRow, 2);
}

TEST_F(CompositeViewTest, CtrlPagesGoToTheLastAndFirstPage) {
  Build(Repeat("C", 30) + "D" + Repeat("C", 30));
  const auto& screens = Run({Key::CtrlPgDn, Key::CtrlPgUp});
  EXPECT_EQ(Rows(screens[1], 1, 23), Commons(39, 61));
  EXPECT_EQ(screens[1].cursorRow, 23);
  EXPECT_EQ(RenderRow(screens[2].text[1]), "c1");
  EXPECT_EQ(screens[2].cursorRow, 1);
}

TEST_F(CompositeViewTest, CtrlPgDnOnAShortListWithAHiddenFirstEntryStopsOnTheLastLine) {
  Build("iCDCC");
  const Snapshot& screen = After({Key::CtrlPgDn});
  EXPECT_EQ(Rows(screen, 1, 5), "c1\nd2\nc3\nc4\n\n");
  EXPECT_EQ(screen.cursorRow, 4);
}

// ---- Horizontal scrolling ----

TEST_F(CompositeViewTest, HorizontalScrollAndEndFitTheLongestLine) {
  const std::string longLine = "x" + std::string(98, '-') + "y";  // 100 columns
  Build("CDC", {"", longLine, ""});
  auto screens = Run({Key::End, Key::Left, Key::Home, Key::Right, Key::Right});
  EXPECT_EQ(RenderRow(screens[1].text[2]), longLine.substr(20));
  EXPECT_EQ(RenderRow(screens[2].text[2]), longLine.substr(19, 80));
  EXPECT_EQ(RenderRow(screens[3].text[2]), longLine.substr(0, 80));
  EXPECT_EQ(RenderRow(screens[4].text[1]), "1");  // "c1" one column to the left
  EXPECT_EQ(RenderRow(screens[5].text[1]), "");
  EXPECT_EQ(RenderRow(screens[5].text[2]), longLine.substr(2, 80));

  // With numbers on the text has 72 columns.
  const Snapshot& numbered = After({Key::F4, Key::End});
  EXPECT_EQ(RenderRow(numbered.text[2]), "2:      " + longLine.substr(28));
}

TEST_F(CompositeViewTest, EndWhenEveryLineFitsScrollsBackToColumnZero) {
  Build("CDC");
  const Snapshot& screen = After({Key::Right, Key::Right, Key::End});
  EXPECT_EQ(Rows(screen, 1, 3), "c1\nd2\nc3\n");
}

// ---- Changes ----

TEST_F(CompositeViewTest, AltNAndAltPStopOnTheFirstLineOfEachRun) {
  Build("CCDDIICCDCC");
  const auto& screens = Run({Key::AltN, Key::AltN, Key::AltP, Key::AltP});
  EXPECT_EQ(screens[0].cursorRow, 3);  // d3
  EXPECT_EQ(screens[1].cursorRow, 5);  // i3: the insertions right after the deletions
  EXPECT_EQ(screens[2].cursorRow, 9);  // d9
  EXPECT_EQ(screens[3].cursorRow, 5);
  EXPECT_EQ(screens[4].cursorRow, 3);
}

TEST_F(CompositeViewTest, AltNInFileOneViewGoesOnToTheNextDeletionRun) {
  Build("CCDDIICCDCC");
  const auto& screens = Run({Key::F6, Key::AltN});
  EXPECT_EQ(Rows(screens[1], 1, 9), "c1\nc2\nd3\nd4\nc5\nc6\nd7\nc8\nc9\n");
  EXPECT_EQ(screens[1].cursorRow, 3);
  EXPECT_EQ(screens[2].cursorRow, 7);
}

TEST_F(CompositeViewTest, AltNWithRemovedLinesShownStopsAtEachKindChange) {
  Build("CDdDC");
  const auto& screens = Run({Key::F5, Key::AltN, Key::AltN, Key::AltP});
  EXPECT_EQ(screens[1].cursorRow, 2);
  EXPECT_EQ(screens[2].cursorRow, 3);
  EXPECT_EQ(screens[3].cursorRow, 4);
  EXPECT_EQ(screens[4].cursorRow, 3);
}

TEST_F(CompositeViewTest, NoFurtherChangeShowsTheMessageBoxUntilAKey) {
  Build(Repeat("C", 20) + "DC" + Repeat("C", 20));
  const auto& screens = Run({Key::F6, Key::AltN, Key::Down});
  const Snapshot& before = screens[1];
  const Snapshot& box = screens[2];  // the box waits for its key
  EXPECT_EQ(box.text[12].substr(26, 27), "   \xBA No more deletions \xBA   ");
  EXPECT_EQ(RenderRow(box.text[11].substr(26, 27)), "   ╔" + Repeat("═", 19) + "╗");
  EXPECT_EQ(RenderRow(box.text[13].substr(26, 27)), "   ╚" + Repeat("═", 19) + "╝");
  EXPECT_EQ(box.attributes[12].substr(26, 27), std::string(27, 0x4F));
  EXPECT_FALSE(box.cursorVisible);
  const Snapshot& after = screens[3];  // the key closed it and did nothing else
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_EQ(after.cursorRow, before.cursorRow);
  EXPECT_TRUE(after.cursorVisible);
}

TEST_F(CompositeViewTest, MessageBoxIsCentredOnFiftyLines) {
  Build("CDC");
  const auto& screens = Run({Key::AltN, Key::Esc}, 50);
  const Snapshot& box = screens[1];
  EXPECT_EQ(box.text[24].substr(19, 41), "   \xBA No more deletions or insertions \xBA   ");
  EXPECT_EQ(box.attributes[22].substr(19, 41), std::string(41, 0x4F));
  EXPECT_EQ(box.attributes[26].substr(19, 41), std::string(41, 0x4F));
  EXPECT_EQ(box.attributes[21].substr(19, 41), std::string(41, static_cast<char>(kCommon)));
}

// ---- Views and their numbering ----

TEST_F(CompositeViewTest, ViewsShowOneFileAndNumberCommonLinesInIt) {
  Build("CDDICIC");  // file one: c1 d2 d3 c4 c5; file two: c1 i2 c3 i4 c5
  const auto& screens = Run({Key::F4, Key::F6, Key::F6, Key::F6});
  EXPECT_EQ(Rows(screens[1], 1, 7),
            "1:      c1\n2:      d2\n3:      d3\n2:      i2\n4:      c4\n4:      i4\n5:      c5\n");

  const Snapshot& fileOne = screens[2];
  EXPECT_EQ(RenderRow(fileOne.text[0]), "One=/w/one.txt");
  EXPECT_EQ(fileOne.attributes[0].substr(41, 3), std::string(3, static_cast<char>(kOuter)));
  EXPECT_EQ(RenderRow(fileOne.text[24]),
            "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two");
  EXPECT_EQ(Rows(fileOne, 1, 6), "1:      c1\n2:      d2\n3:      d3\n4:      c4\n5:      c5\n\n");

  const Snapshot& fileTwo = screens[3];
  EXPECT_EQ(RenderRow(fileTwo.text[0]), "Two=/w/two.txt");
  EXPECT_EQ(fileTwo.attributes[0].substr(0, 4),
            std::string(3, static_cast<char>(kInserted)) + static_cast<char>(kOuter));
  EXPECT_EQ(Rows(fileTwo, 1, 6), "1:      c1\n2:      i2\n3:      c4\n4:      i4\n5:      c5\n\n");

  const Snapshot& back = screens[4];
  EXPECT_EQ(Whole(back), Whole(screens[1]));
  EXPECT_EQ(back.attributes, screens[1].attributes);
  EXPECT_EQ(LineAt(4), 4);  // file one's numbers again
}

TEST_F(CompositeViewTest, FileTwoViewShowsFileTwosOwnFormWhenBlanksOrCaseWereIgnored) {
  for (bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase ? "/K" : "/I");
    Build("CDC", {"Alpha", "", "gamma"});
    SetFileTwo({"  alpha", "GAMMA"});
    settings = Settings{};
    (ignoreCase ? settings.ignoreCase : settings.ignoreLeading) = 1;
    const auto& screens = Run({Key::F6, Key::F6});
    EXPECT_EQ(Rows(screens[1], 1, 2), "Alpha\nd2\n");
    EXPECT_EQ(Rows(screens[2], 1, 2), "  alpha\nGAMMA\n");
  }
}

TEST_F(CompositeViewTest, CommonLinesShowFileOnesTextInEveryViewWithoutIgnoring) {
  Build("CDC", {"Alpha", "", "gamma"});
  const Snapshot& fileTwo = After({Key::F6, Key::F6});
  EXPECT_EQ(Rows(fileTwo, 1, 2), "Alpha\ngamma\n");
}

TEST_F(CompositeViewTest, FileTwoViewKeepsTheCursorNearItsLineWhenThePageEndsBeforeIt) {
  // The cursor on d35 in FileOneView: file two has no line at or after it on
  // the page, so the last shown line before it is centred.
  Build(Repeat("C", 30) + "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD");
  const auto& screens = Run({Key::F6, Key::CtrlPgDn, Key::F6});
  EXPECT_EQ(RenderRow(screens[2].text[23]), "d64");
  const Snapshot& fileTwo = screens[3];
  EXPECT_EQ(Rows(fileTwo, 1, 23), Commons(8, 30));
  EXPECT_EQ(fileTwo.cursorRow, 23);
}

// ---- Removing and restoring ----

TEST_F(CompositeViewTest, ShowingRemovedLinesMarksThemWhenNumbered) {
  Build("CDDIC");
  const auto& screens = Run({Key::ShiftDel, Key::F4, Key::F5, Key::F5});
  EXPECT_EQ(Rows(screens[1], 1, 5), "c1\nd3\ni2\nc4\n\n");
  EXPECT_EQ(screens[1].cursorRow, 2);
  EXPECT_EQ(KindAt(1), Kind::RemovedDeletion);

  const Snapshot& shown = screens[3];
  EXPECT_EQ(Rows(shown, 1, 5), "1:      c1\n2:    √ d2\n3:      d3\n2:      i2\n4:      c4\n");
  EXPECT_EQ(shown.attributes[2], std::string(80, static_cast<char>(kDeleted)));
  EXPECT_EQ(shown.text[24].substr(35, 7), "F5=Hide");
  EXPECT_EQ(shown.cursorRow, 3);  // d3 stays under the cursor

  EXPECT_EQ(Rows(screens[4], 1, 5), "1:      c1\n3:      d3\n2:      i2\n4:      c4\n\n");
  EXPECT_EQ(screens[4].text[24].substr(35, 7), "F5=Show");
}

// The number field fits the largest line number of either file: as today
// up to 99999 lines, one column wider for a sixth digit, the removal mark
// after the colon of the widest number.
TEST_F(CompositeViewTest, TheNumberColumnWidensPast99999Lines) {
  struct WidthCase {
    int lines;
    std::string numbered, marked;
  };
  const WidthCase cases[] = {
      {99999, "99998:  c\n99999:  d\n99999:  i\n", "99999:√ i"},
      {100000, "99999:   c\n100000:  d\n100000:  i\n", "100000:√ i"},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.lines);
    UseComposite(
        {{{Kind::Common, c.lines - 1}, {Kind::Deleted, c.lines}, {Kind::Inserted, c.lines}},
         {"c", "d", "i"}});
    runTables.lineCountOne = c.lines;
    runTables.lineCountTwo = c.lines;
    // The viewer starts on the change; Down takes it to the insertion.
    const auto& screens = Run({Key::F4, Key::Down, Key::Del, Key::F5});
    EXPECT_EQ(Rows(screens[1], 1, 3), c.numbered);
    EXPECT_EQ(RenderRow(screens[4].text[3]), c.marked);
  }
}

TEST_F(CompositeViewTest, DelRemovesTheRunAndInsRestoresItWithRemovedLinesShown) {
  Build("CDdDIC");
  const auto& screens = Run({Key::F4, Key::F5, Key::Down, Key::Down, Key::Del, Key::Ins});
  EXPECT_EQ(screens[4].cursorRow, 4);  // on the third line of the run
  EXPECT_EQ(Rows(screens[5], 1, 6),
            "1:      c1\n2:    √ d2\n3:    √ d3\n4:    √ d4\n2:      i2\n5:      c5\n");
  EXPECT_EQ(screens[5].cursorRow, 4);  // the cursor stays
  EXPECT_EQ(Rows(screens[6], 1, 6),
            "1:      c1\n2:      d2\n3:      d3\n4:      d4\n2:      i2\n5:      c5\n");
  EXPECT_EQ(screens[6].cursorRow, 4);
  for (int index : {1, 2, 3}) EXPECT_EQ(KindAt(index), Kind::Deleted) << index;
  EXPECT_EQ(KindAt(4), Kind::Inserted);  // the insertion run after it is another run

  const Snapshot& removed = After({Key::F5, Key::Del});
  EXPECT_EQ(Rows(removed, 1, 6), "c1\nd2\nd3\nd4\ni2\nc5\n");
  for (int index : {1, 2, 3}) EXPECT_EQ(KindAt(index), Kind::RemovedDeletion) << index;
}

TEST_F(CompositeViewTest, DelWithRemovedLinesHiddenMovesToTheNextLine) {
  Build("CDDIIC");
  const auto& screens = Run({Key::Del, Key::Del, Key::Del});
  EXPECT_EQ(Rows(screens[1], 1, 4), "c1\ni2\ni3\nc4\n");
  EXPECT_EQ(screens[1].cursorRow, 2);  // the first line after the removed run
  EXPECT_EQ(screens[2].cursorRow, 2);
  EXPECT_EQ(Rows(screens[2], 1, 3), "c1\nc4\n\n");
  EXPECT_EQ(screens[3].cursorRow, 2);  // Del on a common line: nothing
}

TEST_F(CompositeViewTest, DelOfTheLastRunPutsTheCursorOnTheLastLine) {
  Build(Repeat("C", 30) + "DDD");
  const Snapshot& screen = After({Key::Del});
  EXPECT_EQ(Rows(screen, 1, 23), Commons(8, 30));
  EXPECT_EQ(screen.cursorRow, 23);
}

TEST_F(CompositeViewTest, ShiftInsRestoresOneLineInPlace) {
  Build("CdDC");
  const auto& screens = Run({Key::F4, Key::F5, Key::Up, Key::ShiftIns});
  EXPECT_EQ(screens[2].cursorRow, 3);  // on d3
  EXPECT_EQ(RenderRow(screens[2].text[2]), "2:    √ d2");
  EXPECT_EQ(RenderRow(screens[4].text[2]), "2:      d2");
  EXPECT_EQ(screens[4].cursorRow, 2);
  EXPECT_EQ(KindAt(1), Kind::Deleted);
}

TEST_F(CompositeViewTest, F7AndF8RemoveEveryDeletionOrInsertion) {
  Build("CDICDIC");
  const auto& screens = Run({Key::F7, Key::F8});
  EXPECT_EQ(Rows(screens[1], 1, 6), "c1\ni2\nc3\ni4\nc5\n\n");
  EXPECT_EQ(Rows(screens[2], 1, 4), "c1\nc3\nc5\n\n");
  EXPECT_EQ(screens[2].cursorRow, 2);
}

// With no common line and every change removed and hidden, no row shows a
// line; every command stays within the list, and showing the removed lines
// brings them back.
TEST_F(CompositeViewTest, EmptyViewKeepsEveryCommandWithinTheList) {
  Build("DDII");
  const auto& screens = Run(
      {Key::F7,       Key::F8,  Key::Down,  Key::Up,   Key::PgDn,     Key::PgUp,     Key::CtrlPgDn,
       Key::CtrlPgUp, Key::End, Key::Right, Key::Left, Key::Home,     Key::AltN,     Key::Esc,
       Key::AltP,     Key::Esc, Key::Del,   Key::Ins,  Key::ShiftDel, Key::ShiftIns, Key::F4,
       Key::F6,       Key::F6,  Key::F6,    Key::F7,   Key::F8,       Key::F5});
  const Snapshot& empty = screens[2];
  EXPECT_EQ(Rows(empty, 1, 23), std::string(23, '\n'));
  EXPECT_EQ(empty.cursorRow, 1);
  EXPECT_EQ(screens[13].text[12].substr(19, 41), "   \xBA No more deletions or insertions \xBA   ");
  EXPECT_EQ(Rows(screens[26], 1, 23), std::string(23, '\n'));
  const Snapshot& shown = screens.back();
  EXPECT_EQ(Rows(shown, 1, 5), "1:    √ d1\n2:    √ d2\n1:    √ i1\n2:    √ i2\n\n");
  EXPECT_EQ(shown.cursorRow, 1);
}

}  // namespace

namespace {

// ---- Any terminal of 80 x 24 or more ----

struct ScreenSize {
  int columns;
  int rows;
};

constexpr ScreenSize kScreenSizes[] = {{80, 24}, {81, 24}, {120, 24}, {200, 24},
                                       {80, 60}, {81, 60}, {120, 60}, {200, 60}};

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// Every row spans the terminal's width in its attribute; the text rows show
// what 80 columns show, blanks after it; file two's label stands at P + 2;
// a message box moves right by (W - 80) / 2 with all it holds.
TEST_F(CompositeViewTest, EveryScreenFollowsTheWidthRule) {
  Build(Repeat("C", 30) + "DI" + Repeat("C", 40));
  for (const ScreenSize& size : kScreenSizes) {
    const int w = size.columns;
    const int r = size.rows;
    const int p = (w - 2) / 2;
    const std::string context = std::to_string(w) + "x" + std::to_string(r);
    const std::vector<Snapshot> narrow = Run({Key::F6, Key::AltN, Key::Down}, r, 80);
    const std::vector<Snapshot> wide = Run({Key::F6, Key::AltN, Key::Down}, r, w);
    ASSERT_EQ(wide.size(), 4u) << context;

    const Snapshot& first = wide[0];
    std::string top = "One=/w/one.txt" + Blanks(p + 2 - 14) + "Two=/w/two.txt";
    EXPECT_EQ(first.text[0], top + Blanks(w - static_cast<int>(top.size()))) << context;
    std::string topAttributes(static_cast<size_t>(w), static_cast<char>(kOuter));
    topAttributes.replace(0, 3, 3, static_cast<char>(kDeleted));
    topAttributes.replace(static_cast<size_t>(p) + 2, 3, 3, static_cast<char>(kInserted));
    EXPECT_EQ(first.attributes[0], topAttributes) << context;
    const std::string status = narrow[0].text[static_cast<size_t>(r - 1)];
    // The position that follows at the end is the status line's own test's.
    EXPECT_EQ(first.text[static_cast<size_t>(r - 1)].substr(0, 75), status.substr(0, 75))
        << context;
    EXPECT_EQ(first.attributes[static_cast<size_t>(r - 1)],
              std::string(static_cast<size_t>(w), static_cast<char>(kOuter)))
        << context;
    for (int row = 1; row < r - 1; ++row) {
      const std::string& text = narrow[0].text[static_cast<size_t>(row)];
      const std::string& attributes = narrow[0].attributes[static_cast<size_t>(row)];
      EXPECT_EQ(first.text[static_cast<size_t>(row)], text + Blanks(w - 80))
          << context << " row " << row;
      EXPECT_EQ(first.attributes[static_cast<size_t>(row)],
                attributes + std::string(static_cast<size_t>(w - 80), attributes[79]))
          << context << " row " << row;
    }
    EXPECT_EQ(first.cursorRow, narrow[0].cursorRow) << context;

    // The box of "No more deletions" over file one's view.
    const int shift = (w - 80) / 2;
    const Snapshot& box = wide[2];
    for (int row = 1; row < r - 1; ++row) {
      const std::string& text = narrow[2].text[static_cast<size_t>(row)];
      if (text == narrow[1].text[static_cast<size_t>(row)]) continue;  // not the box's row
      EXPECT_EQ(box.text[static_cast<size_t>(row)].substr(static_cast<size_t>(shift) + 20, 40),
                text.substr(20, 40))
          << context << " row " << row;
      EXPECT_EQ(
          box.attributes[static_cast<size_t>(row)].substr(static_cast<size_t>(shift) + 20, 40),
          narrow[2].attributes[static_cast<size_t>(row)].substr(20, 40))
          << context << " row " << row;
    }
    EXPECT_EQ(wide[3].text, wide[1].text) << context;  // the key closed it
  }
}

// The view drawn again at each new size, with its top line, cursor line,
// mode and toggles; a box open at the time is drawn again at its new place.
TEST_F(CompositeViewTest, AResizeDrawsTheViewAgainWithItsState) {
  Build(Repeat("C", 30) + "DI" + Repeat("C", 40));
  resizes_ = {{120, 40}, {80, 24}, {200, 30}};
  const auto& screens = Run({Key::F4, Key::Down, Key::Resize, Key::Down, Key::Resize, Key::F6,
                             Key::AltN, Key::Resize, Key::Enter});
  const Snapshot& before = screens[2];
  const Snapshot& wider = screens[3];
  ASSERT_EQ(wider.text.size(), 40u);
  EXPECT_EQ(wider.text[0].find("Two="), 61u);
  EXPECT_EQ(RenderRow(wider.text[1]), RenderRow(before.text[1]));
  EXPECT_EQ(RenderRow(wider.text[13]), "31:     i31");
  EXPECT_EQ(wider.cursorRow, before.cursorRow);
  EXPECT_EQ(RenderRow(wider.text[39]).find(kStatus), 0u);
  const Snapshot& narrower = screens[5];
  ASSERT_EQ(narrower.text.size(), 24u);
  EXPECT_EQ(RenderRow(narrower.text[1]), RenderRow(before.text[1]));
  EXPECT_EQ(narrower.cursorRow, before.cursorRow + 1);
  EXPECT_EQ(RenderRow(narrower.text[23]), kStatus);
  // File one's view, its box open when the terminal grew to 200 x 30.
  const Snapshot& boxed = screens[8];
  ASSERT_EQ(boxed.text.size(), 30u);
  EXPECT_EQ(boxed.text[0].substr(0, 4), "One=");
  EXPECT_EQ(boxed.text[0].find("Two="), std::string::npos);
  EXPECT_EQ(boxed.text[14].substr(60 + 26, 27), "   \xBA No more deletions \xBA   ");
  EXPECT_EQ(RenderRow(boxed.text[13].substr(60 + 26, 27)), "   ╔" + Repeat("═", 19) + "╗");
  const Snapshot& closed = screens[9];
  for (int row = 1; row < 29; ++row)
    EXPECT_EQ(closed.text[static_cast<size_t>(row)].find('\xBA'), std::string::npos) << row;
  EXPECT_EQ(closed.cursorRow, boxed.cursorRow);
  EXPECT_TRUE(closed.cursorVisible);
}

// Below 80 x 24 one line asks for a larger terminal; keys do nothing there
// but F3 and Esc, which end the viewer.
TEST_F(CompositeViewTest, ATooSmallTerminalWaitsForALargerOneOrAnEnd) {
  Build("CDC");
  resizes_ = {{60, 20}, {100, 30}, {79, 24}};
  const auto& screens = Run({Key::Resize, Key::Down, Key::Resize, Key::Resize, Key::AltN, Key::F3});
  EXPECT_EQ(RenderRow(screens[1].text[0]), "Osprel needs a terminal of at least 80 x 24");
  EXPECT_EQ(RenderRow(screens[3].text[29]).find(kStatus), 0u);
  EXPECT_EQ(RenderRow(screens[4].text[0]), "Osprel needs a terminal of at least 80 x 24");
  EXPECT_EQ(screens.size(), 6u);  // F3 ended it: the Esc after it was never read
}

}  // namespace
