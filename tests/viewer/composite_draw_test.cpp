// The view's scroll of one row: the screen layer moves the cells, and the
// view moves rowMap with them, so that the map still says what each text row
// shows.
#include "viewer/composite_draw.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/fake_terminal.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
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

// A file that is not valid UTF-8 is read as Windows-1252, each file by its
// own lines: file one's are the common lines and deletions, file two's the
// common lines and insertions, or its own table where common lines may
// differ.
class FileFormsTest : public ViewerTest {};

TEST_F(FileFormsTest, EachFileByItsOwnLines) {
  const TextForm U = TextForm::Utf8, L = TextForm::Legacy;
  const struct {
    const char* name;
    std::string kinds;
    std::vector<std::string> texts;
    std::vector<std::string> fileTwo;  // its own table, when given
    TextForm one, two;
  } cases[] = {
      {"all UTF-8", "CDIC", {"a", "caf\xC3\xA9", "na\xC3\xAFve", "b"}, {}, U, U},
      {"a Latin-1 deletion", "CDIC", {"a", "caf\xE9", "caf\xC3\xA9", "b"}, {}, L, U},
      {"a Latin-1 insertion", "CDIC", {"a", "caf\xC3\xA9", "caf\xE9", "b"}, {}, U, L},
      {"a removed insertion", "CdiC", {"a", "x", "caf\xE9", "b"}, {}, U, L},
      {"a Latin-1 common line", "CDIC", {"caf\xE9", "x", "y", "b"}, {}, L, L},
      {"file two's own table decides for it",
       "CDIC",
       {"a", "caf\xE9", "x", "b"},
       {"a", "x", "b"},
       L,
       U},
      {"file two's own form of a common line", "CC", {"caf\xC3\xA9", "b"}, {"CAF\xE9", "b"}, U, L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseComposite(LettersComposite(c.kinds, c.texts));
    viewState = ViewState{};
    runTables.lineTableTwo = nullptr;
    if (!c.fileTwo.empty()) SetFileTwo(c.fileTwo);
    FindFileForms();
    EXPECT_EQ(viewState.fileOneForm, c.one);
    EXPECT_EQ(viewState.fileTwoForm, c.two);
  }
}

// On a UTF-8 terminal a Latin-1 deletion reads as its letters, as the UTF-8
// insertion beside it does.
TEST_F(FileFormsTest, TheViewDrawsEachFileInItsForm) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  utf8Terminal_ = true;
  UseComposite(LettersComposite("CDI", {"same", "caf\xE9 \x93q\x94", "caf\xC3\xA9 \xE2\x80\x9Cq"}));
  const Snapshot& screen = RunKeys({}, {80, 25}, {}).back();
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(RenderRow(screen.text[2]), "café ?q?");  // the quotes are no glyphs of the display's
  EXPECT_EQ(RenderRow(screen.text[3]), "café ?q");
}

TEST_F(FileFormsTest, AnEntryIsDrawnInTheFormOfTheFileItsViewShows) {
  UseComposite(LettersComposite("CDI"));
  viewState = ViewState{};
  viewState.fileTwoForm = TextForm::Legacy;
  const TextForm U = TextForm::Utf8, L = TextForm::Legacy;
  EXPECT_EQ(FormOfEntry(0), U);
  EXPECT_EQ(FormOfEntry(1), U);
  EXPECT_EQ(FormOfEntry(2), L);
  viewState.viewMode = ViewMode::FileTwoView;
  EXPECT_EQ(FormOfEntry(0), L);
  viewState.viewMode = ViewMode::FileOneView;
  EXPECT_EQ(FormOfEntry(0), U);
  runTables.compositeList[2].kind = Kind::RemovedInsertion;
  viewState.viewMode = ViewMode::CompositeView;
  EXPECT_EQ(FormOfEntry(2), L);
  viewState = ViewState{};
}

}  // namespace
