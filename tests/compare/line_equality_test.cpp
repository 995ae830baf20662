#include "compare/line_equality.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings.h"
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

struct SignCase {
  const char* one;
  const char* two;
  int count;
  int exact, folded;  // sign of each comparison
};

constexpr SignCase kSignCases[] = {
    {"a", "b", 1, -1, -1},  {"b", "a", 1, 1, 1},     {"B", "a", 1, -1, 1},
    {"Z", "[", 1, -1, 1},   {"\x80", "a", 1, 1, 1},  {"aBc", "AbC", 3, 1, 0},
    {"xa", "yb", 0, 0, 0},  {"ab", "ac", 1, 0, 0},   {"\xff", "\x01", 1, 1, 1},
};

int Sign(int value) { return (value > 0) - (value < 0); }

TEST_F(LineEqualityTest, ComparisonSignsTreatBytesAsUnsigned) {
  for (const SignCase& test : kSignCases) {
    auto one = reinterpret_cast<const uint8_t*>(test.one);
    auto two = reinterpret_cast<const uint8_t*>(test.two);
    EXPECT_EQ(Sign(CompareExact(one, two, test.count)), test.exact) << test.one << " " << test.two;
    EXPECT_EQ(Sign(CompareFolded(one, two, test.count)), test.folded) << test.one << " " << test.two;
  }
}

}  // namespace
