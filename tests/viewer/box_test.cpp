// The boxes over the views and their one wait for a key: a box open while
// the terminal changes its size stands exactly as the same box opened at the
// new size, with what it held, and closing it then leaves exactly the view
// as it stands at that size, whatever rows the box took before.
#include "viewer/box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

using Keys = std::vector<KeyCode>;

Keys Then(Keys keys, const Keys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// `before` brings the view to its state, `open` opens the box and gives it
// what it holds without changing the view, `close` closes it.
struct BoxCase {
  const char* what;
  Keys before;
  Keys open;
  KeyCode close;
};

const BoxCase kBoxCases[] = {
    {"message box", {Key::CtrlPgDn}, {Key::AltN}, 'x'},
    {"help, first page", {}, {Key::F1}, Key::Esc},
    {"help, second page", {}, {Key::F1, Key::PgDn}, 'x'},
    {"name box with a name typed", {}, {Key::F2, 'a', 'b', 'c', Key::Left}, Key::Esc},
    // The root directory exists, so that the name asks before replacing.
    {"confirmation", {}, {Key::F2, '/', Key::Enter}, Key::Esc},
    // The split view opens from the composite view's top line, above the change.
    {"split view's message box", {Key::F9}, {Key::AltP}, 'x'},
    {"stacked split view's message box", {Key::F9, Key::F10}, {Key::AltP}, 'x'},
    {"split view's help", {Key::F9}, {Key::F1}, 'x'},
    {"stacked split view's help", {Key::F9, Key::F10}, {Key::F1}, 'x'},
};

// Grown on both sides, and one row shorter than the view was opened at, so
// that every box moves.
const TerminalSize kNewSizes[] = {{120, 40}, {80, 24}};

class BoxTest : public LettersViewTest {};

void ExpectSameScreen(const Snapshot& actual, const Snapshot& expected,
                      const std::string& context) {
  ASSERT_EQ(actual.text.size(), expected.text.size()) << context;
  for (size_t row = 0; row < expected.text.size(); ++row) {
    EXPECT_EQ(actual.text[row], expected.text[row]) << context << ", row " << row;
    EXPECT_EQ(actual.attributes[row], expected.attributes[row]) << context << ", row " << row;
  }
  EXPECT_EQ(actual.cursorVisible, expected.cursorVisible) << context;
  if (!expected.cursorVisible) return;  // a hidden cursor's place shows nowhere
  EXPECT_EQ(actual.cursorRow, expected.cursorRow) << context;
  EXPECT_EQ(actual.cursorCol, expected.cursorCol) << context;
}

TEST_F(BoxTest, AResizeMovesTheOpenBoxAndItClosesOverTheViewAtItsNewSize) {
  Build(std::string(30, 'C') + "DI" + std::string(60, 'C'));
  for (const TerminalSize size : kNewSizes) {
    resizes_ = {size};
    for (const BoxCase& c : kBoxCases) {
      const std::string context = std::string(c.what) + " at " + std::to_string(size.columns) +
                                  "x" + std::to_string(size.rows);
      // Each run closes its box, so that the Esc after the keys ends the viewer.
      const Keys resizedOpen = Then(Then(c.before, c.open), {Key::Resize, c.close});
      const Snapshot moved = Run(resizedOpen).end()[-2];  // waiting for the close
      const Keys openedAfter = Then(Then(c.before, {Key::Resize}), Then(c.open, {c.close}));
      const Snapshot openedThere = Run(openedAfter).end()[-2];
      ExpectSameScreen(moved, openedThere, context + ", open");
      const Snapshot closed = After(resizedOpen);
      const Snapshot view = After(Then(c.before, {Key::Resize}));
      ExpectSameScreen(closed, view, context + ", closed");
      EXPECT_NE(moved.text, view.text) << context << ": no box opened";
    }
  }
}

}  // namespace
