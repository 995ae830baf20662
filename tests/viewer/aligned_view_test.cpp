// The split view's aligned form on the fake terminal: its rows beside each
// other, fillers where a line has no partner, numbers, removed lines, and
// the keys that move through it and leave it.
#include <gtest/gtest.h>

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

}  // namespace
