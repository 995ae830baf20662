// The split view driven by scripted keys on the fake terminal: F9 from the
// composite view, then the keys of the split view; each window is read off
// the recorded screens.
#include "viewer/split_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

constexpr char kCompositeStatus[] =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split";
constexpr char kSplitStatus[] = "F1=Help F3=Exit F4=Number F9=Merge F10=";
constexpr uint8_t kCommon = 0x1B, kDeleted = 0x1C, kInserted = 0x1A, kOuter = 0x1E;

int Rows(const Snapshot& screen) { return static_cast<int>(screen.text.size()); }
int Columns(const Snapshot& screen) { return static_cast<int>(screen.text[0].size()); }
int HalfWidth(const Snapshot& screen) { return (Columns(screen) - 2) / 2; }
int LowerPaneTop(const Snapshot& screen) { return Rows(screen) / 2 + 1; }

// Text row `row` of each window as it reads, side by side or stacked.
std::string LeftRow(const Snapshot& screen, int row) {
  return RenderRow(screen.text[row].substr(0, HalfWidth(screen)));
}
std::string RightRow(const Snapshot& screen, int row) {
  return RenderRow(screen.text[row].substr(HalfWidth(screen) + 2));
}
std::string LowerRow(const Snapshot& screen, int row) {
  return RenderRow(screen.text[LowerPaneTop(screen) + row - 1]);
}

enum class Layout : uint8_t { Horizontal, Vertical };

// The top lines of the two windows.
std::pair<std::string, std::string> Tops(const Snapshot& screen, Layout layout) {
  if (layout == Layout::Horizontal) return {LeftRow(screen, 1), RightRow(screen, 1)};
  return {RenderRow(screen.text[1]), LowerRow(screen, 1)};
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

class SplitViewTest : public LettersViewTest {};

// The keys that open the split view in `layout` (a new viewer run starts
// side by side).
std::vector<KeyCode> Open(Layout layout) {
  if (layout == Layout::Horizontal) return {Key::F9};
  return {Key::F9, Key::F10};
}

std::vector<KeyCode> Then(std::vector<KeyCode> keys, std::initializer_list<KeyCode> more) {
  keys.insert(keys.end(), more);
  return keys;
}

const char* NameOf(Layout layout) {
  return layout == Layout::Horizontal ? "Horizontal" : "Vertical";
}

constexpr Layout kLayouts[] = {Layout::Horizontal, Layout::Vertical};

// ---- Opening and the two layouts ----

TEST_F(SplitViewTest, OpensSideBySideWithEachFilesLinesInItsWindow) {
  Build("CCDDICC" + Repeat("C", 30));
  const auto& screens = Run({Key::F9});
  const Snapshot& split = screens[1];
  EXPECT_EQ(RenderRow(split.text[0]), "One=/w/one.txt" + std::string(27, ' ') + "Two=/w/two.txt");
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"c1", "c1"}, {"c2", "c2"}, {"d3", "i3"}, {"d4", "c5"}, {"c5", "c6"}, {"c6", "c7"}};
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(LeftRow(split, row), rows[row - 1].first) << row;
    EXPECT_EQ(RightRow(split, row), rows[row - 1].second) << row;
    EXPECT_EQ(split.text[row].substr(39, 2), "\xB3\xB3") << row;
    EXPECT_EQ(split.attributes[row].substr(39, 2), std::string(2, static_cast<char>(kOuter)));
  }
  EXPECT_EQ(split.attributes[3].substr(0, 39), std::string(39, static_cast<char>(kDeleted)));
  EXPECT_EQ(split.attributes[3].substr(41), std::string(39, static_cast<char>(kInserted)));
  EXPECT_EQ(split.attributes[4].substr(41), std::string(39, static_cast<char>(kCommon)));
  EXPECT_EQ(RenderRow(split.text[24]), std::string(kSplitStatus) + "Horizontal");
  EXPECT_EQ(split.attributes[24], std::string(80, static_cast<char>(kOuter)));
  EXPECT_FALSE(split.cursorVisible);
}

TEST_F(SplitViewTest, StackedWindowsHaveTheDividerRowBetweenThem) {
  Build("CCDDICC" + Repeat("C", 30));
  const Snapshot& split = After({Key::F9, Key::F10});
  EXPECT_EQ(RenderRow(split.text[0]), "One=/w/one.txt");
  EXPECT_EQ(split.attributes[0].substr(41, 3), std::string(3, static_cast<char>(kOuter)));
  EXPECT_EQ(RenderRows(split.text, 1, 4), "c1\nc2\nd3\nd4\n");
  EXPECT_EQ(RenderRow(split.text[11]), "c11");
  EXPECT_EQ(RenderRow(split.text[12]), "Two=/w/two.txt " + Repeat("═", 65));
  std::string divider(80, static_cast<char>(kOuter));
  divider.replace(0, 3, 3, static_cast<char>(kInserted));
  EXPECT_EQ(split.attributes[12], divider);
  EXPECT_EQ(RenderRows(split.text, 13, 16), "c1\nc2\ni3\nc5\n");
  EXPECT_EQ(RenderRow(split.text[23]), "c12");
  EXPECT_EQ(RenderRow(split.text[24]), std::string(kSplitStatus) + "Vertical");
  EXPECT_EQ(split.text[24].substr(39, 10), "Vertical  ");
}

// Each window starts at the first line it shows at or after the composite
// view's top line, or at the last one before it when none follows.
TEST_F(SplitViewTest, EachWindowStartsAtItsFirstLineFromTheCompositeTop) {
  Build("I" + Repeat("C", 30));
  Snapshot split = After({Key::F9});
  EXPECT_EQ(Tops(split, Layout::Horizontal), std::make_pair(std::string("c1"), std::string("i1")));
  Build(Repeat("C", 30) + Repeat("D", 30));  // nothing of file two after the top
  split = After({Key::CtrlPgDn, Key::F9});
  EXPECT_EQ(LeftRow(split, 23), "d60");
  EXPECT_EQ(RightRow(split, 23), "c30");
  EXPECT_EQ(RightRow(split, 1), "c8");
}

TEST_F(SplitViewTest, F9DoesNothingWhileTheCompositeViewShowsOneFile) {
  Build("CDIC");
  const auto& screens = Run({Key::F6, Key::F9, Key::F6, Key::F9});
  EXPECT_EQ(screens[2].text, screens[1].text);
  EXPECT_EQ(screens[4].text, screens[3].text);
}

// ---- Down and Up keep the windows aligned ----

struct AlignedStep {
  KeyCode key;
  const char* one;
  const char* two;
};

// Deletions d2 d3 and the insertion i2 between c1 and c4.
constexpr AlignedStep kAlignedSteps[] = {
    {Key::Down, "d2", "i2"}, {Key::Down, "d3", "i2"}, {Key::Down, "c4", "i2"},
    {Key::Down, "c4", "c4"}, {Key::Up, "c4", "i2"},   {Key::Up, "d3", "i2"},
    {Key::Up, "d2", "i2"},   {Key::Up, "c1", "c1"},
};

TEST_F(SplitViewTest, DownAndUpMoveAChangeThroughItsOwnWindowAlone) {
  Build("CDDI" + Repeat("C", 40));
  for (Layout layout : kLayouts) {
    std::vector<KeyCode> keys = Open(layout);
    const size_t opened = keys.size();
    for (const AlignedStep& step : kAlignedSteps) keys.push_back(step.key);
    const auto& screens = Run(keys);
    EXPECT_EQ(Tops(screens[opened], layout), std::make_pair(std::string("c1"), std::string("c1")));
    for (size_t k = 0; k < std::size(kAlignedSteps); ++k) {
      const Snapshot& screen = screens[opened + k + 1];
      EXPECT_EQ(Tops(screen, layout), std::make_pair(std::string(kAlignedSteps[k].one),
                                                     std::string(kAlignedSteps[k].two)))
          << NameOf(layout) << " step " << k;
    }
    // The rows below the tops moved with them.
    const Snapshot& down = screens[opened + 4];
    if (layout == Layout::Horizontal) {
      EXPECT_EQ(LeftRow(down, 23), "c26");
      EXPECT_EQ(RightRow(down, 23), "c26");
    } else {
      EXPECT_EQ(RenderRow(down.text[11]), "c14");
      EXPECT_EQ(LowerRow(down, 10), "c13");
    }
  }
}

// With every line of both files on the screen neither window can scroll:
// nothing moves and nothing is written.
TEST_F(SplitViewTest, DownAndUpAtTheEndsMoveNothing) {
  Build("CDIC");
  for (Layout layout : kLayouts) {
    const auto& screens = Run(Then(Open(layout), {Key::Down, Key::Up}));
    const size_t opened = Open(layout).size();
    for (size_t k = opened + 1; k <= opened + 2; ++k) {
      EXPECT_EQ(screens[k].text, screens[opened].text) << NameOf(layout);
      EXPECT_EQ(screens[k].writes, screens[opened].writes) << NameOf(layout);
    }
  }
}

// A window whose top came later goes back first until both show the same
// line above them; then they move together.
constexpr AlignedStep kRealigningSteps[] = {
    {Key::Up, "c15", "c11"}, {Key::Up, "c14", "c11"}, {Key::Up, "c13", "c11"},
    {Key::Up, "c12", "c11"}, {Key::Up, "c11", "c11"}, {Key::Up, "c10", "c10"},
};

TEST_F(SplitViewTest, UpBringsTheLaterTopBackUntilTheWindowsMeet) {
  Build(Repeat("C", 30) + Repeat("D", 5) + Repeat("C", 3));
  std::vector<KeyCode> keys = {Key::CtrlPgDn, Key::F9};
  for (const AlignedStep& step : kRealigningSteps) keys.push_back(step.key);
  const auto& screens = Run(keys);
  // Both windows end with the list's last line on their last row.
  EXPECT_EQ(Tops(screens[2], Layout::Horizontal),
            std::make_pair(std::string("c16"), std::string("c11")));
  for (size_t k = 0; k < std::size(kRealigningSteps); ++k)
    EXPECT_EQ(
        Tops(screens[k + 3], Layout::Horizontal),
        std::make_pair(std::string(kRealigningSteps[k].one), std::string(kRealigningSteps[k].two)))
        << "step " << k;
}

// ---- Alt-N and Alt-P ----

// The tops after each key, side by side: both windows begin at the change
// found, each at its first line from there.
struct ChangeStep {
  KeyCode key;
  const char* one;
  const char* two;
};

// c1 c2 d3 d4 i3 i4 c5 c6 d7(removed) c8 c9 i9(removed) c10 c11 d12 c13 ...
constexpr char kRuns[] = "CCDDIICCdCCiCCD";

constexpr ChangeStep kChangesHidden[] = {
    {Key::AltN, "d3", "i3"},  // the deletions, then file two's window from them
    {Key::AltN, "c5", "i3"},  // the insertions right after them
    {Key::AltN, "d12", "c13"}, {Key::AltP, "c5", "i3"}, {Key::AltP, "d3", "i3"},
};

constexpr ChangeStep kChangesShown[] = {
    {Key::AltN, "d3", "i3"},  {Key::AltN, "c5", "i3"},   {Key::AltN, "d7", "c8"},
    {Key::AltN, "c10", "i9"}, {Key::AltN, "d12", "c13"}, {Key::AltP, "c10", "i9"},
    {Key::AltP, "d7", "c8"},
};

TEST_F(SplitViewTest, AltNAndAltPGoFromChangeToChange) {
  Build(std::string(kRuns) + Repeat("C", 40));
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "removed lines shown" : "removed lines hidden");
    std::vector<KeyCode> keys;
    if (shown) keys.push_back(Key::F5);
    keys.push_back(Key::F9);
    const size_t opened = keys.size();
    const ChangeStep* steps = shown ? kChangesShown : kChangesHidden;
    const size_t count = shown ? std::size(kChangesShown) : std::size(kChangesHidden);
    for (size_t k = 0; k < count; ++k) keys.push_back(steps[k].key);
    const auto& screens = Run(keys);
    for (size_t k = 0; k < count; ++k)
      EXPECT_EQ(Tops(screens[opened + k + 1], Layout::Horizontal),
                std::make_pair(std::string(steps[k].one), std::string(steps[k].two)))
          << "step " << k;
  }
}

// The box waits for any key, which closes it and does nothing else.
TEST_F(SplitViewTest, NoFurtherChangeShowsTheMessageBox) {
  Build("CDC" + Repeat("C", 40));
  for (Layout layout : kLayouts) {
    const auto& screens =
        Run(Then(Open(layout), {Key::AltN, Key::AltN, Key::Down, Key::AltP, Key::Esc}));
    const size_t opened = Open(layout).size();
    const Snapshot& before = screens[opened + 1];
    const Snapshot& box = screens[opened + 2];
    EXPECT_EQ(RenderRow(box.text[11].substr(19, 41)), "   ╔" + Repeat("═", 33) + "╗")
        << NameOf(layout);
    EXPECT_EQ(box.text[12].substr(19, 41), "   \xBA No more deletions or insertions \xBA   ");
    EXPECT_EQ(box.attributes[12].substr(19, 41), std::string(41, 0x4F));
    EXPECT_FALSE(box.cursorVisible);
    const Snapshot& after = screens[opened + 3];
    EXPECT_EQ(after.text, before.text) << NameOf(layout);
    EXPECT_EQ(after.attributes, before.attributes) << NameOf(layout);
    EXPECT_EQ(screens[opened + 4].text[12].substr(24, 31), "No more deletions or insertions");
  }
}

// A window without a line at all (file one empty, or every line of a file
// removed and hidden) stays empty; every key keeps within the list.
TEST_F(SplitViewTest, AnEmptyWindowKeepsEveryKeyWithinTheList) {
  const struct {
    const char* kinds;
    std::vector<KeyCode> before;
    const char* fileTwo;  // the first five rows of file two's window
  } cases[] = {{"IIII", {}, "i1\ni2\ni3\ni4\n\n"}, {"DDII", {Key::F7, Key::F8}, "\n\n\n\n\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds);
    Build(c.kinds);
    std::vector<KeyCode> keys = c.before;
    keys.insert(keys.end(),
                {Key::F9, Key::Down, Key::Up, Key::AltN, Key::Esc, Key::AltP, Key::Esc, Key::End,
                 Key::F4, Key::F10, Key::Down, Key::Up, Key::F4, Key::F10, Key::F9});
    const auto& screens = Run(keys);
    const Snapshot& split = screens[c.before.size() + 1];
    std::string right;
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(LeftRow(split, row), "") << row;
    for (int row = 1; row <= 5; ++row) right += RightRow(split, row) + "\n";
    EXPECT_EQ(right, c.fileTwo);
    const Snapshot& box = screens[c.before.size() + 4];
    EXPECT_EQ(box.text[12].substr(24, 31), "No more deletions or insertions");
    const Snapshot& back = screens.back();
    EXPECT_EQ(RenderRow(back.text[24]), kCompositeStatus);
    EXPECT_TRUE(back.cursorVisible);
    EXPECT_EQ(back.cursorRow, 1);
  }
}

// ---- Sideways ----

TEST_F(SplitViewTest, EndFitsTheWidestLineOfBothWindows) {
  const std::string wide = "w" + std::string(48, '-') + "W";  // 50 columns
  Build("CDIC", {"", "", wide, ""});
  const auto& screens = Run(
      {Key::F9, Key::End, Key::Right, Key::Left, Key::Home, Key::F4, Key::End, Key::F10, Key::End});
  EXPECT_EQ(RightRow(screens[2], 2), wide.substr(11));
  EXPECT_EQ(LeftRow(screens[2], 1), "");  // "c1" scrolled off
  EXPECT_EQ(RightRow(screens[3], 2), wide.substr(12));
  EXPECT_EQ(RightRow(screens[4], 2), wide.substr(11));
  EXPECT_EQ(RightRow(screens[5], 2), wide.substr(0, 39));
  EXPECT_EQ(RightRow(screens[7], 2), "2:      " + wide.substr(19));
  EXPECT_EQ(LowerRow(screens[9], 2), "2:      " + wide);  // everything fits 72 columns
}

// The windows side by side scroll sideways on their own: that scroll is gone
// when they are left; the stacked windows scroll as the composite view does,
// and that scroll stays.
TEST_F(SplitViewTest, F10AndF9KeepOnlyTheStackedLayoutsScroll) {
  Build("CDIC", {"", "abcdef", "ghijkl", ""});
  const auto& screens = Run({Key::Right, Key::F9, Key::Right, Key::F10, Key::Right, Key::Right,
                             Key::F10, Key::Right, Key::F9});
  EXPECT_EQ(LeftRow(screens[3], 2), "cdef");          // side by side: 1 + 1
  EXPECT_EQ(RenderRow(screens[4].text[2]), "bcdef");  // stacked: back to 1
  EXPECT_EQ(RenderRow(screens[6].text[2]), "def");
  EXPECT_EQ(RightRow(screens[7], 2), "jkl");  // side by side from the stacked 3
  EXPECT_EQ(RightRow(screens[8], 2), "kl");
  const Snapshot& back = screens[9];
  EXPECT_EQ(RenderRows(back.text, 1, 4), "\ndef\njkl\n\n");  // the stacked 3 again
}

// ---- Between the layouts and back ----

TEST_F(SplitViewTest, F10RealignsSideBySideAndKeepsEachTopStacked) {
  Build("CDDI" + Repeat("C", 40));
  const auto& screens =
      Run({Key::F9, Key::Down, Key::Down, Key::F10, Key::F10, Key::F10, Key::Down, Key::F10});
  const std::pair<std::string, std::string> apart = {"d3", "i2"};
  EXPECT_EQ(Tops(screens[3], Layout::Horizontal), apart);
  EXPECT_EQ(Tops(screens[4], Layout::Vertical), apart);
  EXPECT_EQ(Tops(screens[5], Layout::Horizontal), apart);  // d3 comes first
  EXPECT_EQ(Tops(screens[6], Layout::Vertical), apart);
  EXPECT_EQ(Tops(screens[7], Layout::Vertical),
            std::make_pair(std::string("c4"), std::string("i2")));
  EXPECT_EQ(Tops(screens[8], Layout::Horizontal),
            std::make_pair(std::string("c4"), std::string("i2")));  // i2 comes first
  EXPECT_EQ(RenderRow(screens[8].text[0]),
            "One=/w/one.txt" + std::string(27, ' ') + "Two=/w/two.txt");
}

// F9 gives the composite view back from the smaller top, with its status
// line, its cursor row and the numbers F4 switched on; the layout is kept
// for the next visit.
TEST_F(SplitViewTest, F9ReturnsToTheCompositeViewFromTheSmallerTop) {
  Build(Repeat("C", 20) + "DDI" + Repeat("C", 40));
  std::vector<KeyCode> keys = {Key::F5, Key::F9, Key::F10, Key::F4};
  for (int k = 0; k < 13; ++k) keys.push_back(Key::Down);  // tops c23 and i21
  keys.insert(keys.end(), {Key::F9, Key::F9});
  const auto& screens = Run(keys);
  const Snapshot& before = screens[1];
  EXPECT_EQ(before.cursorRow, 12);
  EXPECT_EQ(Tops(screens[17], Layout::Vertical),
            std::make_pair(std::string("23:     c23"), std::string("21:     i21")));
  const Snapshot& back = screens[18];
  EXPECT_EQ(RenderRow(back.text[0]), "One=/w/one.txt" + std::string(27, ' ') + "Two=/w/two.txt");
  EXPECT_EQ(back.attributes[0].substr(41, 3), std::string(3, static_cast<char>(kInserted)));
  EXPECT_EQ(RenderRow(back.text[1]), "21:     i21");
  std::string status = kCompositeStatus;
  status.replace(status.find("Show"), 4, "Hide");
  EXPECT_EQ(RenderRow(back.text[24]), status);
  EXPECT_EQ(back.cursorRow, 12);
  EXPECT_TRUE(back.cursorVisible);
  EXPECT_EQ(Rows(back), 25);
  EXPECT_EQ(screens[19].text[24].substr(39, 10), "Vertical  ");  // opened again stacked
}

TEST_F(SplitViewTest, F3AndEscEndTheViewerFromTheSplitView) {
  Build("CDIC");
  for (KeyCode key : {Key::F3, Key::Esc}) {
    const auto& screens = Run({Key::F9, key, Key::Down});
    EXPECT_EQ(screens.size(), 2u);  // nothing was read after the key
  }
}

// ---- File two's numbers ----

// The rows of file two's window, empty ones left out.
std::vector<std::string> FileTwoRows(const Snapshot& screen, Layout layout) {
  const int rows =
      layout == Layout::Horizontal ? Rows(screen) - 2 : Rows(screen) - LowerPaneTop(screen) - 1;
  std::vector<std::string> out;
  for (int row = 1; row <= rows; ++row) {
    std::string text = layout == Layout::Horizontal ? RightRow(screen, row) : LowerRow(screen, row);
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

// "N:" in the number field, then `text`.
std::string Numbered(int number, const std::string& text) {
  const std::string field = std::to_string(number) + ":";
  return field + std::string(8 - field.size(), ' ') + text;
}

// Every line of file two reads "t" and its number there, so a row of file
// two's window shows its number twice: in the number field, from the
// window's numbers, and in the text, from the composite. With blanks or case
// ignored the text is file two's own line, indented, and the numbers must be
// those of the same rows without them.
TEST_F(SplitViewTest, FileTwosWindowShowsFileTwosNumbersAndOwnLines) {
  // Removed lines hidden: the removed insertion i30 keeps its number, the
  // removed deletion has none; both come in from below and from above.
  const std::string kinds =
      "CDIC" + Repeat("C", 26) + "iI" + Repeat("C", 3) + "DdIC" + Repeat("C", 30);
  std::vector<std::string> texts, two;
  int one = 0;
  for (char letter : kinds) {
    if (letter == 'D' || letter == 'd') {
      texts.push_back("d" + std::to_string(++one));
      continue;
    }
    one += letter == 'C' ? 1 : 0;
    two.push_back("  t" + std::to_string(two.size() + 1));
    texts.push_back(two.back().substr(2));
  }
  std::vector<KeyCode> keys = {Key::F9, Key::F4};
  for (int k = 0; k < 30; ++k) keys.push_back(Key::Down);
  for (int k = 0; k < 12; ++k) keys.push_back(Key::Up);
  keys.insert(keys.end(), {Key::F10, Key::Down, Key::Down, Key::AltN, Key::AltP, Key::F4, Key::Down,
                           Key::Down, Key::Up, Key::F4});
  const auto layoutAfter = [](size_t k) { return k <= 44 ? Layout::Horizontal : Layout::Vertical; };
  const auto numbersShown = [](size_t k) { return k >= 2 && (k < 50 || k > 53); };

  std::vector<std::vector<int>> plainNumbers;
  Build(kinds, texts);
  const std::vector<Snapshot> plain = Run(keys);
  ASSERT_EQ(plain.size(), keys.size() + 1);
  for (size_t k = 0; k < plain.size(); ++k) {
    plainNumbers.emplace_back();
    if (!numbersShown(k)) continue;
    for (const std::string& row : FileTwoRows(plain[k], layoutAfter(k))) {
      const int number = std::atoi(row.c_str());
      EXPECT_EQ(row, Numbered(number, "t" + std::to_string(number))) << "after key " << k;
      plainNumbers.back().push_back(number);
    }
  }
  EXPECT_EQ(LeftRow(plain[2], 3), "3:      t3");  // file one numbers its own window

  for (bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase ? "/K" : "/I");
    Build(kinds, texts);
    SetFileTwo(two);
    settings = Settings{};
    (ignoreCase ? settings.ignoreCase : settings.ignoreLeading) = 1;
    const auto& screens = Run(keys);
    ASSERT_EQ(screens.size(), plain.size());
    for (size_t k = 0; k < screens.size(); ++k) {
      if (!numbersShown(k)) continue;
      std::vector<int> numbers;
      for (const std::string& row : FileTwoRows(screens[k], layoutAfter(k))) {
        const int number = std::atoi(row.c_str());
        EXPECT_EQ(row, Numbered(number, "  t" + std::to_string(number))) << "after key " << k;
        numbers.push_back(number);
      }
      EXPECT_EQ(numbers, plainNumbers[k]) << "after key " << k;
    }
  }
}

// Without blanks or case ignored the numbers are followed only while shown,
// and made again when F4 shows them.
TEST_F(SplitViewTest, NumbersSwitchedOnAfterScrollingAreFileTwos) {
  Build("CDICiIC" + Repeat("C", 40));
  const Snapshot& screen =
      After({Key::F9, Key::Down, Key::Down, Key::Down, Key::Down, Key::F4, Key::Down});
  EXPECT_EQ(RightRow(screen, 1), "6:      c4");  // file one's line 4 is file two's 6
  EXPECT_EQ(RightRow(screen, 2), "7:      c5");
  EXPECT_EQ(LeftRow(screen, 1), "4:      c4");
  EXPECT_EQ(RightRow(screen, 23), "28:     c26");
}

// ---- Any terminal of 80 x 24 or more ----

struct PaneSize {
  int columns;
  int rows;
};

constexpr PaneSize kPaneSizes[] = {{80, 24}, {80, 25}, {80, 50}, {81, 25}, {160, 25}, {160, 50}};

// Side by side: P = (W - 2) / 2 columns on the left, the two divider
// columns at P and P + 1, the rest on the right from P + 2. Stacked: R / 2 -
// 1 text rows above the divider row R / 2 and R - R / 2 - 2 below it. The
// layout's name stands at column P of the status line.
TEST_F(SplitViewTest, WindowsTakeTheirSizesFromTheTerminal) {
  std::vector<std::string> texts;
  for (int n = 1; n <= 80; ++n)
    texts.push_back(std::to_string(n) +
                    Repeat("-", 200 - static_cast<int>(std::to_string(n).size())));
  Build(Repeat("C", 80), texts);
  for (const PaneSize& size : kPaneSizes) {
    const int w = size.columns;
    const int r = size.rows;
    const int p = (w - 2) / 2;
    const std::string context = std::to_string(w) + "x" + std::to_string(r);
    const auto& screens = Run({Key::F9, Key::F10}, r, w);
    const Snapshot& side = screens[1];
    for (int row = 1; row <= r - 2; ++row) {
      const std::string line = texts[static_cast<size_t>(row - 1)];
      EXPECT_EQ(side.text[row].substr(0, p), line.substr(0, p)) << context << " row " << row;
      EXPECT_EQ(side.text[row].substr(p, 2), "\xB3\xB3") << context << " row " << row;
      EXPECT_EQ(side.text[row].substr(p + 2), line.substr(0, w - p - 2)) << context;
    }
    EXPECT_EQ(side.text[0].substr(p + 2, 4), "Two=") << context;
    // The layout's name follows "F10=" at once, at every width; wider than
    // 80 columns the other form of the layout is named after it.
    EXPECT_EQ(RenderRow(side.text[r - 1]),
              std::string(kSplitStatus) + "Horizontal" + (w > 80 ? "  a=Aligned" : ""))
        << context;
    EXPECT_EQ(side.attributes[r - 1], std::string(w, static_cast<char>(kOuter))) << context;

    const Snapshot& stacked = screens[2];
    const int divider = r / 2;
    for (int row = 1; row <= r - 2; ++row) {
      if (row == divider) continue;
      const int number = row < divider ? row : row - divider;
      EXPECT_EQ(stacked.text[row], texts[static_cast<size_t>(number - 1)].substr(0, w))
          << context << " row " << row;
    }
    EXPECT_EQ(RenderRow(stacked.text[divider]), "Two=/w/two.txt " + Repeat("═", w - 15)) << context;
    EXPECT_EQ(RenderRow(stacked.text[0]), "One=/w/one.txt") << context;
    EXPECT_EQ(RenderRow(stacked.text[r - 1]), std::string(kSplitStatus) + "Vertical") << context;
  }
}

// The split view drawn again at each new size with both tops; back in the
// composite view the cursor stands on the row it had, within the rows left.
TEST_F(SplitViewTest, AResizeKeepsBothTopsAndTheCursorRow) {
  Build(Repeat("C", 30) + "DDI" + Repeat("C", 40));
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    const std::vector<KeyCode> keys =
        Then(Open(layout), {Key::Down, Key::Down, Key::Down, Key::Resize, Key::Down, Key::Resize,
                            Key::AltN, Key::AltN, Key::AltN, Key::Resize, Key::Esc, Key::F9});
    resizes_ = {};
    const std::vector<Snapshot> plain =
        Run(Then(Open(layout), {Key::Down, Key::Down, Key::Down, Key::Down}));
    const std::pair<std::string, std::string> moved = Tops(plain.back(), layout);
    resizes_ = {{120, 40}, {80, 25}, {200, 30}};
    const size_t opened = Open(layout).size();
    const auto& screens = Run(keys);
    const Snapshot& wider = screens[opened + 4];
    ASSERT_EQ(Rows(wider), 40);
    EXPECT_EQ(Tops(wider, layout), Tops(screens[opened + 3], layout));
    EXPECT_EQ(wider.text[39].substr(39, 10),
              layout == Layout::Horizontal ? "Horizontal" : "Vertical  ");
    EXPECT_EQ(Tops(screens[opened + 5], layout), moved);  // Down goes on from there
    const Snapshot& again = screens[opened + 6];
    EXPECT_EQ(again.text, plain.back().text);  // 80 x 25 as before the resizes
    // The box open when the terminal grew to 200 x 30 is drawn again there.
    const Snapshot& boxed = screens[opened + 10];
    ASSERT_EQ(Rows(boxed), 30);
    EXPECT_EQ(boxed.text[14].substr(60 + 19, 41),
              "   \xBA No more deletions or insertions \xBA   ");
    const Snapshot& closed = screens[opened + 11];
    for (int row = 1; row < 29; ++row)
      EXPECT_EQ(closed.text[row].find('\xBA'), std::string::npos) << row;
    const Snapshot& back = screens[opened + 12];
    EXPECT_EQ(back.cursorRow, 12);
    EXPECT_TRUE(back.cursorVisible);
    EXPECT_EQ(RenderRow(back.text[29]).find(kCompositeStatus), 0u);
  }
}

// Grown with numbers on, the split view stands as if opened at the new
// size: file two's window numbers the rows it gained from its own lines.
TEST_F(SplitViewTest, AResizeWithNumbersOnStandsAsOpenedAtTheNewSize) {
  Build(Repeat("C", 5) + "DDI" + Repeat("C", 60) + "IIC");
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    std::vector<KeyCode> open = Open(layout);
    open.insert(open.begin(), Key::CtrlPgUp);
    open.push_back(Key::F4);
    resizes_ = {{100, 45}};
    const Snapshot grown = Run(Then(open, {Key::Resize})).back();
    resizes_ = {};
    const Snapshot opened = Run(open, 45, 100).back();
    EXPECT_EQ(grown.text, opened.text);
    EXPECT_EQ(grown.attributes, opened.attributes);
  }
}

TEST_F(SplitViewTest, AShorterTerminalKeepsTheCursorRowWithinTheTextRows) {
  Build(Repeat("C", 30) + "DI" + Repeat("C", 40));
  resizes_ = {{80, 24}};
  const auto& screens = Run({Key::F9, Key::Resize, Key::F9}, 50);
  EXPECT_EQ(screens[0].cursorRow, 24);
  EXPECT_EQ(screens[3].cursorRow, 22);
  EXPECT_EQ(Rows(screens[3]), 24);
  EXPECT_EQ(RenderRow(screens[3].text[23]), kCompositeStatus);
}

}  // namespace
