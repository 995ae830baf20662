// Searching with / and ?, n and N, going to a line with :, and the position
// at the end of a wide status line, driven by keys on the fake terminal.
#include "viewer/search.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

constexpr char kStatus[] =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split";
constexpr char kCommon = 0x1B, kCommonReversed = 0x31;

// `text` typed key by key, then Enter.
std::vector<KeyCode> Typed(const std::string& text) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
  keys.push_back(Key::Enter);
  return keys;
}

std::vector<KeyCode> operator+(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

std::string Row(const Snapshot& screen, int row) {
  return RenderRow(screen.text[static_cast<size_t>(row)]);
}

// The line under the cursor as it reads.
std::string CursorLine(const Snapshot& screen) { return Row(screen, screen.cursorRow); }

class SearchTest : public LettersViewTest {
 protected:
  void TearDown() override {
    searchProgressEntries = savedProgressEntries_;
    LettersViewTest::TearDown();
  }

  // The screen while the message box that `keys` open waits for a key.
  const Snapshot& BoxShown(const std::vector<KeyCode>& keys) {
    return Run(keys + std::vector<KeyCode>{'x'})[keys.size()];
  }

  // 41 lines; the first change, index 15, starts centred on row 12 with
  // lines 4 to 26 on the screen. "apple" stands on lines 2 (above the
  // screen), 20 (on it) and 30 (below it).
  void BuildApples() {
    std::vector<std::string> texts(41);
    texts[2] = "apple two";
    texts[20] = "apple twenty";
    texts[30] = "apple thirty";
    Build(std::string(15, 'C') + "DI" + std::string(24, 'C'), texts);
  }

 private:
  int savedProgressEntries_ = searchProgressEntries;
};

TEST_F(SearchTest, ForwardAndBackwardGoRoundTheEndsWithANoteUntilTheNextKey) {
  BuildApples();
  const auto keys = std::vector<KeyCode>{'/'} + Typed("apple") +
                    std::vector<KeyCode>{'n', 'n', 'N', Key::Down, '?'} + Typed("twenty") +
                    std::vector<KeyCode>{'n'};
  const auto& screens = Run(keys);
  const size_t slash = 7;  // the screen after "/apple" and Enter
  const Snapshot& start = screens[0];
  ASSERT_EQ(CursorLine(start), "d16");
  // On the screen: the cursor goes to it, nothing scrolls.
  EXPECT_EQ(CursorLine(screens[slash]), "apple twenty");
  EXPECT_EQ(Row(screens[slash], 1), Row(start, 1));
  EXPECT_EQ(Row(screens[slash], 24), kStatus);
  // Below the screen: centred as far as the last page allows.
  EXPECT_EQ(CursorLine(screens[slash + 1]), "apple thirty");
  // Past the end: round from the first line, which the status line says.
  EXPECT_EQ(CursorLine(screens[slash + 2]), "apple two");
  EXPECT_EQ(Row(screens[slash + 2], 24), "Search went on from the first line");
  // N goes back, round from the last line; the note before it is gone.
  EXPECT_EQ(CursorLine(screens[slash + 3]), "apple thirty");
  EXPECT_EQ(Row(screens[slash + 3], 24), "Search went on from the last line");
  EXPECT_EQ(Row(screens[slash + 4], 24), kStatus);
  // ? searches backward, and n then repeats that way.
  const size_t back = slash + 5 + 7;
  EXPECT_EQ(CursorLine(screens[back]), "apple twenty");
  EXPECT_EQ(CursorLine(screens.back()), "apple twenty");  // the only one: round to itself
  EXPECT_EQ(Row(screens.back(), 24), "Search went on from the last line");
}

// The message box, and nothing moves; the pattern before an invalid one
// stays in force for n.
TEST_F(SearchTest, NotFoundAndAnInvalidPatternSayWhyAndMoveNothing) {
  BuildApples();
  const auto& screens = Run(std::vector<KeyCode>{'/'} + Typed("pear") + std::vector<KeyCode>{'x'} +
                            std::vector<KeyCode>{'/'} + Typed("apple") + std::vector<KeyCode>{'/'} +
                            Typed("(unclosed") + std::vector<KeyCode>{'x', 'n'});
  const Snapshot& start = screens[0];
  const Snapshot& notFound = screens[6];
  EXPECT_EQ(notFound.text[12].find("Pattern not found"), 31u) << RenderScreen(notFound.text);
  EXPECT_EQ(RenderScreen(screens[7].text), RenderScreen(start.text));
  EXPECT_EQ(screens[7].cursorRow, start.cursorRow);
  const Snapshot& found = screens[14];
  ASSERT_EQ(CursorLine(found), "apple twenty");
  const Snapshot& invalid = screens[25];
  const std::string box = Row(invalid, 12);
  regex_t regex;
  char reason[64];
  regerror(regcomp(&regex, "(unclosed", REG_EXTENDED), &regex, reason, sizeof reason);
  EXPECT_NE(box.find("Invalid pattern: " + std::string(reason)), std::string::npos) << box;
  for (char c : invalid.text[12]) EXPECT_TRUE(c >= 0x20 || c < 0) << box;
  EXPECT_EQ(RenderScreen(screens[26].text), RenderScreen(found.text));
  EXPECT_EQ(CursorLine(screens[27]), "apple thirty");
}

// Every match on the screen in the reverse of its line's colours, two in
// one line included; an empty pattern takes them away.
TEST_F(SearchTest, MatchesAreDrawnReversedUntilAnEmptyPattern) {
  std::vector<std::string> texts(20);
  texts[3] = "ab xx ab";
  texts[5] = "xab";
  Build("CCCCCCDICCCCCC", texts);
  const auto& screens =
      Run(std::vector<KeyCode>{'/'} + Typed("ab") + std::vector<KeyCode>{'/', Key::Enter});
  const Snapshot& lit = screens[4];
  const std::string rowFour = lit.attributes[4].substr(0, 8);
  EXPECT_EQ(rowFour, std::string(2, kCommonReversed) + std::string(4, kCommon) +
                         std::string(2, kCommonReversed));
  EXPECT_EQ(lit.attributes[6].substr(0, 3),
            std::string(1, kCommon) + std::string(2, kCommonReversed));
  EXPECT_EQ(lit.attributes[2].substr(0, 3), std::string(3, kCommon));
  const Snapshot& cleared = screens.back();
  EXPECT_EQ(cleared.attributes[4].substr(0, 8), std::string(8, kCommon));
  EXPECT_EQ(cleared.cursorRow, lit.cursorRow);
}

// A line's indent is blanks in what is matched, as on the screen.
TEST_F(SearchTest, TheIndentIsMatchedAsBlanks) {
  std::vector<std::string> texts(14);
  texts[9] = "   yy";
  texts[10] = "yy";
  Build("CCCCCCDICCCCCC", texts);
  const Snapshot found = After(std::vector<KeyCode>{'/'} + Typed("^ +yy"));
  EXPECT_EQ(found.cursorRow, 10);
  EXPECT_EQ(found.attributes[10].substr(0, 6), std::string(5, kCommonReversed) + kCommon);
}

// The screen scrolls sideways just enough that the match's last cell is in
// the last column, and back when a match lies left of the scroll.
TEST_F(SearchTest, AMatchBeyondTheRightEdgeIsScrolledIntoView) {
  std::vector<std::string> texts(10);
  texts[5] = std::string(100, '.') + "needle";
  texts[6] = "needle";
  Build("CCCCDICCCC", texts);
  const auto& screens =
      Run(std::vector<KeyCode>{'/'} + Typed("needle") + std::vector<KeyCode>{'n'});
  const Snapshot& right = screens[8];
  EXPECT_EQ(Row(right, right.cursorRow), std::string(74, '.') + "needle");
  const Snapshot& back = screens.back();
  EXPECT_EQ(Row(back, back.cursorRow), "needle");
}

// Removed lines are searched only while F5 shows them, and in each view only
// the lines it shows.
TEST_F(SearchTest, OnlyTheLinesTheViewShowsAreSearched) {
  Build("CCdCCIDCC", {"", "", "gone", "", "", "only two", "only one"});
  auto firstRowOf = [](const Snapshot& screen, const std::string& text) {
    for (size_t row = 1; row + 1 < screen.text.size(); ++row)
      if (RenderRow(screen.text[row]) == text) return static_cast<int>(row);
    return 0;
  };
  const Snapshot& hidden = BoxShown(std::vector<KeyCode>{'/'} + Typed("gone"));
  EXPECT_NE(Row(hidden, 12).find("Pattern not found"), std::string::npos);
  const Snapshot shown = After(std::vector<KeyCode>{Key::F5, '/'} + Typed("gone"));
  EXPECT_EQ(CursorLine(shown), "gone");
  EXPECT_EQ(shown.cursorRow, firstRowOf(shown, "gone"));
  // File one's view has no insertion, file two's no deletion.
  const Snapshot one =
      After(std::vector<KeyCode>{Key::F6, '/'} + Typed("only") + std::vector<KeyCode>{'n'});
  EXPECT_EQ(CursorLine(one), "only one");
  const Snapshot two = After(std::vector<KeyCode>{Key::F6, Key::F6, '/'} + Typed("only") +
                             std::vector<KeyCode>{'n'});
  EXPECT_EQ(CursorLine(two), "only two");
  const Snapshot composite = After(std::vector<KeyCode>{Key::CtrlPgUp, '/'} + Typed("only"));
  EXPECT_EQ(CursorLine(composite), "only two");
}

// A match in either window starts both at its line, in both layouts; n
// goes on from there.
TEST_F(SearchTest, TheSplitViewStartsBothWindowsAtTheLineFound) {
  std::vector<std::string> texts(60);
  texts[40] = "target deleted";
  texts[45] = "target common";
  Build(std::string(40, 'C') + "DI" + std::string(60, 'C'), texts);
  for (const bool stacked : {false, true}) {
    std::vector<KeyCode> keys = {Key::F9};
    if (stacked) keys.push_back(Key::F10);
    const auto& screens =
        Run(keys + std::vector<KeyCode>{'/'} + Typed("target") + std::vector<KeyCode>{'n', 'n'});
    const size_t found = keys.size() + 8;
    const Snapshot& first = screens[found];
    const int twoTop = stacked ? 13 : 1;
    const size_t twoCol = stacked ? 0 : 41;
    EXPECT_EQ(RenderRow(first.text[1].substr(0, 39)), "target deleted") << stacked;
    EXPECT_EQ(RenderRow(first.text[static_cast<size_t>(twoTop)].substr(twoCol, 39)), "i41")
        << stacked;
    const Snapshot& second = screens[found + 1];
    EXPECT_EQ(RenderRow(second.text[1].substr(0, 39)), "target common") << stacked;
    EXPECT_EQ(RenderRow(second.text[static_cast<size_t>(twoTop)].substr(twoCol, 39)),
              "target common")
        << stacked;
    const Snapshot& wrapped = screens[found + 2];
    EXPECT_EQ(RenderRow(wrapped.text[1].substr(0, 39)), "target deleted") << stacked;
    EXPECT_EQ(Row(wrapped, 24), "Search went on from the first line") << stacked;
  }
}

// Matches on the last page, where the windows cannot begin at them: n
// passes each in turn and goes round, rather than finding the first again.
TEST_F(SearchTest, TheSplitViewPassesMatchesOnItsLastPage) {
  std::vector<std::string> texts(60);
  texts[55] = "target one";
  texts[58] = "target two";
  Build(std::string(40, 'C') + "DI" + std::string(20, 'C'), texts);
  const auto& screens =
      Run(std::vector<KeyCode>{Key::F9, '/'} + Typed("target") + std::vector<KeyCode>{'n', 'n'});
  const size_t found = 9;
  EXPECT_NE(Row(screens[found], 24), "Search went on from the first line");
  EXPECT_NE(Row(screens[found + 1], 24), "Search went on from the first line");
  EXPECT_EQ(Row(screens[found + 2], 24), "Search went on from the first line");
}

// In the split view as in the composite view, each refusal has its message
// box, and the windows stay as they were.
TEST_F(SearchTest, TheSplitViewSaysWhyItDoesNothing) {
  Build(std::string(40, 'C') + "DI" + std::string(60, 'C'));
  struct Refusal {
    std::vector<KeyCode> keys;
    std::string message;
  };
  const Refusal refusals[] = {
      {{'n'}, "No pattern to search for"},
      {std::vector<KeyCode>{'/'} + Typed("a{"), "Invalid pattern: "},
      {std::vector<KeyCode>{':'} + Typed("x"), "Not a line number"},
  };
  for (const Refusal& refusal : refusals) {
    const auto& screens =
        Run(std::vector<KeyCode>{Key::F9} + refusal.keys + std::vector<KeyCode>{'x'});
    const size_t shown = refusal.keys.size() + 1;
    EXPECT_NE(screens[shown].text[12].find(refusal.message), std::string::npos)
        << RenderScreen(screens[shown].text);
    EXPECT_EQ(RenderScreen(screens[shown + 1].text), RenderScreen(screens[1].text));
  }
}

// The split view's own status line comes back after a question and after
// the note, whatever the next key; an empty pattern takes the highlight
// from both windows; a pattern no line has says so.
TEST_F(SearchTest, TheSplitViewKeepsItsStatusLineAndItsWindows) {
  std::vector<std::string> texts(60);
  texts[45] = "target common";
  Build(std::string(40, 'C') + "DI" + std::string(60, 'C'), texts);
  const std::string status = "F1=Help F3=Exit F4=Number F9=Merge F10=Horizontal";
  const auto& screens = Run(std::vector<KeyCode>{Key::F9, '/', Key::Esc, '/'} + Typed("target") +
                            std::vector<KeyCode>{'n', 'x', '/', Key::Enter, '/'} + Typed("pear") +
                            std::vector<KeyCode>{'x'});
  EXPECT_EQ(Row(screens[3], 24), status);  // after the question given up
  const Snapshot& lit = screens[11];
  EXPECT_EQ(RenderRow(lit.text[1].substr(0, 39)), "target common");
  EXPECT_EQ(lit.attributes[1].substr(0, 7), std::string(6, kCommonReversed) + kCommon);
  EXPECT_EQ(lit.attributes[1].substr(41, 7), std::string(6, kCommonReversed) + kCommon);
  EXPECT_EQ(Row(screens[12], 24), "Search went on from the first line");
  EXPECT_EQ(Row(screens[13], 24), status);  // x does nothing here but end the note
  const Snapshot& cleared = screens[15];
  EXPECT_EQ(cleared.attributes[1].substr(0, 7), std::string(7, kCommon));
  EXPECT_EQ(cleared.attributes[1].substr(41, 7), std::string(7, kCommon));
  const Snapshot& notFound = screens[21];
  EXPECT_EQ(notFound.text[12].find("Pattern not found"), 31u) << RenderScreen(notFound.text);
  EXPECT_EQ(RenderScreen(screens[22].text), RenderScreen(cleared.text));
}

// : takes the number in the view's numbering; past the end, the last line;
// anything but digits is refused.
TEST_F(SearchTest, ColonGoesToALineOfTheViewsOwnFile) {
  // File one: c1 c2 d3 c4 ...; file two: c1 c2 i3 c4 ... (c4 is line 4 in
  // both, the deletion is file one's line 3 and the insertion file two's).
  Build("CCDI" + std::string(41, 'C'));
  EXPECT_EQ(CursorLine(After(std::vector<KeyCode>{':'} + Typed("3"))), "d3");
  EXPECT_EQ(CursorLine(After(std::vector<KeyCode>{Key::F6, Key::F6, ':'} + Typed("3"))), "i3");
  EXPECT_EQ(CursorLine(After(std::vector<KeyCode>{':'} + Typed("99999999999"))), "c44");
  EXPECT_EQ(CursorLine(After(std::vector<KeyCode>{Key::CtrlPgDn, ':'} + Typed("0"))), "c1");
  const Snapshot& refused = BoxShown(std::vector<KeyCode>{':'} + Typed("12a"));
  EXPECT_NE(Row(refused, 12).find("Not a line number"), std::string::npos);
  // In the split view each window goes to its own file's line.
  const Snapshot split = After(std::vector<KeyCode>{Key::F9, ':'} + Typed("3"));
  EXPECT_EQ(RenderRow(split.text[1].substr(0, 39)), "d3");
  EXPECT_EQ(RenderRow(split.text[1].substr(41, 39)), "i3");
}

// Right-aligned at the end of a wider status line: the cursor line's number
// in its file and the file's count, then which change of how many once the
// cursor is on or past one. At 80 columns the line stays as it was.
TEST_F(SearchTest, ThePositionEndsAWideStatusLineOnly) {
  // File one: c1 c2 d3 c4 c5 d6 c7 c8 c9; file two: c1 c2 i3 and six more.
  Build("CCDICCDCCC");
  const auto& wide =
      Run({Key::CtrlPgUp, Key::Down, Key::Down, Key::Down, Key::F6, Key::F6}, 25, 120);
  // What follows the 75 cells of the keys, as code page 437 bytes.
  auto tail = [](const Snapshot& screen, const std::string& text) {
    EXPECT_EQ(screen.text[24].substr(75), std::string(45 - text.size(), ' ') + text);
  };
  tail(wide[1], "1/9");
  tail(wide[3], "3/9  change 1/3");
  tail(wide[4], "3/8  change 2/3");
  tail(wide[5], "4/9  change 1/2");  // file one's view: its changes only
  tail(wide[6], "4/8  change 1/1");  // file two's view: its numbering
  EXPECT_EQ(wide[1].text[24].substr(0, 75), wide[0].text[24].substr(0, 75));
  // A key that moves nothing writes nothing, the position included.
  const int writesBefore = Run({Key::CtrlPgUp}, 25, 120)[1].writes;
  EXPECT_EQ(Run({Key::CtrlPgUp, Key::Left}, 25, 120)[2].writes, writesBefore);
  const auto& narrow = Run({Key::CtrlPgUp, Key::Down, Key::Down, Key::Down}, 25, 80);
  for (const Snapshot& screen : narrow) EXPECT_EQ(Row(screen, 24), kStatus);
}

// The note of a search that went round stands in the position's place too;
// the next key brings both back.
TEST_F(SearchTest, ThePositionComesBackAfterTheNote) {
  BuildApples();
  const auto& screens =
      Run(std::vector<KeyCode>{Key::CtrlPgDn, '/'} + Typed("two") + std::vector<KeyCode>{Key::Up},
          25, 120);
  EXPECT_EQ(RenderRow(screens[6].text[24]), "Search went on from the first line");
  EXPECT_EQ(screens[7].text[24].substr(75), std::string(45 - 4, ' ') + "2/40");
}

// Esc typed during a long search ends it where it got to, which the status
// line showed; a key other than Esc typed meanwhile waits for its turn.
TEST_F(SearchTest, ALongSearchShowsProgressAndEscEndsIt) {
  BuildApples();
  searchProgressEntries = 4;
  typedAhead_ = {Key::Esc};
  const Snapshot ended = After(std::vector<KeyCode>{'/'} + Typed("thirty"));
  EXPECT_EQ(CursorLine(ended), "d16");
  EXPECT_EQ(Row(ended, 24), kStatus);
  ASSERT_EQ(Polls(), 1);
  EXPECT_EQ(Row(PolledScreens()[0], 24), "Searching... 9%  Esc ends");  // 4 of 41 lines
  typedAhead_ = {Key::Down};
  const auto& kept = Run(std::vector<KeyCode>{'/'} + Typed("thirty"));
  ASSERT_EQ(kept.size(), 9u);             // the Down came from the keys held, not the keyboard
  EXPECT_EQ(CursorLine(kept[8]), "c31");  // found, then one line down
  EXPECT_EQ(Row(kept[8], 24), kStatus);
}

// Only printable characters reach the pattern, at most what the status
// line holds; a pattern that matches every line, even with no character,
// moves one line and ends.
TEST_F(SearchTest, BadInputGivesAMessageOrASearchThatEnds) {
  BuildApples();
  const Snapshot controls = Run({'/', 0x01, 0x1B, 'a', 0x7F, 'p', Key::Esc})[6];
  EXPECT_EQ(Row(controls, 24), "/ap");
  const Snapshot& longPattern = BoxShown(std::vector<KeyCode>{'/'} + Typed(std::string(4000, 'x')));
  EXPECT_NE(Row(longPattern, 12).find("Pattern not found"), std::string::npos);
  const Snapshot empty = After(std::vector<KeyCode>{'/'} + Typed("z*"));
  EXPECT_EQ(CursorLine(empty), "i16");
  EXPECT_EQ(Row(empty, 24), kStatus);
  const Snapshot& none = BoxShown({'n'});
  EXPECT_NE(Row(none, 12).find("No pattern to search for"), std::string::npos);
}

// With /K letters match in either case.
TEST_F(SearchTest, IgnoringCaseFoldsThePattern) {
  BuildApples();
  EXPECT_NE(Row(BoxShown(std::vector<KeyCode>{'/'} + Typed("APPLE")), 12).find("Pattern not found"),
            std::string::npos);
  settings.ignoreCase = 1;
  EXPECT_EQ(CursorLine(After(std::vector<KeyCode>{'/'} + Typed("APPLE"))), "apple twenty");
}

}  // namespace
