// The screen layer on the fake terminal: the start-up checks and choices,
// the flush of dirty rows, scrolling in each window, boxes, the cursor and
// the end of the screen.
#include "viewer/screen/screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "base/fatal.h"
#include "base/settings.h"
#include "support/fake_terminal.h"

namespace {

// A fake that says on standard error when it is given back, so that a death
// test sees whether the terminal was restored before the message.
class ClosingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  void Close() override {
    std::fputs("[closed]\n", stderr);
    FakeTerminal::Close();
  }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { settings = Settings{}; }
  void TearDown() override {
    Close();
    UseTerminal(nullptr);
  }

  void Open(int rows = 25, int columns = 80, bool colour = true) {
    fake_ = std::make_unique<FakeTerminal>(rows, columns, colour);
    UseTerminal(fake_.get());
    OpenScreen();
    open_ = true;
  }
  // CloseScreen, and what it printed on standard error.
  std::string Close() {
    if (!open_) return "";
    open_ = false;
    ::testing::internal::CaptureStderr();
    CloseScreen();
    return ::testing::internal::GetCapturedStderr();
  }

  // Row r of the cell buffer: its characters and its attributes.
  static std::string BufferText(int row) {
    return CellText(cellBuffer + row * screenColumns, screenColumns);
  }
  static std::string BufferAttributes(int row) {
    return CellAttributes(cellBuffer + row * screenColumns, screenColumns);
  }

  std::unique_ptr<FakeTerminal> fake_;
  bool open_ = false;
};

using ScreenDeathTest = ScreenTest;

struct DisplayCase {
  bool textMode;
  int columns;
  int rows;
  int16_t screenLines;
  const char* output;  // standard error, exactly
};

// The checks come in order (text display, width, lines); once the terminal
// was taken over it is given back before the message.
constexpr DisplayCase kRefusedDisplays[] = {
    {false, 80, 25, 0, "Text display mode required\n"},
    {false, 79, 24, 0, "Text display mode required\n"},
    {true, 79, 25, 0, "\\[closed\\]\nEighty or more display columns required\n"},
    {true, 79, 23, 0, "\\[closed\\]\nEighty or more display columns required\n"},
    {true, 80, 23, 0, "\\[closed\\]\nTwenty-four or more display lines required\n"},
    {true, 120, 23, 25, "\\[closed\\]\nTwenty-four or more display lines required\n"},
};

TEST_F(ScreenDeathTest, OpenScreenRefusesDisplaysItCannotUse) {
  for (const DisplayCase& c : kRefusedDisplays) {
    settings.screenLines = c.screenLines;
    ClosingTerminal terminal(c.rows, c.columns);
    terminal.info.textMode = c.textMode;
    UseTerminal(&terminal);
    EXPECT_EXIT(OpenScreen(), ::testing::ExitedWithCode(2), std::string("^") + c.output + "$")
        << c.columns << "x" << c.rows << (c.textMode ? "" : " no text display");
  }
}

TEST_F(ScreenDeathTest, AFatalErrorInTheViewerRestoresTheTerminalFirst) {
  ClosingTerminal terminal;
  UseTerminal(&terminal);
  EXPECT_EXIT(
      {
        OpenScreen();
        OutOfMemory();
      },
      ::testing::ExitedWithCode(2), "^\\[closed\\]\nOut of memory\n$");
}

struct LinesCase {
  int terminalRows;
  int16_t screenLines;
  int16_t expected;
};

// The requested count when the terminal has that many lines; else its own.
constexpr LinesCase kLines[] = {
    {25, 0, 25},  {25, 25, 25}, {25, 43, 25}, {25, 50, 25}, {30, 0, 30},  {30, 25, 25},
    {30, 43, 30}, {30, 50, 30}, {43, 0, 43},  {43, 25, 25}, {43, 43, 43}, {43, 50, 43},
    {60, 0, 60},  {60, 25, 25}, {60, 43, 43}, {60, 50, 50},
};

TEST_F(ScreenTest, TheViewerUsesTheTopLinesItAskedFor) {
  for (const LinesCase& c : kLines) {
    settings.screenLines = c.screenLines;
    Open(c.terminalRows);
    const std::string context =
        std::to_string(c.terminalRows) + " lines, asked for " + std::to_string(c.screenLines);
    EXPECT_EQ(screenRows, c.expected) << context;
    EXPECT_EQ(initialRows, c.terminalRows) << context;
    ClearRows(0, screenRows - 1, 0x07);
    FillChars(screenRows - 1, 0, 'x', kMinimumColumns);
    FlushScreen();
    EXPECT_EQ(fake_->RowText(c.expected - 1), std::string(80, 'x')) << context;
    if (c.expected < c.terminalRows) {
      EXPECT_EQ(fake_->RowText(c.expected), std::string(80, '\0')) << context;
    }
    Close();
  }
}

TEST_F(ScreenTest, AWiderTerminalIsAccepted) {
  Open(25, 132);
  EXPECT_EQ(screenRows, 25);
  EXPECT_TRUE(fake_->open);
}

struct ColourCase {
  uint8_t monochrome;
  bool terminalColour;
  uint8_t attributesGiven;
  int16_t shadow;
  bool expectMonochrome;
  bool expectedShadow;
};

constexpr int16_t kNotGiven = kShadowNotGiven;
constexpr ColourCase kColourCases[] = {
    {1, true, 1, 1, true, false},  // /B wins over the configuration file
    {1, true, 0, kNotGiven, true, false},
    {0, false, 0, kNotGiven, true, false},   // a terminal without colours
    {0, false, 1, kNotGiven, false, false},  // ... keeps colours that were given
    {0, false, 0, 1, true, true},            // ... and a shadow that was given
    {0, false, 1, 0, false, false},
    {0, true, 0, kNotGiven, false, true},  // colours: a shadow unless it was refused
    {0, true, 1, 0, false, false},
    {0, true, 0, 1, false, true},
};

// The screen layer draws in what it resolved; the settings stay as the user
// gave them, also where /B or the display overrode them.
TEST_F(ScreenTest, ColoursAndShadowFollowTheDisplayAndTheSettings) {
  constexpr uint8_t kGiven[7] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
  constexpr uint8_t kMonochrome[7] = {0x07, 0x70, 0x0F, 0x07, 0x70, 0x70, 0x27};
  for (const ColourCase& c : kColourCases) {
    settings = Settings{};
    std::memcpy(settings.attributes, kGiven, sizeof kGiven);
    settings.monochrome = c.monochrome;
    settings.attributesGiven = c.attributesGiven;
    settings.shadow = c.shadow;
    Open(25, 80, c.terminalColour);
    const std::string context = "monochrome " + std::to_string(c.monochrome) +
                                (c.terminalColour ? " colour" : " no colour") + " given " +
                                std::to_string(c.attributesGiven) + " shadow " +
                                std::to_string(c.shadow);
    const uint8_t* expected = c.expectMonochrome ? kMonochrome : kGiven;
    for (int entry = 0; entry < 7; ++entry) {
      EXPECT_EQ(screenColours.attributes[entry], expected[entry]) << context << " entry " << entry;
      EXPECT_EQ(settings.attributes[entry], kGiven[entry]) << context << " entry " << entry;
    }
    EXPECT_EQ(screenColours.shadow, c.expectedShadow) << context;
    EXPECT_EQ(settings.shadow, c.shadow) << context;
    EXPECT_EQ(settings.monochrome, c.monochrome) << context;
    Close();
  }
}

// The changed text of deleted and inserted lines: the two numbers given
// after the seven, else underlined in monochrome, else the lines' colours
// swapped (the bright bit staying with the foreground).
TEST_F(ScreenTest, ChangedTextTakesItsOwnColours) {
  struct Case {
    uint8_t monochrome;
    bool terminalColour;
    uint8_t attributesGiven;
    uint8_t changedGiven;
    uint8_t expected[2];
  };
  constexpr Case kCases[] = {
      {0, true, 0, 0, {0x49, 0x29}},  // swapped defaults 0x1C and 0x1A
      {0, true, 1, 0, {0x69, 0x53}},  // swapped given 0x1E and 0x35
      {0, true, 1, 1, {0x5E, 0x6F}},  {0, true, 0, 1, {0x5E, 0x6F}},
      {1, true, 1, 1, {0x01, 0x09}},  // /B wins
      {0, false, 0, 0, {0x01, 0x09}}, {0, false, 1, 0, {0x01, 0x09}},
      {0, false, 1, 1, {0x5E, 0x6F}},  // given for this display
  };
  for (const Case& c : kCases) {
    settings = Settings{};
    if (c.attributesGiven == 1) {
      settings.attributes[1] = 0x1E;
      settings.attributes[2] = 0x35;
      settings.attributesGiven = 1;
    }
    settings.changedAttributes[0] = 0x5E;
    settings.changedAttributes[1] = 0x6F;
    settings.changedAttributesGiven = c.changedGiven;
    settings.monochrome = c.monochrome;
    Open(25, 80, c.terminalColour);
    const std::string context = "monochrome " + std::to_string(c.monochrome) +
                                (c.terminalColour ? " colour" : " no colour") + " given " +
                                std::to_string(c.attributesGiven) + " changed given " +
                                std::to_string(c.changedGiven);
    EXPECT_EQ(screenColours.attributes[7], c.expected[0]) << context;
    EXPECT_EQ(screenColours.attributes[8], c.expected[1]) << context;
    Close();
  }
}

TEST_F(ScreenTest, FlushWritesOnlyTheRowsThatChanged) {
  Open();
  ClearRows(0, 24, 0x07);
  FlushScreen();
  const int rowWrites = fake_->rowWrites;
  PutText(3, 0, "abc");
  cellBuffer[5 * screenColumns].ch = U'z';  // changed behind the layer's back: not marked
  FlushScreen();
  EXPECT_EQ(fake_->rowWrites, rowWrites + 1);
  EXPECT_EQ(fake_->RowText(3).substr(0, 4), "abc ");
  EXPECT_EQ(fake_->RowText(5)[0], ' ');
  const int updates = fake_->updates;
  FlushScreen();
  EXPECT_EQ(fake_->rowWrites, rowWrites + 1);
  EXPECT_EQ(fake_->updates, updates + 1);
}

// More than 20 dirty rows go out as one write of the screen, whatever its
// line count; 20 or fewer as one write each.
TEST_F(ScreenTest, TwentyOneDirtyRowsAreOneWholeScreenWrite) {
  struct {
    int rows;
    int dirty;
    int rowWrites;
    int screenWrites;
  } cases[] = {{25, 20, 20, 0}, {25, 21, 0, 1}, {50, 20, 20, 0}, {50, 21, 0, 1}, {50, 50, 0, 1}};
  for (const auto& c : cases) {
    Open(c.rows);
    for (int row = 0; row < c.dirty; ++row) PutChar(row * c.rows / c.dirty, 0, 'd');
    FlushScreen();
    EXPECT_EQ(fake_->rowWrites, c.rowWrites) << c.rows << " rows, " << c.dirty << " dirty";
    EXPECT_EQ(fake_->screenWrites, c.screenWrites) << c.rows << " rows, " << c.dirty << " dirty";
    EXPECT_EQ(fake_->RowText((c.dirty - 1) * c.rows / c.dirty)[0], 'd');
    for (int row = 0; row < c.rows; ++row) EXPECT_EQ(dirtyRows[row], 0);
    Close();
  }
}

struct ScrollCase {
  Pane pane;
  int16_t rows;  // screenRows while the window is handled
  int16_t lowerPaneTop;
  int firstRow;  // the rows that move: the window's text rows less one
  int firstCol;
  int lastCol;
};

// On 25 lines: the whole screen, the two stacked windows of the split view
// (13 rows each, the lower one from row 13) and the two side-by-side ones.
constexpr ScrollCase kScrollCases[] = {
    {Pane::WholeScreen, 25, 0, 1, 0, 79}, {Pane::UpperPane, 13, 13, 1, 0, 79},
    {Pane::LowerPane, 13, 13, 13, 0, 79}, {Pane::LeftPane, 25, 13, 1, 0, 38},
    {Pane::RightPane, 25, 13, 1, 41, 79},
};

// Each row r of a 25-line screen holds 'A' + r in attribute r.
void FillRowsWithTheirNumbers() {
  for (int row = 0; row < 25; ++row) {
    FillChars(row, 0, static_cast<uint8_t>('A' + row), kMinimumColumns);
    FillAttr(row, 0, static_cast<uint8_t>(row), kMinimumColumns);
  }
  std::memset(dirtyRows, 0, 25);
}

TEST_F(ScreenTest, ScrollsMoveTheWindowsRows) {
  Open();
  for (const ScrollCase& c : kScrollCases) {
    for (int up = 0; up <= 1; ++up) {
      FillRowsWithTheirNumbers();
      pane = c.pane;
      screenRows = c.rows;
      lowerPaneTop = c.lowerPaneTop;
      up ? ScrollRowsUp() : ScrollRowsDown();
      pane = Pane::WholeScreen;
      screenRows = 25;
      const int n = c.rows - 3;
      // Moving up, rows first to first + n - 1 take the row below; moving
      // down, rows first + 1 to first + n take the row above.
      const int firstTarget = up ? c.firstRow : c.firstRow + 1;
      const int lastTarget = firstTarget + n - 1;
      const std::string context =
          "pane " + std::to_string(static_cast<int>(c.pane)) + (up ? " up" : " down");
      for (int row = 0; row < 25; ++row) {
        const bool moved = row >= firstTarget && row <= lastTarget;
        const int from = moved ? row + (up ? 1 : -1) : row;
        for (int col = 0; col < kMinimumColumns; ++col) {
          const bool inWindow = moved && col >= c.firstCol && col <= c.lastCol;
          const int source = inWindow ? from : row;
          const Cell& cell = cellBuffer[row * screenColumns + col];
          ASSERT_EQ(cell.ch, static_cast<char32_t>('A' + source))
              << context << " row " << row << " col " << col;
          ASSERT_EQ(cell.attr, source) << context << " row " << row << " col " << col;
        }
        EXPECT_EQ(dirtyRows[row], moved ? 1 : 0) << context << " row " << row;
      }
    }
  }
}

// A box of rows 5 to 10, columns 10 to 30 over a screen of dots: the double
// frame one row and three columns inside, a divider across it, and a shadow
// two columns wide and one row deep that keeps the characters under it. The
// shadow is the resolved one: /B takes away a shadow the settings asked for.
TEST_F(ScreenTest, DrawBoxWithAndWithoutShadow) {
  const std::string dots(80, '.');
  auto line = [&](const std::string& box) {
    std::string row = dots;
    return row.replace(10, box.size(), box);
  };
  const std::string blank = line(std::string(21, ' '));
  const std::string top = line("   \xC9" + std::string(13, '\xCD') + "\xBB   ");
  const std::string side = line("   \xBA" + std::string(13, ' ') + "\xBA   ");
  const std::string divider = line("   \xC7" + std::string(13, '\xC4') + "\xB6   ");
  const std::string bottom = line("   \xC8" + std::string(13, '\xCD') + "\xBC   ");
  const std::string texts[] = {dots, blank, top, side, divider, bottom, blank, dots};

  struct {
    int16_t given;
    uint8_t monochrome;
    bool shadow;
  } cases[] = {{0, 0, false}, {1, 0, true}, {kShadowNotGiven, 0, true}, {1, 1, false}};
  for (const auto& c : cases) {
    settings.shadow = c.given;
    settings.monochrome = c.monochrome;
    const bool shadow = c.shadow;
    const std::string context =
        "shadow given " + std::to_string(c.given) + (c.monochrome ? " with /B" : "");
    Open();
    ClearRows(0, 24, 0x1B);
    FillChars(4, 0, '.', 80 * 8);
    DrawBox(5, 10, 10, 30, 0x3F);
    DrawDivider(8, 13, 27);
    for (int row = 4; row <= 11; ++row) {
      EXPECT_EQ(BufferText(row), texts[row - 4]) << context << " row " << row;
      std::string attributes(80, '\x1B');
      if (row >= 5 && row <= 10) attributes.replace(10, 21, 21, '\x3F');
      if (shadow && row >= 6 && row <= 10) attributes.replace(31, 2, 2, '\x07');
      if (shadow && row == 11) attributes.replace(12, 21, 21, '\x07');
      EXPECT_EQ(BufferAttributes(row), attributes) << context << " row " << row;
    }
    EXPECT_EQ(BufferAttributes(12), std::string(80, '\x1B'));
    Close();
  }
}

TEST_F(ScreenTest, CursorMovesAtOnceAndTogglesInPairs) {
  Open();
  SetCursor(12, 5);
  EXPECT_EQ(fake_->cursorRow, 12);
  EXPECT_EQ(fake_->cursorCol, 5);
  EXPECT_TRUE(fake_->cursorVisible);
  ToggleCursor();
  EXPECT_FALSE(fake_->cursorVisible);
  ToggleCursor();
  EXPECT_TRUE(fake_->cursorVisible);
  ToggleCursor();  // hidden when the viewer ends: the next start shows it again
  Close();
  Open();
  ToggleCursor();
  EXPECT_FALSE(fake_->cursorVisible);
  ToggleCursor();
  EXPECT_TRUE(fake_->cursorVisible);
}

void CountSignal(int) {}

TEST_F(ScreenTest, BreakKeysAreIgnoredUntilCloseScreen) {
  struct sigaction counting {
  }, savedInterrupt{}, savedQuit{}, now{};
  counting.sa_handler = CountSignal;
  sigemptyset(&counting.sa_mask);
  sigaction(SIGINT, &counting, &savedInterrupt);
  sigaction(SIGQUIT, &counting, &savedQuit);

  Open();
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  Close();
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, CountSignal);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, CountSignal);

  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
}

// The banner after the viewer is the driver's to print.
TEST_F(ScreenTest, CloseScreenGivesTheTerminalBackAndPrintsNothing) {
  Open();
  EXPECT_TRUE(fake_->open);
  const std::string printed = Close();
  EXPECT_FALSE(fake_->open);
  EXPECT_EQ(printed, "");
}

}  // namespace
