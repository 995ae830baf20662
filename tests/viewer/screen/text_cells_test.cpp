// Lines as the cells the viewer shows them in: characters in UTF-8, glyphs
// of their bytes where a character must not reach the terminal, and cuts at
// both edges.
#include "viewer/screen/text_cells.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// UTF-8 of one character.
std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

// The cells as text: each cell's character and marks, a wide character's
// right half as nothing (the cell count tells it apart).
std::string Shown(const std::vector<Cell>& cells) {
  std::string out;
  for (const Cell& cell : cells) {
    if (cell.ch == kWideRightHalf) continue;
    out += Utf8(cell.ch);
    for (char32_t mark : cell.marks)
      if (mark != 0) out += Utf8(mark);
  }
  return out;
}

std::vector<Cell> Lay(const std::string& text, int skip = 0, int width = 80,
                      TextForm form = TextForm::Utf8) {
  std::vector<Cell> cells(static_cast<size_t>(width));
  const int count =
      LayOutText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), skip,
                 cells.data(), width, 0x1B, form);
  cells.resize(static_cast<size_t>(count));
  return cells;
}

class TextCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    utf8Text = true;
  }
  void TearDown() override {
    utf8Text = false;
    std::setlocale(LC_CTYPE, "C");
  }
};

struct LayoutCase {
  const char* name;
  std::string text;
  std::string shown;
  int cells;
};

// ← ☺ • ⌂ are the glyphs of ESC, 0x01, BEL and DEL; Γ, Ç and the like those
// of bytes above 0x7F.
const LayoutCase kLayouts[] = {
    {"ASCII", "plain text", "plain text", 10},
    {"Latin-1 letters as two bytes", "caf\xC3\xA9 na\xC3\xAFve", "café naïve", 10},
    {"CJK takes two cells each", "\xE4\xB8\xAD\xE6\x96\x87!", "中文!", 5},
    {"an emoji takes two cells", "ok \xF0\x9F\x98\x80", "ok 😀", 5},
    {"a combining mark joins its letter", "e\xCC\x81t\xC3\xA9", "e\xCC\x81té", 3},
    {"a zero-width joiner shows its bytes, so that nothing joins across it",
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "👨ΓÇì👩", 7},
    {"a zero-width non-joiner joins the cell before", "a\xE2\x80\x8C", "a\xE2\x80\x8C", 1},
    {"a combining mark at the start shows its bytes", "\xCC\x81x", "╠üx", 3},
    {"C0 controls and DEL", "a\x1b[2J\x07\x7f\x01", "a←[2J•⌂☺", 8},
    {"C1 controls",
     "\xC2\x9B"
     "1m",
     "┬¢1m", 4},
    {"a lone continuation byte", "a\x80z", "aÇz", 3},
    {"a cut-off sequence", "a\xE4\xB8", "aΣ╕", 3},
    {"an overlong slash", "\xC0\xAF", "└»", 2},
    {"an overlong three-byte form", "\xE0\x80\xAF", "αÇ»", 3},
    {"a surrogate", "\xED\xA0\x80", "φáÇ", 3},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "⌠ÉÇÇ", 4},
    {"right-to-left override",
     "a\xE2\x80\xAE"
     "b",
     "aΓÇ«b", 5},
    {"left-to-right isolate", "\xE2\x81\xA6", "Γüª", 3},
    {"line separator", "\xE2\x80\xA8", "ΓÇ¿", 3},
    {"paragraph separator", "\xE2\x80\xA9", "ΓÇ⌐", 3},
};

TEST_F(TextCellsTest, LinesBecomeTheirCells) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const std::vector<Cell> cells = Lay(c.text);
    EXPECT_EQ(Shown(cells), c.shown);
    EXPECT_EQ(static_cast<int>(cells.size()), c.cells);
    EXPECT_EQ(
        TextCells(reinterpret_cast<const uint8_t*>(c.text.data()), static_cast<int>(c.text.size())),
        c.cells);
    for (const Cell& cell : cells) EXPECT_EQ(cell.attr, 0x1B);
  }
}

TEST_F(TextCellsTest, WideCharactersCutByAnEdgeAreBlanks) {
  const std::string text =
      "a\xE4\xB8\xAD"
      "b\xE6\x96\x87";  // a中b文: cells a 中 中 b 文 文
  const struct {
    int skip, width;
    const char* shown;
    int cells;
  } cuts[] = {
      {0, 6, "a中b文", 6},  // all of it
      {2, 4, " b文", 4},    // the left edge cuts 中
      {0, 2, "a ", 2},      // the right edge cuts 中
      {0, 5, "a中b ", 5},   // and 文 at a pane's edge
      {1, 3, "中b", 3},     // both edges fall between characters
      {2, 1, " ", 1},       // one cell, the right half of 中
      {6, 4, "", 0},        // scrolled past the end
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.skip) + "+" + std::to_string(cut.width));
    const std::vector<Cell> cells = Lay(text, cut.skip, cut.width);
    EXPECT_EQ(Shown(cells), cut.shown);
    EXPECT_EQ(static_cast<int>(cells.size()), cut.cells);
  }
}

TEST_F(TextCellsTest, AMarkGoesWithItsCharacter) {
  // é as e and a combining acute: scrolled off together, cut off together.
  EXPECT_EQ(Shown(Lay("xe\xCC\x81y", 1)), "e\xCC\x81y");
  EXPECT_EQ(Shown(Lay("xe\xCC\x81y", 2)), "y");
  EXPECT_EQ(Shown(Lay("\xE4\xB8\xAD\xCC\x81", 1)), " ");
  // On the window's last cell it stays with its character, a wide one too.
  EXPECT_EQ(Shown(Lay("xe\xCC\x81y", 0, 2)), "xe\xCC\x81");
  EXPECT_EQ(Shown(Lay("x\xE4\xB8\xAD\xCC\x81y", 0, 3)), "x中\xCC\x81");
}

TEST_F(TextCellsTest, OutsideUtf8EveryByteIsItsGlyph) {
  utf8Text = false;
  for (TextForm form : {TextForm::Utf8, TextForm::Legacy}) {
    const std::vector<Cell> cells = Lay("caf\xC3\xA9\xE9\x1b", 0, 80, form);
    EXPECT_EQ(Shown(cells), "caf├⌐Θ←");
    EXPECT_EQ(cells.size(), 7u);
  }
}

TEST(FormOfText, LegacyForAnythingThatIsNotValidUtf8) {
  const struct {
    std::string text;
    TextForm form;
  } texts[] = {
      {"", TextForm::Utf8},
      {"plain\x1b\x7f", TextForm::Utf8},
      {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC2\x9B", TextForm::Utf8},
      {"caf\xE9", TextForm::Legacy},
      {"caf\xC3\xA9 caf\xE9", TextForm::Legacy},
      {"\xC3", TextForm::Legacy},  // cut off at the end
      {"\xC0\xAF", TextForm::Legacy},
      {"\xED\xA0\x80", TextForm::Legacy},
      {"\x80", TextForm::Legacy},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(FormOfText(reinterpret_cast<const uint8_t*>(t.text.data()),
                         static_cast<int>(t.text.size())),
              t.form);
  }
  // Only the bytes given count.
  EXPECT_EQ(FormOfText(reinterpret_cast<const uint8_t*>("a\xE9"), 1), TextForm::Utf8);
}

// Each byte takes one cell: above 0x7F its Windows-1252 character, the
// glyph where that code page has none; controls stay glyphs, and a UTF-8
// sequence is its bytes.
TEST_F(TextCellsTest, LegacyTextShowsItsBytesAsWindows1252) {
  const LayoutCase cases[] = {
      {"Latin-1 letters", "caf\xE9 na\xEFve \xC0 \xFF", "café naïve À ÿ", 14},
      {"Windows-1252 punctuation", "\x93q\x94 \x80 \x85 \x96 \x99 \x8A\x9F",
       "\u201Cq\u201D € … – ™ ŠŸ", 14},
      {"the bytes it leaves undefined", "\x81\x8D\x8F\x90\x9D", "üìÅÉ¥", 5},
      {"controls", "a\x1b[\x07\x7f", "a←[•⌂", 5},
      {"a UTF-8 sequence among them", "\xC3\xA9\xE4\xB8\xAD", "Ã©ä¸\u00AD", 5},
      {"a no-break space",
       "a\xA0"
       "b",
       "a\u00A0b", 3},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Cell> cells = Lay(c.text, 0, 80, TextForm::Legacy);
    EXPECT_EQ(Shown(cells), c.shown);
    EXPECT_EQ(static_cast<int>(cells.size()), c.cells);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(TextCells(bytes, length, TextForm::Legacy), c.cells);
    EXPECT_EQ(TailOffset(bytes, length, 3, TextForm::Legacy), length - 3);
  }
  EXPECT_EQ(Shown(Lay("caf\xE9s", 2, 2, TextForm::Legacy)), "fé");
}

TEST_F(TextCellsTest, TheTailOfANameIsWholeCharacters) {
  const std::string name = "/d/\xE4\xB8\xAD\xE6\x96\x87.txt";  // /d/中文.txt: 11 cells
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int length = static_cast<int>(name.size());
  EXPECT_EQ(TailOffset(bytes, length, 11), 0);
  EXPECT_EQ(name.substr(TailOffset(bytes, length, 8)), "\xE4\xB8\xAD\xE6\x96\x87.txt");
  EXPECT_EQ(name.substr(TailOffset(bytes, length, 7)), "\xE6\x96\x87.txt");
  EXPECT_EQ(name.substr(TailOffset(bytes, length, 6)), "\xE6\x96\x87.txt");
  EXPECT_EQ(name.substr(TailOffset(bytes, length, 5)), ".txt");
  // A mark with nothing before it is its bytes' glyphs, two cells.
  EXPECT_EQ(TailOffset(reinterpret_cast<const uint8_t*>("\xCC\x81x"), 3, 1), 2);
  EXPECT_EQ(TailOffset(reinterpret_cast<const uint8_t*>("\xCC\x81x"), 3, 2), 1);
}

// The attribute plane of marked text: 'm' for a cell in the marked
// attribute, '.' for one in the line's.
struct MarkedCase {
  const char* name;
  std::string text;
  std::vector<MarkedSpan> spans;
  int skip;
  int width;
  std::string plane;
};

// 中 is bytes 1 to 3 of "x中y" and takes cells 1 and 2; é in "ye\xCC\x81z"
// is the e at byte 1 and the combining acute at bytes 2 and 3.
const MarkedCase kMarkedCases[] = {
    {"a wide character marks both its cells", "x\xE4\xB8\xADy", {{1, 4}}, 0, 80, ".mm."},
    {"a marked run of bytes", "abcdef", {{1, 3}, {4, 5}}, 0, 80, ".mm.m."},
    {"scrolled: the cells shift with the text", "abcdef", {{1, 3}, {4, 5}}, 2, 80, "m.m."},
    {"cut by the left edge: its blank is marked", "x\xE4\xB8\xADy", {{1, 4}}, 2, 80, "m."},
    {"cut by the right edge: its blank is marked", "x\xE4\xB8\xADy", {{1, 4}}, 0, 2, ".m"},
    {"a marked combining character marks its base", "ye\xCC\x81z", {{1, 4}}, 0, 80, ".m."},
    {"only the combining character is marked", "ye\xCC\x81z", {{2, 4}}, 0, 80, ".m."},
    {"an unmarked mark leaves its marked base", "ye\xCC\x81z", {{0, 2}}, 0, 80, "mm."},
};

TEST_F(TextCellsTest, MarkedTextTakesTheMarkedAttributeInEveryCellOfACharacter) {
  for (const MarkedCase& c : kMarkedCases) {
    std::vector<Cell> cells(static_cast<size_t>(c.width));
    const int count = LayOutMarkedText(
        reinterpret_cast<const uint8_t*>(c.text.data()), static_cast<int>(c.text.size()), c.skip,
        cells.data(), c.width, 0x1B, c.spans.data(), static_cast<int>(c.spans.size()), 0xB1);
    std::string plane;
    for (int i = 0; i < count; ++i) plane += cells[static_cast<size_t>(i)].attr == 0xB1 ? 'm' : '.';
    EXPECT_EQ(plane, c.plane) << c.name;
  }
}

// A long line laid out from one of its points gives the cells the walk from
// its start gives, wherever the point lies before the first cell shown: the
// text mixes wide characters (one cut by the left edge when a point falls
// just before it), combining marks (a mark just after a point has no base),
// bytes shown as glyphs and marked spans; the Legacy form takes a byte a
// cell. TextPlaces' count of cells is TextCells'.
TEST_F(TextCellsTest, ALineLaidOutFromAPointIsLaidOutAsFromItsStart) {
  std::string utf8 = "\xCC\x81";  // a mark with nothing to join: its bytes' glyphs
  for (int i = 0; i < 300; ++i)
    utf8 += std::string("ab\xE4\xB8\xAD") + (i % 3 == 0 ? "e\xCC\x81\xCC\x82" : "x") +
            (i % 7 == 0 ? "\x1b\x80" : "") + (i % 5 == 0 ? "\xF0\x9F\x98\x80" : "");
  std::string legacy;
  for (int i = 0; i < 1500; ++i) legacy += static_cast<char>(i % 3 == 0 ? 0xE9 : 'a' + i % 26);
  std::vector<MarkedSpan> spans;
  for (int begin = 3; begin + 4 < static_cast<int>(utf8.size()); begin += 37)
    spans.push_back(MarkedSpan{begin, begin + 5});
  for (const auto& [text, form] : {std::pair{utf8, TextForm::Utf8}, {legacy, TextForm::Legacy}}) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int length = static_cast<int>(text.size());
    std::vector<TextPlace> places(static_cast<size_t>(length));
    int cells = 0;
    const int count = TextPlaces(bytes, length, form, 7, places.data(), length, cells);
    EXPECT_EQ(cells, TextCells(bytes, length, form));
    ASSERT_GT(count, 100);
    for (int i = 0; i < count; ++i) {
      const TextPlace place = places[static_cast<size_t>(i)];
      if (i > 0) {
        EXPECT_GE(place.column - places[static_cast<size_t>(i - 1)].column, 7);
      }
      for (int skip : {place.column, place.column + 1, place.column + 3}) {
        std::vector<Cell> whole(40), fromPlace(40);
        const int wholeCount =
            LayOutMarkedText(bytes, length, skip, whole.data(), 40, 0x1B, spans.data(),
                             static_cast<int>(spans.size()), 0xB1, form);
        const int placeCount =
            LayOutMarkedTextFrom(place, bytes, length, skip, fromPlace.data(), 40, 0x1B,
                                 spans.data(), static_cast<int>(spans.size()), 0xB1, form);
        ASSERT_EQ(placeCount, wholeCount) << place.byte << " " << skip;
        ASSERT_EQ(fromPlace, whole) << place.byte << " " << skip;
      }
    }
  }
}

// The cells of a text's first bytes, asked offset by offset along one walk,
// are TextCells' for each offset, one that cuts a character included.
TEST_F(TextCellsTest, CellsCountedAlongOneWalkAreEachPrefixsCells) {
  const std::string text =
      "\xCC\x81"  // a mark with nothing to join: its bytes' glyphs
      "ab\xE4\xB8\xAD\x1b"
      "e\xCC\x81\xCC\x82x\x80\xF0\x9F\x98\x80z\xE2\x80\x8B!";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int length = static_cast<int>(text.size());
  for (TextForm form : {TextForm::Utf8, TextForm::Legacy}) {
    TextPlace place{0, 0};
    for (int offset = 0; offset <= length; ++offset)
      EXPECT_EQ(TextCellsFrom(place, bytes, length, offset, form), TextCells(bytes, offset, form))
          << offset;
  }
}

}  // namespace
