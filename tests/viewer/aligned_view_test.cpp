// The split view's aligned form on the fake terminal: its rows beside each
// other, fillers where a line has no partner, numbers, removed lines, and
// the keys that move through it and leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

constexpr char kDeleted = 0x1C, kInserted = 0x1A;
const std::string kFiller(39, '\xB0');  // ░ across a window at 80 columns

// The left and the right window of a text row as they read.
std::string Left(const Snapshot& screen, int row) {
  return RenderRow(screen.text[static_cast<size_t>(row)].substr(0, 39));
}
std::string Right(const Snapshot& screen, int row) {
  return RenderRow(screen.text[static_cast<size_t>(row)].substr(41));
}
std::string RawRight(const Snapshot& screen, int row) {
  return screen.text[static_cast<size_t>(row)].substr(41);
}

// A change of three deleted lines, the last paired with the first of two
// inserted lines, between two common lines.
const std::vector<std::string> kTexts = {"common top",    "alpha beta gamma",   "nothing here",
                                         "delta epsilon", "delta epsilon zeta", "brand new line",
                                         "common end"};

class AlignedViewTest : public LettersViewTest {};

TEST_F(AlignedViewTest, RowsStandSideBySideWithFillersInTheLinesColours) {
  Build("CDDDIIC", kTexts);
  const auto& screens = Run({Key::F9, 'a', Key::F4});
  const Snapshot& shown = screens[2];
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"common top", "common top"}, {"alpha beta gamma", "░"},
      {"nothing here", "░"},        {"delta epsilon", "delta epsilon zeta"},
      {"░", "brand new line"},      {"common end", "common end"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const std::string left = rows[i].first == "░" ? RenderRow(kFiller) : rows[i].first;
    const std::string right = rows[i].second == "░" ? RenderRow(kFiller) : rows[i].second;
    EXPECT_EQ(Left(shown, row), left) << row;
    EXPECT_EQ(Right(shown, row), right) << row;
  }
  EXPECT_EQ(shown.attributes[2].substr(41), std::string(39, kDeleted));
  EXPECT_EQ(shown.attributes[5].substr(0, 39), std::string(39, kInserted));
  EXPECT_EQ(Left(shown, 7), "");
  // F4: each side's own numbers, none on a filler.
  const Snapshot& numbered = screens[3];
  EXPECT_EQ(Left(numbered, 4), "4:      delta epsilon");
  EXPECT_EQ(Right(numbered, 4), "2:      delta epsilon zeta");
  EXPECT_EQ(RawRight(numbered, 2), kFiller);
  EXPECT_EQ(Right(numbered, 5), "3:      brand new line");
  EXPECT_EQ(Left(numbered, 6), "5:      common end");
  EXPECT_EQ(Right(numbered, 6), "4:      common end");
}

// A removed line is left out while F5 hides removed lines, and its row
// comes back once they are shown.
TEST_F(AlignedViewTest, RemovedLinesFollowF5) {
  Build("CDDDIIC", kTexts);
  const auto& screens = Run({Key::ShiftDel, Key::F9, 'a', Key::F9, Key::F5, Key::F9});
  EXPECT_EQ(Left(screens[3], 2), "nothing here");
  EXPECT_EQ(Left(screens[6], 2), "alpha beta gamma");
  EXPECT_EQ(Right(screens[6], 2), RenderRow(kFiller));
}

// Both sides move together: by a row, by a page, to the last page and
// back; Alt-N and Alt-P put a change at the top or say there is none; F9
// goes back to the composite view at the top row's line.
TEST_F(AlignedViewTest, BothSidesScrollTogether) {
  std::vector<std::string> texts(30);
  texts.insert(texts.end(), kTexts.begin() + 1, kTexts.end() - 1);
  Build(std::string(30, 'C') + "DDDII" + std::string(60, 'C'), texts);
  const auto& screens =
      Run({Key::F9, 'a', Key::AltN, Key::Down, Key::PgDn, Key::PgDn, Key::Down, Key::PgUp,
           Key::AltP, Key::AltP, Key::Down, Key::AltN, Key::Down, Key::F9});
  EXPECT_EQ(Left(screens[2], 1), "c20");
  EXPECT_EQ(Right(screens[2], 1), "c20");
  EXPECT_EQ(Left(screens[3], 1), "alpha beta gamma");
  EXPECT_EQ(Right(screens[3], 1), RenderRow(kFiller));
  EXPECT_EQ(Left(screens[4], 1), "nothing here");
  EXPECT_EQ(Left(screens[5], 1), "c53");
  EXPECT_EQ(Left(screens[6], 1), "c71");  // the last page
  EXPECT_EQ(Left(screens[6], 23), "c93");
  EXPECT_EQ(screens[7].text, screens[6].text);
  EXPECT_EQ(Left(screens[8], 1), "c49");
  EXPECT_EQ(Left(screens[9], 1), "alpha beta gamma");
  const std::string noMore = "No more deletions or insertions";
  EXPECT_NE(RenderScreen(screens[10].text).find(noMore), std::string::npos);
  EXPECT_EQ(screens[11].text, screens[9].text);  // the key closed the box
  EXPECT_NE(RenderScreen(screens[12].text).find(noMore), std::string::npos);
  EXPECT_EQ(RenderRow(screens[14].text[1]), "alpha beta gamma");
}

// The windows as they were page too: both by a page of rows, and back.
TEST_F(AlignedViewTest, PgDnAndPgUpMoveTheWindowsByAPage) {
  Build(std::string(60, 'C'));
  const auto& screens = Run({Key::F9, Key::PgDn, Key::PgUp});
  EXPECT_EQ(Left(screens[2], 1), "c23");
  EXPECT_EQ(Right(screens[2], 1), "c23");
  EXPECT_EQ(screens[3].text, screens[1].text);
}

// End fits the widest line of either side in its window, numbers or not.
TEST_F(AlignedViewTest, EndFitsTheWidestLineOfBothSides) {
  const std::string wide = "w" + std::string(98, '-') + "W";  // 100 columns
  Build("CDIC", {"top", wide, "short", "end"});
  const auto& screens = Run({Key::F9, 'a', Key::End, Key::F4, Key::End});
  EXPECT_EQ(Left(screens[3], 2), std::string(38, '-') + "W");
  EXPECT_EQ(Left(screens[5], 2), "2:      " + std::string(30, '-') + "W");
}

// The form is one key away and comes back as it was left: a, F9 and F9
// again, F10 to the stacked windows; a resize draws it at the new size,
// and a wider status line names the other form.
TEST_F(AlignedViewTest, TheFormIsKeptAndDrawnAgainAtANewSize) {
  Build("CDDDIIC", kTexts);
  resizes_ = {{100, 30}};
  const auto& screens = Run({Key::F9, 'a', 'a', 'a', Key::F9, Key::F9, Key::Resize, Key::F10});
  EXPECT_EQ(RenderRow(screens[1].text[24]), "F1=Help F3=Exit F4=Number F9=Merge F10=Horizontal");
  EXPECT_EQ(screens[2].text[24], screens[1].text[24]);
  EXPECT_EQ(screens[3].text, screens[1].text);
  EXPECT_EQ(screens[6].text, screens[4].text);
  const Snapshot& wide = screens[7];
  ASSERT_EQ(wide.text.size(), 30u);
  EXPECT_EQ(RenderRow(wide.text[29].substr(51)), "a=Windows");
  EXPECT_EQ(RenderRow(wide.text[3].substr(0, 49)), "nothing here");
  EXPECT_EQ(wide.text[3].substr(51), std::string(49, '\xB0'));
  EXPECT_EQ(RenderRow(screens[8].text[29].substr(51)), "");
}

// `text` typed key by key, then Enter.
std::vector<KeyCode> Typed(const std::string& text) {
  std::vector<KeyCode> keys(text.begin(), text.end());
  keys.push_back(Key::Enter);
  return keys;
}

std::vector<KeyCode> operator+(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

std::string Status(const Snapshot& screen) { return RenderRow(screen.text[24]); }

bool Says(const Snapshot& screen, const std::string& text) {
  return RenderScreen(screen.text).find(text) != std::string::npos;
}

// 30 common lines, a change (kTexts' by default), 60 common lines: with
// kTexts' change 94 rows, the last page from c71 on. "zeta" stands on the
// right of the paired row and on the last page, on rows 21 and 23 there.
class AlignedSearchTest : public AlignedViewTest {
 protected:
  void BuildLong(const std::string& change = "DDDII",
                 const std::vector<std::string>& changeTexts = {kTexts.begin() + 1,
                                                                kTexts.end() - 1}) {
    std::vector<std::string> texts(90 + change.size());
    std::copy(changeTexts.begin(), changeTexts.end(), texts.begin() + 30);
    texts[texts.size() - 3] = "zeta late";
    texts.back() = "zeta last";
    Build(std::string(30, 'C') + change + std::string(60, 'C'), texts);
  }
};

constexpr char kCommon = 0x1B, kCommonReversed = 0x31;

// A match in either side puts its row at the top, as far as the last page
// allows, its matches reversed on both sides; n goes on from the match on
// the last page, then round from the first line with a note; ? goes back,
// and round from the last line.
TEST_F(AlignedSearchTest, AMatchPutsItsRowAtTheTopAndGoesRoundTheEnds) {
  BuildLong();
  std::vector<KeyCode> keys = std::vector<KeyCode>{Key::F9, 'a', '/'} + Typed("zeta");
  const size_t pair = keys.size();
  keys = keys + std::vector<KeyCode>{'n', 'n', 'n', '?'} + Typed("alpha");
  const size_t back = keys.size();
  keys = keys + std::vector<KeyCode>{'?'} + Typed("brand");
  const auto& screens = Run(keys);
  ASSERT_EQ(screens.size(), keys.size() + 1);
  EXPECT_EQ(Left(screens[pair], 1), "delta epsilon");
  EXPECT_EQ(Right(screens[pair], 1), "delta epsilon zeta");
  const Snapshot& late = screens[pair + 1];
  EXPECT_EQ(Left(late, 1), "c71");
  EXPECT_EQ(Left(late, 21), "zeta late");
  for (const size_t side : {size_t{0}, size_t{41}}) {
    EXPECT_EQ(late.attributes[21].substr(side, 5), std::string(4, kCommonReversed) + kCommon);
    EXPECT_EQ(late.attributes[23].substr(side, 5), std::string(4, kCommonReversed) + kCommon);
  }
  EXPECT_EQ(screens[pair + 2].text, late.text);  // "zeta last", on the same page
  const Snapshot& round = screens[pair + 3];
  EXPECT_EQ(Right(round, 1), "delta epsilon zeta");
  EXPECT_EQ(Status(round), "Search went on from the first line");
  EXPECT_EQ(Left(screens[back], 1), "alpha beta gamma");
  EXPECT_EQ(Right(screens[back], 1), RenderRow(kFiller));
  EXPECT_EQ(Status(screens[back]).find("F1=Help"), 0u);
  EXPECT_EQ(Left(screens.back(), 1), RenderRow(kFiller));
  EXPECT_EQ(Right(screens.back(), 1), "brand new line");
  EXPECT_EQ(Status(screens.back()), "Search went on from the last line");
}

// A row's left side is searched before its right, and the next search
// goes on after the row; after the form is left and shown again it goes on
// from the top row, not from the last match.
TEST_F(AlignedSearchTest, RowsAreSearchedInTheirOrder) {
  // The first deleted line is paired, the second is not.
  BuildLong("DDII", {"delta epsilon", "nothing here", "delta epsilon zeta", "brand new line"});
  const std::vector<KeyCode> keys =
      std::vector<KeyCode>{Key::F9, 'a', '/'} + Typed("e") + std::vector<KeyCode>{'n'};
  const Snapshot& next = After(keys);
  EXPECT_EQ(Left(next, 1), "nothing here");
  EXPECT_EQ(Right(next, 1), RenderRow(kFiller));
  const std::vector<KeyCode> last = std::vector<KeyCode>{Key::F9, 'a', '/'} + Typed("zeta l") +
                                    std::vector<KeyCode>{'n', Key::F9, Key::F9, 'n'};
  const auto& screens = Run(last);
  const Snapshot& lastPage = screens[screens.size() - 4];
  EXPECT_EQ(Left(lastPage, 1), "c70");
  EXPECT_EQ(screens.back().text, lastPage.text);  // "zeta late" again, no note
}

// A first line that is an insertion has its place in the search.
TEST_F(AlignedViewTest, AFirstInsertedLineIsFound) {
  Build("I" + std::string(40, 'C'), {"zeta first"});
  const Snapshot& screen =
      After(std::vector<KeyCode>{Key::F9, 'a', Key::PgDn, '?'} + Typed("zeta"));
  EXPECT_EQ(Right(screen, 1), "zeta first");
  EXPECT_EQ(Left(screen, 1), RenderRow(kFiller));
  EXPECT_EQ(Status(screen).find("F1=Help"), 0u);  // found before the first line, not round the end
}

// Removed lines are searched only while F5 shows them; where nothing
// matches, the message says so and nothing moves.
TEST_F(AlignedSearchTest, RemovedLinesAreSearchedOnlyWhileShown) {
  BuildLong("dDDII");
  const std::vector<KeyCode> search = std::vector<KeyCode>{'/'} + Typed("alpha");
  const size_t found = 2 + search.size();
  const auto& hidden = Run(std::vector<KeyCode>{Key::F9, 'a'} + search + std::vector<KeyCode>{'x'});
  EXPECT_TRUE(Says(hidden[found], "Pattern not found"));
  EXPECT_EQ(hidden.back().text, hidden[2].text);
  const auto& shown = After(std::vector<KeyCode>{Key::F5, Key::F9, 'a'} + search);
  EXPECT_EQ(Left(shown, 1), "alpha beta gamma");
}

// : puts the row of file one's line at the top: a deleted line beside its
// partner, a hidden removed line's next shown row, past the end the last
// page.
TEST_F(AlignedSearchTest, GoToALineTakesFileOnesNumbering) {
  const std::vector<KeyCode> open = {Key::F9, 'a', Key::PgDn, ':'};
  const struct {
    const char* change;
    const char* number;
    const char* left;
  } cases[] = {
      {"DDDII", "1", "c1"},    {"DDDII", "33", "delta epsilon"},
      {"DDDII", "35", "c35"},  {"dDDII", "31", "nothing here"},
      {"DDDII", "999", "c71"},
  };
  for (const auto& c : cases) {
    BuildLong(c.change);
    const Snapshot& screen = After(open + Typed(c.number));
    EXPECT_EQ(Left(screen, 1), c.left) << c.number;
  }
}

// The leave question opens over the form, follows a resize, and staying
// keeps the form.
TEST_F(AlignedViewTest, TheLeaveQuestionAsksOverTheForm) {
  Build("CDDDIIC", kTexts);
  resizes_ = {{100, 30}};
  const auto& screens = Run({Key::Del, Key::F9, 'a', Key::F3, Key::Resize, 'x', Key::F3});
  EXPECT_TRUE(Says(screens[4], "Composite file not written"));
  EXPECT_TRUE(Says(screens[5], "Composite file not written"));
  EXPECT_TRUE(Says(screens[7], "Composite file not written"));
  const std::vector<std::string> stayed = screens[6].text;
  ASSERT_EQ(stayed.size(), 30u);
  Build("CDDDIIC", kTexts);  // Del changed the composite
  EXPECT_EQ(stayed, After({Key::Del, Key::F9, 'a', Key::Resize}).text);
  Build("CDDDIIC", kTexts);
  EXPECT_NE(stayed, After({Key::Del, Key::F9, Key::Resize}).text);  // not the windows
}

}  // namespace
