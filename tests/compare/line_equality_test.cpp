#include "compare/line_equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/stored_lines.h"

namespace {

struct EqualityCase {
  const char* one;
  const char* two;
  bool plain, ignoreLeading, ignoreCase, both;  // expected under no option, /I, /K, /I /K
};

constexpr EqualityCase kEqualityCases[] = {
    {"abc", "abc", true, true, true, true},
    {"abc", "ABC", false, false, true, true},
    {"Zebra", "zEBRA", false, false, true, true},
    {"\x90", "\x82", false, false, false, false},  // accented capitals never fold
    {"@[", "`{", false, false, false, false},      // neighbours of A..Z differ by 0x20 too
    {"    x", "x", false, true, false, true},
    {"    ", "", true, true, true, true},
    {"  Ab c", "aB c", false, false, false, true},
    {"a b", "a  b", false, false, false, false},  // inner blanks count
    {"ab", "abc", false, false, false, false},
    {"  ab", "  ab", true, true, true, true},
};

class LineEqualityTest : public ::testing::Test {
 protected:
  void SetUp() override { settings = Settings{}; }
};

TEST_F(LineEqualityTest, LinesEqualUnderEachOption) {
  for (const EqualityCase& test : kEqualityCases) {
    StoredLines one({test.one});
    StoredLines two({test.two});
    const bool expected[] = {test.plain, test.ignoreLeading, test.ignoreCase, test.both};
    for (int mode = 0; mode < 4; ++mode) {
      settings.ignoreLeading = mode & 1;
      settings.ignoreCase = mode >> 1;
      SelectCompareText();
      EXPECT_EQ(LinesEqual(one.table()[0], two.table()[0]), expected[mode])
          << "\"" << test.one << "\" against \"" << test.two << "\", /I " << (mode & 1) << " /K "
          << (mode >> 1);
    }
  }
}

// A record as the loader leaves it when it keeps trailing blanks.
std::vector<uint8_t> Record(int16_t indent, const std::string& text) {
  LineHeader header{static_cast<int16_t>(text.size()), indent};
  std::vector<uint8_t> record(sizeof header + text.size());
  std::memcpy(record.data(), &header, sizeof header);
  std::memcpy(record.data() + sizeof header, text.data(), text.size());
  return record;
}

TEST_F(LineEqualityTest, KeptTrailingBlanksCount) {
  std::vector<uint8_t> kept = Record(0, "x  ");
  StoredLines stripped({"x  "});
  settings.ignoreLeading = 1;
  settings.ignoreCase = 1;
  SelectCompareText();
  EXPECT_FALSE(LinesEqual(kept.data() + sizeof(LineHeader), stripped.table()[0]));
  EXPECT_TRUE(LinesEqual(kept.data() + sizeof(LineHeader), kept.data() + sizeof(LineHeader)));
}

// Both builders lay the block out alike: the stand-ins before file one's
// classes, between the files' and after file two's, which the passes read
// past the ends of a stretch. Files that agree line for line get their line
// numbers as classes.
TEST_F(LineEqualityTest, ClassBlocksHoldTheStandIns) {
  StoredLines one(CharacterLines("abca"));
  StoredLines same(CharacterLines("abca"));
  StoredLines other(CharacterLines("xbc"));
  SelectCompareText();
  auto checkBlock = [](const LineClasses& classes, int n1, int n2) {
    EXPECT_EQ(classes.one, classes.block + 1);
    EXPECT_EQ(classes.two, classes.one + n1 + 1);
    EXPECT_EQ(classes.block[0], kNoLineOne);
    EXPECT_EQ(classes.two[-1], kNoLineTwo);
    EXPECT_EQ(classes.two[n2], kNoLineTwo);
  };
  const LineClasses agreeing = BuildSearchClasses(one.table(), 4, same.table(), 4);
  checkBlock(agreeing, 4, 4);
  EXPECT_EQ(agreeing.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(agreeing.one[i] == i && agreeing.two[i] == i) << i;
  FreeLineClasses(agreeing);
  const LineClasses exact = BuildSearchClasses(one.table(), 4, other.table(), 3);
  checkBlock(exact, 4, 3);
  EXPECT_EQ(exact.count, 4);  // a, b, c and x
  EXPECT_EQ(exact.one[3], exact.one[0]);
  EXPECT_EQ(exact.two[1], exact.one[1]);
  FreeLineClasses(exact);
}

// The lines of the cases above and some longer ones, whose hashes run over
// several words: in every mode two lines share a class exactly when
// LinesEqual calls them equal, across the files and within each, in 16-bit
// classes and in 32-bit ones (whose table keeps fewer bits of each hash).
TEST_F(LineEqualityTest, LineClassesFollowLinesEqual) {
  std::vector<std::string> texts = {"  a long line of text, CAPITALS and 0123456789",
                                    "a long line of text, capitals and 0123456789",
                                    "    A LONG LINE OF TEXT, CAPITALS AND 0123456789",
                                    "a long line of text, capitals and 012345678\x89",
                                    "a long line of text, capitals and 0123456788",
                                    "a long line of text, capitals and 01234567890"};
  for (const EqualityCase& test : kEqualityCases) {
    texts.push_back(test.one);
    texts.push_back(test.two);
  }
  // File two reversed, where few lines meet their like on a diagonal, and
  // rotated by one line, where most do.
  std::vector<std::string> reversed(texts.rbegin(), texts.rend());
  std::vector<std::string> rotated(texts.begin() + 1, texts.end());
  rotated.push_back(texts.front());
  StoredLines one(texts);
  int n = one.count();
  for (const std::vector<std::string>& other : {reversed, rotated}) {
    StoredLines two(other);
    for (int mode = 0; mode < 4; ++mode) {
      settings.ignoreLeading = mode & 1;
      settings.ignoreCase = mode >> 1;
      SelectCompareText();
      auto check = [&](const auto& classes) {
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) {
            SCOPED_TRACE("\"" + texts[i] + "\" and \"" + other[j] + "\", mode " +
                         std::to_string(mode) + ", " + std::to_string(sizeof *classes.one));
            EXPECT_EQ(classes.one[i] == classes.two[j], LinesEqual(one.table()[i], two.table()[j]));
            EXPECT_EQ(classes.one[i] == classes.one[j], LinesEqual(one.table()[i], one.table()[j]));
          }
        }
        FreeLineClasses(classes);
      };
      check(BuildLineClasses(one.table(), n, two.table(), n));
      check(BuildWideLineClasses(one.table(), n, two.table(), n));
    }
  }
}

struct SignCase {
  const char* one;
  const char* two;
  int count;
  int exact, folded;  // sign of each comparison
};

constexpr SignCase kSignCases[] = {
    {"a", "b", 1, -1, -1},
    {"b", "a", 1, 1, 1},
    {"B", "a", 1, -1, 1},
    {"Z", "[", 1, -1, 1},
    {"\x80", "a", 1, 1, 1},
    {"aBc", "AbC", 3, 1, 0},
    {"xa", "yb", 0, 0, 0},
    {"ab", "ac", 1, 0, 0},
    {"\xff", "\x01", 1, 1, 1},
    // One word, two words, words that overlap; past eight bytes whole words
    // are compared first.
    {"abcdefgh", "abcdefgi", 8, -1, -1},
    {"abcdefgh\x80", "abcdefgh\x7f", 9, 1, 1},
    {"abXdefghijkl", "abYdefghijkX", 12, -1, -1},
    {"abcdefghijkl", "abcdefghijkL", 12, 1, 0},
    {"abcdefghijklmnop", "abcdefghijklmnoP", 16, 1, 0},
    {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPq", 17, 1, 0},
    {"abcdefgh12345678x", "abcdefgh12345678y", 17, -1, -1},
    {"ABCDEFGH@", "abcdefgh`", 9, -1, -1},
    {"abcdefgh\xC1", "abcdefgh\xE1", 9, -1, -1},
};

// Lines packed back to back as the loader packs them, in areas that start a
// new one at each line named in `breaks`; leading blanks become the indent.
class PackedLines {
 public:
  PackedLines(const std::vector<std::string>& lines, std::initializer_list<size_t> breaks = {}) {
    areas_.emplace_back();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (std::find(breaks.begin(), breaks.end(), i) != breaks.end()) areas_.emplace_back();
      size_t indent = lines[i].find_first_not_of(' ');
      if (indent == std::string::npos) indent = lines[i].size();
      std::vector<uint8_t> record = Record(static_cast<int16_t>(indent), lines[i].substr(indent));
      areas_.back().insert(areas_.back().end(), record.begin(), record.end());
    }
    for (const std::vector<uint8_t>& area : areas_) {
      for (size_t offset = 0; offset < area.size();
           offset += sizeof(LineHeader) + LineLength(area.data() + offset + sizeof(LineHeader))) {
        refs_.push_back(area.data() + offset + sizeof(LineHeader));
      }
    }
  }
  LineRef* table() { return refs_.data(); }
  int count() const { return static_cast<int>(refs_.size()); }

 private:
  std::vector<std::vector<uint8_t>> areas_;
  std::vector<LineRef> refs_;
};

struct AgreementCase {
  std::vector<std::string> one, two;
  std::initializer_list<size_t> breaksOne, breaksTwo;
  bool plain, ignoreLeading, ignoreCase;  // expected under no option, /I, /K
};

// Agreement is LinesEqual line by line, whether the records lie in one
// piece, in pieces that end at other lines in each file, or apart.
TEST_F(LineEqualityTest, LinesAgreeInOrderAsLinesEqualDoes) {
  const std::vector<std::string> text = {"int a;", "", "  if (a) {", "    b();", "  }", ""};
  std::vector<std::string> capitals = text;
  capitals[3] = "    B();";
  std::vector<std::string> shifted = text;
  shifted[2] = "if (a) {";
  std::vector<std::string> changed = text;
  changed[5] = "x";
  const AgreementCase cases[] = {
      {text, text, {}, {}, true, true, true},
      {text, text, {2}, {4}, true, true, true},
      {text, text, {1, 2, 3, 4, 5}, {3}, true, true, true},
      {text, capitals, {}, {}, false, false, true},
      {text, capitals, {}, {2}, false, false, true},
      {text, shifted, {}, {}, false, true, false},
      {text, changed, {}, {}, false, false, false},
      {text, changed, {3}, {}, false, false, false},
      {text, {"int a;", "", "  if (a) {", "    b();", "  }"}, {}, {}, false, false, false},
      {{"x"}, {"x"}, {}, {}, true, true, true},
  };
  for (const AgreementCase& test : cases) {
    PackedLines one(test.one, test.breaksOne);
    PackedLines two(test.two, test.breaksTwo);
    const bool expected[] = {test.plain, test.ignoreLeading, test.ignoreCase};
    for (int mode = 0; mode < 3; ++mode) {
      settings.ignoreLeading = mode == 1;
      settings.ignoreCase = mode == 2;
      SelectCompareText();
      EXPECT_EQ(LinesAgreeInOrder(one.table(), one.count(), two.table(), two.count()),
                expected[mode])
          << "case " << &test - cases << ", mode " << mode;
    }
  }
  // File two's lines may be file one's own records, the others its own.
  PackedLines one(text);
  PackedLines tail({"", "x"});
  std::vector<LineRef> two(one.table(), one.table() + one.count());
  EXPECT_TRUE(LinesAgreeInOrder(one.table(), one.count(), two.data(), one.count()));
  two.back() = tail.table()[0];
  EXPECT_TRUE(LinesAgreeInOrder(one.table(), one.count(), two.data(), one.count()));
  two.back() = tail.table()[1];
  EXPECT_FALSE(LinesAgreeInOrder(one.table(), one.count(), two.data(), one.count()));
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST_F(LineEqualityTest, ComparisonSignsTreatBytesAsUnsigned) {
  for (const SignCase& test : kSignCases) {
    auto one = reinterpret_cast<const uint8_t*>(test.one);
    auto two = reinterpret_cast<const uint8_t*>(test.two);
    EXPECT_EQ(Sign(CompareExact(one, two, test.count)), test.exact) << test.one << " " << test.two;
    EXPECT_EQ(Sign(CompareFolded(one, two, test.count)), test.folded)
        << test.one << " " << test.two;
  }
}

}  // namespace
