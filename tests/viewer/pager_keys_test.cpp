// The keys a pager's user types first: each does what the key it stands
// for does, in the composite view and in the split view, and q leaves as F3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

class PagerKeysTest : public LettersViewTest {};

// 3 pages of lines with a change in the middle, so that every key moves.
const std::string kList = std::string(30, 'C') + "DI" + std::string(40, 'C');

struct Twin {
  KeyCode key;
  KeyCode standsFor;
};

// After a few keys that put the cursor and the top line in the middle, the
// key and its twin leave the same screen, cursor included.
TEST_F(PagerKeysTest, EachKeyDoesWhatItsTwinDoes) {
  Build(kList);
  const Twin twins[] = {{'j', Key::Down}, {'k', Key::Up},       {' ', Key::PgDn},
                        {'b', Key::PgUp}, {'g', Key::CtrlPgUp}, {'G', Key::CtrlPgDn}};
  const std::vector<KeyCode> start = {Key::PgDn, Key::Down, Key::Down};
  for (const Twin& twin : twins) {
    std::vector<KeyCode> keys = start;
    keys.push_back(twin.standsFor);
    keys.push_back(twin.standsFor);
    const Snapshot expected = After(keys);
    keys.resize(start.size());
    keys.push_back(twin.key);
    keys.push_back(twin.key);
    const Snapshot actual = After(keys);
    EXPECT_EQ(actual.text, expected.text) << static_cast<char>(twin.key);
    EXPECT_EQ(actual.cursorRow, expected.cursorRow) << static_cast<char>(twin.key);
    const Snapshot before = After(start);
    EXPECT_TRUE(actual.text != before.text || actual.cursorRow != before.cursorRow)
        << static_cast<char>(twin.key) << " moved nothing";
  }
}

TEST_F(PagerKeysTest, SplitViewMovesWithJAndK) {
  Build(kList);
  for (const Twin& twin : {Twin{'j', Key::Down}, Twin{'k', Key::Up}}) {
    const std::vector<KeyCode> start = {Key::F9, Key::Down, Key::Down, Key::Down};
    std::vector<KeyCode> keys = start;
    keys.push_back(twin.standsFor);
    const Snapshot expected = After(keys);
    keys.back() = twin.key;
    const Snapshot actual = After(keys);
    EXPECT_EQ(actual.text, expected.text) << static_cast<char>(twin.key);
    EXPECT_NE(actual.text, After(start).text) << static_cast<char>(twin.key);
  }
}

// The viewer reads no key after q: the Esc that ends every scripted run is
// left unread, from the composite view and from the split view, in which q
// does not go back to the composite view first.
TEST_F(PagerKeysTest, QLeavesTheViewerAsF3Does) {
  Build(kList);
  EXPECT_EQ(Run({'q'}).size(), 1u);
  EXPECT_EQ(Run({Key::F6, 'q'}).size(), 2u);
  EXPECT_EQ(Run({Key::F9, 'q'}).size(), 2u);
}

// With a line removed and not written, q asks first as F3 does, in either
// view; another key stays, and q (as F3) again leaves.
TEST_F(PagerKeysTest, QAsksTheLeaveQuestionAsF3Does) {
  Build(kList);
  for (const std::vector<KeyCode>& keys :
       {std::vector<KeyCode>{Key::Del, 'q', 'x', 'q', 'q'},
        std::vector<KeyCode>{Key::Del, Key::F9, 'q', 'x', 'q', Key::F3}}) {
    const auto& screens = Run(keys);
    ASSERT_EQ(screens.size(), keys.size()) << "the last key left the viewer";
    const size_t asked = keys.size() - 3;
    const std::string box = RenderScreen(screens[asked].text);
    EXPECT_NE(box.find("Composite file not written"), std::string::npos) << box;
    EXPECT_EQ(RenderScreen(screens[asked + 1].text).find("Composite file not written"),
              std::string::npos);
  }
}

}  // namespace
