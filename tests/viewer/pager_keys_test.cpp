// The keys a pager's user types first: each does what the key it stands
// for does, in the composite view and in the split view, and q leaves as F3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // A copy: the next run frees the screens that After refers to.
    const std::vector<std::string> moved = After(keys).text;
    EXPECT_EQ(moved, expected.text) << static_cast<char>(twin.key);
    EXPECT_NE(moved, After(start).text) << static_cast<char>(twin.key);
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

}  // namespace
