// The changed words of paired lines as the views draw them: in the
// highlight of their line's colour, cell by cell, in the composite view and
// both layouts of the split view, scrolled, with wide characters; w and
// WHOLELINES, and the key that scrolls to the first change.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

// The default colours: deleted and inserted lines, and their changed text
// (foreground and background swapped).
constexpr char kDeleted = 0x1C, kInserted = 0x1A, kChangedOne = 0x49, kChangedTwo = 0x29;

// Columns first to first + count - 1 of a row's attribute plane: 'D' and
// 'I' for the deleted and inserted lines' colours, 'd' and 'i' for their
// changed text, '.' for anything else.
std::string Plane(const Snapshot& screen, int row, int first, int count) {
  std::string plane;
  for (int col = first; col < first + count; ++col) {
    const char attr = screen.attributes[static_cast<size_t>(row)][static_cast<size_t>(col)];
    plane += attr == kDeleted      ? 'D'
             : attr == kInserted   ? 'I'
             : attr == kChangedOne ? 'd'
             : attr == kChangedTwo ? 'i'
                                   : '.';
  }
  return plane;
}

// The first text row whose columns from `first` on begin with `text`.
int RowOf(const Snapshot& screen, const std::string& text, int first = 0) {
  for (size_t row = 1; row + 1 < screen.text.size(); ++row)
    if (RenderRow(screen.text[row].substr(static_cast<size_t>(first))).rfind(text, 0) == 0)
      return static_cast<int>(row);
  ADD_FAILURE() << "no row shows " << text;
  return 1;
}

class ChangedTextTest : public LettersViewTest {
 protected:
  void TearDown() override {
    std::setlocale(LC_CTYPE, "C");
    LettersViewTest::TearDown();
  }
  // A common line, a deleted line and the inserted line it became, a
  // common line.
  void BuildPair(const std::string& deleted, const std::string& inserted) {
    Build("CDIC", {"common", deleted, inserted, "last"});
  }
};

// The composite view, scrolled and with numbers: the changed word is marked
// in every cell it takes, and nothing else is.
TEST_F(ChangedTextTest, CompositeViewMarksTheChangedWordsOfAPair) {
  struct Case {
    std::vector<KeyCode> keys;
    std::string deleted;  // from column 0
    std::string inserted;
  };
  const Case kCases[] = {
      {{}, "DDDDdddddDDDDDDDDDDD", "IIIIiiiiiIIIIIIIIIII"},
      {{Key::Right, Key::Right}, "DDdddddDDDDDDDDDDDDD", "IIiiiiiIIIIIIIIIIIII"},
      {std::vector<KeyCode>(8, Key::Right), "dDDDDDDDDDDDDDDDDDDD", "iIIIIIIIIIIIIIIIIIII"},
      {{Key::F4}, "DDDDDDDDDDDDddddd", "IIIIIIIIIIIIiiiii"},
  };
  for (const Case& c : kCases) {
    BuildPair("int count = 0;", "int total = 0;");
    const Snapshot& screen = After(c.keys);
    const int deletedRow = 2, insertedRow = 3;
    EXPECT_EQ(Plane(screen, deletedRow, 0, static_cast<int>(c.deleted.size())), c.deleted);
    EXPECT_EQ(Plane(screen, insertedRow, 0, static_cast<int>(c.inserted.size())), c.inserted);
    EXPECT_EQ(Plane(screen, deletedRow, 20, 60), std::string(60, 'D'));
  }
}

// Leading blanks count unless /I, blanks inside the line always; a line
// that resembles nothing is drawn whole, as are the common lines.
TEST_F(ChangedTextTest, BlanksAreMarkedAndUnpairedLinesAreDrawnWhole) {
  Build("CDDIC", {"common", "  x = a  + b", "unrelated text here", "    x = a + b", "last"});
  const Snapshot& screen = After({});
  EXPECT_EQ(Plane(screen, 2, 0, 14), "ddDDDDDddDDDDD");
  EXPECT_EQ(Plane(screen, 3, 0, 20), std::string(20, 'D'));
  EXPECT_EQ(Plane(screen, 4, 0, 14), "iiiiIIIIIiIIII");

  settings.ignoreLeading = 1;
  const Snapshot& ignoring = After({});
  EXPECT_EQ(Plane(ignoring, 2, 0, 14), "DDDDDDDddDDDDD");
  EXPECT_EQ(Plane(ignoring, 4, 0, 14), "IIIIIIIIIiIIII");
}

// Whichever line of a pair is drawn first, both get their marks: the last
// page of a long change shows inserted lines whose partners were never
// drawn, and a pair may begin the list.
TEST_F(ChangedTextTest, EitherLineOfAPairMayBeDrawnFirst) {
  // A first change fills the first screen; the last page is then the
  // first draw of the second change, from its middle.
  std::vector<std::string> texts{"first", "int count = 0;", "int total = 0;"};
  texts.resize(30);
  for (int i = 0; i < 30; ++i) texts.push_back("value_" + std::to_string(i) + " = old;");
  for (int i = 0; i < 30; ++i) texts.push_back("value_" + std::to_string(i) + " = new;");
  Build("CDI" + std::string(27, 'C') + std::string(30, 'D') + std::string(30, 'I'), texts);
  const Snapshot& last = After({Key::CtrlPgDn});
  EXPECT_EQ(Plane(last, RowOf(last, "value_29"), 0, 15), "IIIIIIIIIIIiiiI");
  Build("DIC", {"int count = 0;", "int total = 0;", "last"});
  const Snapshot& first = After({});
  EXPECT_EQ(Plane(first, 1, 0, 14), "DDDDdddddDDDDD");
  EXPECT_EQ(Plane(first, 2, 0, 14), "IIIIiiiiiIIIII");
}

// A change that crosses the blocks in which the viewer keeps what it found
// (thousands of lines in): each line is paired with its own partner and
// marked, on either side of the edge.
TEST_F(ChangedTextTest, AChangeAcrossThousandsOfLinesIsPairedLineByLine) {
  std::vector<std::string> texts(2044);
  for (int i = 0; i < 5; ++i) texts.push_back("value_" + std::to_string(i) + " = old;");
  for (int i = 0; i < 5; ++i) texts.push_back("value_" + std::to_string(i) + " = new;");
  Build(std::string(2044, 'C') + std::string(5, 'D') + std::string(5, 'I') + "C", texts);
  const Snapshot& screen = After({});
  for (int i = 0; i < 5; ++i) {
    const std::string name = "value_" + std::to_string(i) + " = ";
    EXPECT_EQ(Plane(screen, RowOf(screen, name + "old"), 0, 14), "DDDDDDDDDDddd" + std::string("D"))
        << i;
    EXPECT_EQ(Plane(screen, RowOf(screen, name + "new"), 0, 14), "IIIIIIIIIIiii" + std::string("I"))
        << i;
  }
}

// A change ends at the common lines around it: a deleted line that only a
// common line resembles stays unpaired.
TEST_F(ChangedTextTest, AChangeIsPairedWithinItsOwnLines) {
  Build("CDIC", {"int count = 1;", "int count = 2;", "something else", "int count = 3;"});
  const Snapshot& screen = After({});
  EXPECT_EQ(Plane(screen, 2, 0, 14), std::string(14, 'D'));
  EXPECT_EQ(Plane(screen, 3, 0, 14), std::string(14, 'I'));
}

// A wide character takes two cells and is marked in both; cut by the left
// edge, its remaining blank is marked.
TEST_F(ChangedTextTest, AWideCharacterIsMarkedInEveryCellItTakes) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  utf8Terminal_ = true;
  // "s = 中文;" against "s = 中字;": 文 and 字 are columns 6 and 7.
  BuildPair("s = \xE4\xB8\xAD\xE6\x96\x87;", "s = \xE4\xB8\xAD\xE5\xAD\x97;");
  EXPECT_EQ(Plane(After({}), 2, 0, 10), "DDDDDDddDD");
  EXPECT_EQ(Plane(After({}), 3, 0, 10), "IIIIIIiiII");
  const std::vector<KeyCode> sevenRight(7, Key::Right);
  EXPECT_EQ(Plane(After(sevenRight), 2, 0, 4), "dDDD");
}

// Both layouts of the split view draw the marks of each window's lines.
TEST_F(ChangedTextTest, SplitViewMarksBothWindowsInBothLayouts) {
  BuildPair("int count = 0;", "int total = 0;");
  const Snapshot& sideBySide = After({Key::F9});
  const ColumnSpan right = PaneGeometryOf(80).right;
  EXPECT_EQ(Plane(sideBySide, RowOf(sideBySide, "int count"), 0, 16), "DDDDdddddDDDDDDD");
  EXPECT_EQ(Plane(sideBySide, RowOf(sideBySide, "int total", right.first), right.first, 16),
            "IIIIiiiiiIIIIIII");
  const Snapshot& scrolled = After({Key::F9, Key::Right, Key::Right});
  EXPECT_EQ(Plane(scrolled, RowOf(scrolled, "t count"), 0, 8), "DDdddddD");

  const Snapshot& stacked = After({Key::F9, Key::F10});
  EXPECT_EQ(Plane(stacked, RowOf(stacked, "int count"), 0, 16), "DDDDdddddDDDDDDD");
  EXPECT_EQ(Plane(stacked, RowOf(stacked, "int total"), 0, 16), "IIIIiiiiiIIIIIII");
}

// w turns the marking off and on in either view; WHOLELINES starts with it
// off.
TEST_F(ChangedTextTest, WAndWholeLinesTurnTheMarkingOffAndOn) {
  BuildPair("int count = 0;", "int total = 0;");
  const std::string marked = "DDDDdddddDDDDD";
  const std::string whole(14, 'D');
  const auto& screens = Run({'w', 'w', Key::F9, 'w', 'w'});
  EXPECT_EQ(Plane(screens[1], 2, 0, 14), whole);
  EXPECT_EQ(Plane(screens[2], 2, 0, 14), marked);
  const int row = RowOf(screens[3], "int count");
  EXPECT_EQ(Plane(screens[4], row, 0, 14), whole);
  EXPECT_EQ(Plane(screens[5], row, 0, 14), marked);

  settings.wholeLines = 1;
  const auto& plain = Run({'w'});
  EXPECT_EQ(Plane(plain[0], 2, 0, 14), whole);
  EXPECT_EQ(Plane(plain[1], 2, 0, 14), marked);
}

// '.' brings a first change past column 80 onto the screen with 8 columns
// before it; on a change already shown (at the left edge too), or a line
// without marks, it does nothing; a changed indent is the first change.
TEST_F(ChangedTextTest, DotScrollsToTheFirstChangeOfTheCursorsLine) {
  const std::string prefix(95, 'a');
  BuildPair(prefix + " old tail", prefix + " new tail");
  // The cursor starts on the first change, row 2.
  std::vector<KeyCode> keys = {'.', '.'};
  keys.insert(keys.end(), 8, Key::Right);
  keys.insert(keys.end(), {'.', Key::Home, Key::Up, '.'});
  const auto& screens = Run(keys);
  EXPECT_EQ(Plane(screens[0], 2, 0, 80), std::string(80, 'D'));
  EXPECT_EQ(RenderRow(screens[1].text[2]), "aaaaaaa old tail");
  EXPECT_EQ(Plane(screens[1], 2, 0, 12), "DDDDDDDDdddD");
  EXPECT_EQ(screens[2].text, screens[1].text);
  EXPECT_EQ(RenderRow(screens[10].text[2]), "old tail");
  EXPECT_EQ(screens[11].text, screens[10].text);
  EXPECT_EQ(screens[14].text, screens[13].text);

  BuildPair("  " + prefix + " old", "    " + prefix + " new");
  const auto& indented = Run({Key::End, '.'});
  EXPECT_EQ(RenderRow(indented[2].text[2]), "  " + std::string(78, 'a'));

  BuildPair("ab cd", "ab ce");
  const auto& shown = Run({'.'});
  EXPECT_EQ(shown[1].text, shown[0].text);
}

}  // namespace
