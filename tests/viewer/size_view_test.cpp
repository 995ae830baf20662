// The viewer on files past the old limits: an empty file against another,
// 100 000 lines, and a line of 100 000 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/composite_view.h"
#include "viewer/screen/screen.h"

namespace {

class SizeViewTest : public LettersViewTest {
 protected:
  void TearDown() override {
    removalProgressEntries = savedProgressEntries_;
    LettersViewTest::TearDown();
  }

 private:
  int savedProgressEntries_ = removalProgressEntries;
};

std::string TextRow(const Snapshot& screen, int row) {
  return RenderRow(screen.text[static_cast<size_t>(row)]);
}

// File one empty: every line is inserted; file one's view and its window of
// the split view are empty, and keys there find no line to stand on.
TEST_F(SizeViewTest, AnEmptyFileAgainstTwoLines) {
  Build("II");
  runTables.lineCountTwo = 2;
  const auto& screens = Run(
      {Key::F9, Key::Down, Key::F9, Key::F6, Key::Down, Key::AltN, Key::Esc, Key::Del, Key::F6});
  EXPECT_EQ(TextRow(screens[0], 1), "i1");
  EXPECT_EQ(TextRow(screens[0], 2), "i2");
  // Side by side: file one's window holds nothing, file two's both lines.
  const Snapshot& split = screens[1];
  const int half = (static_cast<int>(split.text[0].size()) - 2) / 2;
  EXPECT_EQ(RenderRow(split.text[1].substr(0, static_cast<size_t>(half))), "");
  EXPECT_EQ(RenderRow(split.text[1].substr(static_cast<size_t>(half) + 2)), "i1");
  EXPECT_EQ(RenderRow(split.text[3].substr(static_cast<size_t>(half) + 2)), "");
  // File one's view: no line at all.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(TextRow(screens[4], row), "") << row;
  EXPECT_NE(TextRow(screens[6], 12).find("No more deletions"), std::string::npos);
  EXPECT_EQ(TextRow(screens[9], 1), "i1");
  EXPECT_EQ(TextRow(screens[9], 2), "i2");
}

// 100 000 entries, the one change last: the viewer opens on it, Ctrl-PgUp
// and Ctrl-PgDn reach either end, and Alt-N finds the change again, all
// numbered with the sixth digit's wider field.
TEST_F(SizeViewTest, OneHundredThousandLines) {
  std::string kinds(100000, 'C');
  kinds.back() = 'D';
  Build(kinds);
  runTables.lineCountOne = 100000;
  runTables.lineCountTwo = 99999;
  const auto& screens = Run({Key::F4, Key::CtrlPgUp, Key::CtrlPgDn, Key::CtrlPgUp, Key::AltN});
  EXPECT_EQ(TextRow(screens[1], 1), "99978:   c99978");
  EXPECT_EQ(TextRow(screens[1], 23), "100000:  d100000");
  EXPECT_EQ(TextRow(screens[2], 1), "1:       c1");
  EXPECT_EQ(TextRow(screens[2], 23), "23:      c23");
  EXPECT_EQ(TextRow(screens[3], 22), "99999:   c99999");
  EXPECT_EQ(TextRow(screens[3], 23), "100000:  d100000");
  EXPECT_EQ(TextRow(screens[5], 23), "100000:  d100000");
  EXPECT_EQ(screens[5].cursorRow, 23);
}

// A line of 100 000 characters: End brings its last columns in, Home its
// first, and Right goes on past what the old 16-bit scroll could reach.
TEST_F(SizeViewTest, ALineOf100000Characters) {
  const std::string longLine = std::string(99990, 'a') + "0123456789";
  Build("CDC", {"short", longLine, "end"});
  const auto& screens = Run({Key::End, Key::Left, Key::Home});
  const std::string end = TextRow(screens[1], 2);
  EXPECT_EQ(end.size(), 80u);
  EXPECT_EQ(end.substr(70), "0123456789");
  EXPECT_EQ(TextRow(screens[1], 1), "");
  EXPECT_EQ(TextRow(screens[2], 2).substr(71), "012345678");
  EXPECT_EQ(TextRow(screens[3], 2), std::string(80, 'a'));
  EXPECT_EQ(TextRow(screens[3], 1), "short");
}

// The position on a wide screen counts the changes of the whole composite:
// removing and restoring, by run, by line and all of one kind, keep the
// count right across a composite of thousands of lines whose two changes
// stand far apart.
TEST_F(SizeViewTest, ThePositionFollowsRemovalsAcrossAWholeComposite) {
  Build(std::string(3000, 'C') + std::string(5, 'D') + std::string(3000, 'C') +
        std::string(5, 'I') + std::string(3000, 'C'));
  const auto& screens = Run({Key::F7, Key::AltN, Key::Del, Key::F5, Key::AltP, Key::ShiftIns,
                             Key::ShiftDel, Key::AltP, Key::Ins, Key::F5},
                            25, 120);
  std::vector<std::string> positions;
  for (const Snapshot& screen : screens) {
    const std::string status = TextRow(screen, 24);
    const size_t split = status.find("F9=Split");  // the position stands right of it
    positions.push_back(status.substr(status.find_first_not_of(' ', split + 8)));
  }
  EXPECT_EQ(positions, (std::vector<std::string>{
                           "3001/9005  change 1/2",  // the deletions, first
                           "3006/9005",              // F7: the line after them, no change passed
                           "6001/9005  change 1/1",  // Alt-N: the insertions, the one change left
                           "6006/9005",              // Del: none left
                           "6006/9005  change 2/2",  // F5: both removed runs shown
                           "6001/9005  change 2/2",  // Alt-P: on the removed insertions
                           "6001/9005  change 2/3",  // Shift-Ins: one line of them restored
                           "6001/9005  change 2/2",  // Shift-Del: removed again
                           "3001/9005  change 1/2",  // Alt-P: on the removed deletions
                           "3001/9005  change 1/2",  // Ins: restored
                           "3001/9005  change 1/1",  // F5: the removed insertions hidden
                       }));
}

// More long lines than the viewer keeps the layout points of, each drawn
// scrolled to its end: every row still shows its own line's last cells.
// The lines are all 5004 cells wide but begin with up to four wide
// characters (three bytes, two cells), so that no two neighbours share
// their points.
TEST_F(SizeViewTest, ManyLongLinesScrolledSideways) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  utf8Terminal_ = true;
  std::vector<std::string> texts;
  for (int i = 0; i < 600; ++i) {
    std::string text;
    for (int wide = 0; wide < i % 5; ++wide) text += "\xE4\xB8\xAD";
    texts.push_back(text + std::string(5000 - 2 * (i % 5), 'a') + std::to_string(1000 + i));
  }
  Build(std::string(600, 'C'), texts);
  std::vector<KeyCode> keys = {Key::End};
  for (int page = 0; page < 26; ++page) keys.push_back(Key::PgDn);
  keys.push_back(Key::CtrlPgUp);
  const auto& screens = Run(keys);
  for (size_t k = 1; k < screens.size(); ++k) {
    const int first = std::stoi(TextRow(screens[k], 1).substr(76));
    for (int row = 1; row <= 23; ++row)
      EXPECT_EQ(TextRow(screens[k], row), std::string(76, 'a') + std::to_string(first + row - 1))
          << k << " " << row;
  }
  std::setlocale(LC_CTYPE, "C");
}

// A common line is drawn in file one's form in the composite view and in
// file two's in file two's view: file one holds a byte that is not UTF-8,
// so "é" (two bytes) shows there as two Windows-1252 characters, while
// file two's view shows it as one. Scrolled to its end, each view lays the
// same long line out in its own form.
TEST_F(SizeViewTest, ALongLineScrolledInEachFilesForm) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  utf8Terminal_ = true;
  std::string line;
  for (int i = 0; i < 3000; ++i) line += "\xC3\xA9";
  line += "END";
  Build("CD", {line, "\xE9"});
  const auto& screens = Run({Key::End, Key::F6, Key::F6, Key::End, Key::F6, Key::End});
  // The test's screen keeps code page 437 characters: "Ã" and "©" have
  // none there and read "?", "é" has.
  const std::string legacy = std::string(77, '?') + "END";
  std::string utf8;
  for (int i = 0; i < 77; ++i) utf8 += "\xC3\xA9";
  utf8 += "END";
  EXPECT_EQ(TextRow(screens[1], 1), legacy);
  EXPECT_EQ(TextRow(screens[4], 1), utf8);
  EXPECT_EQ(TextRow(screens[6], 1), legacy);
  std::setlocale(LC_CTYPE, "C");
}

// F7 and F8 on a composite longer than the progress step show how far they
// got each step while more follows; the keys typed meanwhile are kept for
// afterwards but Esc, which would leave half the lines removed, is passed
// over, and the status line is drawn again at the end.
TEST_F(SizeViewTest, RemovingAllShowsProgressPastItsStep) {
  struct Case {
    KeyCode key;
    const char* first;
    const char* second;
    Kind removed;
  };
  for (const Case& c : {Case{Key::F7, "Removing deletions... 40%", "Removing deletions... 80%",
                             Kind::RemovedDeletion},
                        Case{Key::F8, "Removing insertions... 40%", "Removing insertions... 80%",
                             Kind::RemovedInsertion}}) {
    SCOPED_TRACE(c.first);
    Build("CDICDICDIC");
    removalProgressEntries = 4;
    typedAhead_ = {Key::Esc, Key::Down};
    const auto& screens = Run({c.key});
    // The Esc ends the first look; the second finds the Down, then nothing.
    ASSERT_EQ(Polls(), 3);
    EXPECT_EQ(TextRow(PolledScreens()[0], 24), c.first);
    EXPECT_EQ(TextRow(PolledScreens()[1], 24), c.second);
    EXPECT_EQ(TextRow(PolledScreens()[2], 24), c.second);
    // The Down kept moved the cursor from the second row (the first change)
    // before the keyboard was read again.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(TextRow(screens[1], 24), TextRow(screens[0], 24));
    EXPECT_EQ(screens[1].cursorRow, 3);
    for (int index : {1, 4, 7}) {
      const Kind kind = EntryAt(c.key == Key::F7 ? index : index + 1).kind;
      EXPECT_EQ(kind, c.removed) << index;
    }
  }
}

// Within one step nothing shows: the status line is the same throughout.
TEST_F(SizeViewTest, RemovingAllWithinOneStepShowsNoProgress) {
  Build("CDICDICDIC");
  removalProgressEntries = 10;
  Run({Key::F7, Key::F8});
  EXPECT_EQ(Polls(), 0);
}

}  // namespace
