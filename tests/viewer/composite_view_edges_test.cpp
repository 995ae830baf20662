// The composite view at its edges: a change that begins the composite, file
// two's own lines after a removed insertion, and a screen that shrinks below
// the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string CursorLine(const Snapshot& screen) {
  return RenderRow(screen.text[static_cast<size_t>(screen.cursorRow)]);
}

using CompositeViewEdgesTest = LettersViewTest;

// Alt-P walks back to the first line of a run even when that run is the
// composite's first entries.
TEST_F(CompositeViewEdgesTest, AltPOntoTheFirstChangeLandsOnItsFirstLine) {
  Build("DDCCCDC");
  const auto& screens = Run({Key::AltN, Key::AltP});
  EXPECT_EQ(CursorLine(screens[1]), "d6");
  EXPECT_EQ(screens[2].cursorRow, 1);
  EXPECT_EQ(CursorLine(screens[2]), "d1");
}

// With /I file two's view shows file two's own lines, found by their numbers
// in file two; a removed insertion is still one of file two's lines.
TEST_F(CompositeViewEdgesTest, FileTwoViewAfterARemovedInsertionShowsFileTwosOwnLines) {
  Build("CIC", {"alpha", "inserted", "gamma"});
  SetFileTwo({"  alpha", "inserted", "  gamma"});
  settings.ignoreLeading = 1;
  const auto& screens = Run({Key::ShiftDel, Key::F4, Key::F6, Key::F6, Key::F5});
  EXPECT_EQ(EntryAt(1).kind, Kind::RemovedInsertion);
  EXPECT_EQ(RenderRows(screens[4].text, 1, 3), "1:        alpha\n3:        gamma\n\n");
  EXPECT_EQ(RenderRows(screens[5].text, 1, 3),
            "1:        alpha\n2:    √ inserted\n3:        gamma\n");
}

// A screen that shrinks past the cursor's row scrolls just enough to keep
// the cursor's line, which then stands on the last text row.
TEST_F(CompositeViewEdgesTest, AShrinkingScreenKeepsTheCursorsLine) {
  Build(Repeat("C", 60) + "D" + Repeat("C", 60));
  resizes_ = {{80, 25}};
  const std::vector<KeyCode> downs(15, Key::Down);
  std::vector<KeyCode> keys = downs;
  keys.push_back(Key::Resize);
  const auto& screens = Run(keys, 50);
  const Snapshot& before = screens[15];
  const Snapshot& after = screens[16];
  ASSERT_GT(before.cursorRow, 23);
  ASSERT_EQ(after.text.size(), 25u);
  EXPECT_EQ(after.cursorRow, 23);
  EXPECT_EQ(CursorLine(after), CursorLine(before));
}

}  // namespace
