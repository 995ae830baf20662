// The view's scroll of one row: the screen layer moves the cells, and the
// view moves rowMap with them, so that the map still says what each text row
// shows.
#include "viewer/composite_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/fake_terminal.h"
#include "viewer/screen/screen.h"

namespace {

struct WindowCase {
  Pane window;
  int16_t rows;  // screenRows while the window is handled
  int16_t lowerPaneTop;
};

// On 25 lines: the whole screen, the split view's stacked windows (13 rows
// each, the lower one from row 13) and its side-by-side ones.
constexpr WindowCase kWindows[] = {
    {Pane::WholeScreen, 25, 0}, {Pane::UpperPane, 13, 13}, {Pane::LowerPane, 13, 13},
    {Pane::LeftPane, 25, 13},   {Pane::RightPane, 25, 13},
};

class ScrollTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    UseTerminal(&terminal_);
    OpenScreen();
    viewState = ViewState{};
    viewState.mapEntries = static_cast<int16_t>(map_.size());
    viewState.rowMap = map_.data();
  }
  void TearDown() override {
    pane = Pane::WholeScreen;
    screenRows = 25;
    viewState = ViewState{};
    CloseScreen();
    UseTerminal(nullptr);
  }

  FakeTerminal terminal_;
  std::vector<int32_t> map_ = std::vector<int32_t>(23);
};

// Screen row r holds 'A' + r, and each text row's map entry names the screen
// row it stands on; after a scroll every row that moved still shows the
// letter of its entry, and the uncovered row keeps its old entry until it is
// drawn.
TEST_F(ScrollTextTest, RowMapMovesWithTheRowsOfEachWindow) {
  for (const WindowCase& c : kWindows) {
    for (ScrollDirection direction : {ScrollDirection::Up, ScrollDirection::Down}) {
      const bool up = direction == ScrollDirection::Up;
      const std::string context =
          "pane " + std::to_string(static_cast<int>(c.window)) + (up ? " up" : " down");
      pane = c.window;
      screenRows = c.rows;
      lowerPaneTop = c.lowerPaneTop;
      const int top = c.window == Pane::LowerPane ? c.lowerPaneTop : 1;
      for (int row = 0; row < 25; ++row)
        FillChars(row, 0, static_cast<uint8_t>('A' + row), kMinimumColumns);
      for (int entry = 0; entry < 23; ++entry) map_[entry] = top + entry;

      ScrollText(direction);
      const int moved = c.rows - 3;
      const int column = WindowColumns(c.window).first;
      const int firstMoved = up ? 0 : 1;
      for (int entry = firstMoved; entry < firstMoved + moved; ++entry) {
        const int screenRow = top + entry;
        EXPECT_EQ(cellBuffer[screenRow * screenColumns + column].ch,
                  static_cast<char32_t>('A' + map_[entry]))
            << context << " entry " << entry;
        EXPECT_EQ(map_[entry], top + entry + (up ? 1 : -1)) << context << " entry " << entry;
      }
      const int uncovered = up ? moved : 0;
      EXPECT_EQ(map_[uncovered], top + uncovered) << context;
      for (int entry = moved + 1; entry < 23; ++entry)
        EXPECT_EQ(map_[entry], top + entry) << context << " entry " << entry;
    }
  }
}

}  // namespace
