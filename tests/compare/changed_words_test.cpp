#include "compare/changed_words.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "support/stored_lines.h"

namespace {

class ChangedWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { settings = Settings{}; }
  void TearDown() override { settings = Settings{}; }
};

// The line's full form with each marked span in brackets.
std::string Bracketed(const std::string& full, const std::vector<TextSpan>& spans) {
  std::string out;
  int at = 0;
  for (const TextSpan& span : spans) {
    out += full.substr(at, span.begin - at) + "[" + full.substr(span.begin, span.end - span.begin) +
           "]";
    at = span.end;
  }
  return out + full.substr(at);
}

// Both lines with what the word script marks in them.
std::pair<std::string, std::string> Marked(const std::string& one, const std::string& two) {
  StoredLines lines({one, two});
  std::vector<TextSpan> spansOne(MarkCapacity(lines.table()[0]));
  std::vector<TextSpan> spansTwo(MarkCapacity(lines.table()[1]));
  WordMarks marks{spansOne.data(), 0, spansTwo.data(), 0};
  EXPECT_TRUE(MarkChangedWords(lines.table()[0], lines.table()[1], marks));
  spansOne.resize(marks.oneCount);
  spansTwo.resize(marks.twoCount);
  return {Bracketed(one, spansOne), Bracketed(two, spansTwo)};
}

struct MarkCase {
  const char* one;
  const char* two;
  uint8_t ignoreLeading, ignoreCase;
  const char* markedOne;
  const char* markedTwo;
};

constexpr MarkCase kMarkCases[] = {
    // a changed word, and only it
    {"int count = 0;", "int total = 0;", 0, 0, "int [count] = 0;", "int [total] = 0;"},
    // words inserted, then deleted: the blank and the comma join the word
    {"f(a)", "f(a, b)", 0, 0, "f(a)", "f(a[, b])"},
    {"b;", "a b;", 0, 0, "b;", "[a ]b;"},
    {"call(x, y, z);", "call(x, z);", 0, 0, "call(x, [y, ]z);", "call(x, z);"},
    // a digit run and an underscore stay inside their word
    {"max_1 = 10", "max_2 = 10", 0, 0, "[max_1] = 10", "[max_2] = 10"},
    // blanks inside the line, and leading blanks unless /I
    {"a  b", "a b", 0, 0, "a[  ]b", "a[ ]b"},
    {"  x = 1", "    x = 1", 0, 0, "[  ]x = 1", "[    ]x = 1"},
    {"  x = 1", "    x = 1", 1, 0, "  x = 1", "    x = 1"},
    {"  x = 1", "    x = 2", 1, 0, "  x = [1]", "    x = [2]"},
    // letter case only under /K
    {"Foo bar", "foo baz", 0, 0, "[Foo] [bar]", "[foo] [baz]"},
    {"Foo bar", "foo baz", 0, 1, "Foo [bar]", "foo [baz]"},
    // a UTF-8 character is one word, never split into bytes
    {"caf\xC3\xA9!", "cafe!", 0, 0, "[caf\xC3\xA9]!", "[cafe]!"},
    {"x\xC3\xA9y", "x\xC3\xA8y", 0, 0, "x[\xC3\xA9]y", "x[\xC3\xA8]y"},
    // a byte that begins no character is a word of its own
    {"a\xFF", "a\xFE", 0, 0, "a[\xFF]", "a[\xFE]"},
};

TEST_F(ChangedWordsTest, MarksTheWordsAShortestScriptChanges) {
  for (const MarkCase& c : kMarkCases) {
    settings.ignoreLeading = c.ignoreLeading;
    settings.ignoreCase = c.ignoreCase;
    const auto [one, two] = Marked(c.one, c.two);
    EXPECT_EQ(one, c.markedOne) << c.one << " | " << c.two;
    EXPECT_EQ(two, c.markedTwo) << c.one << " | " << c.two;
  }
}

TEST_F(ChangedWordsTest, GivesUpBeyondTheEditLimit) {
  std::string one;
  std::string two;
  for (int i = 0; i < kMaxWordEdits; ++i) {
    one += "a ";
    two += "b ";
  }
  StoredLines lines({one, two});
  std::vector<TextSpan> spansOne(MarkCapacity(lines.table()[0]));
  std::vector<TextSpan> spansTwo(MarkCapacity(lines.table()[1]));
  WordMarks marks{spansOne.data(), -1, spansTwo.data(), -1};
  EXPECT_FALSE(MarkChangedWords(lines.table()[0], lines.table()[1], marks));
  EXPECT_EQ(marks.oneCount, 0);
  EXPECT_EQ(marks.twoCount, 0);
  EXPECT_FALSE(LinesResemble(lines.table()[0], lines.table()[1]));
}

// Half of the text other than blanks, shared by both lines, is enough.
TEST_F(ChangedWordsTest, LinesResembleWhenEachSharesHalfItsText) {
  struct Case {
    const char* one;
    const char* two;
    bool resemble;
  };
  constexpr Case kCases[] = {
      {"abcd efgh", "abcd wxyz", true},        // 4 of 8 each
      {"abcd efghi", "abcd wxyzv", false},     // 4 of 9
      {"abcd", "abcd plus much more", false},  // all of one, a fifth of two
      {"a    b    c", "a b c", true},          // blanks are not text
      {"", "", true},
      {"x", "", false},
  };
  for (const Case& c : kCases) {
    StoredLines lines({c.one, c.two});
    EXPECT_EQ(LinesResemble(lines.table()[0], lines.table()[1]), c.resemble)
        << c.one << " | " << c.two;
  }
}

std::vector<std::pair<int, int>> Pairs(const std::vector<std::string>& deleted,
                                       const std::vector<std::string>& inserted) {
  StoredLines one(deleted);
  StoredLines two(inserted);
  std::vector<LinePair> pairs(std::min(deleted.size(), inserted.size()) + 1);
  const int count =
      PairChangedLines(one.table(), one.count(), two.table(), two.count(), pairs.data());
  std::vector<std::pair<int, int>> result;
  for (int i = 0; i < count; ++i) result.emplace_back(pairs[i].one, pairs[i].two);
  return result;
}

using PairList = std::vector<std::pair<int, int>>;

TEST_F(ChangedWordsTest, PairsResemblingLinesInOrder) {
  struct Case {
    std::vector<std::string> deleted;
    std::vector<std::string> inserted;
    PairList pairs;
  };
  const Case kCases[] = {
      // runs of equal length that all resemble: one to one
      {{"int a = 1;", "int b = 2;"}, {"int a = 3;", "int b = 4;"}, {{0, 0}, {1, 1}}},
      // equal length, but a line resembles none at its place
      {{"alpha beta gamma", "one two three"}, {"one two four", "zzz"}, {{1, 0}}},
      // unequal runs, with lines that resemble nothing
      {{"x = compute(a, b);", "return x;"},
       {"// a new comment", "x = compute(a, c);", "log(x);", "return x + 1;"},
       {{0, 1}, {1, 3}}},
      {{"first line here", "second"}, {"first line there"}, {{0, 0}}},
      // a line that two lines resemble is paired once, and so are the others
      {{"alpha beta one", "gamma delta two"},
       {"alpha beta uno", "gamma delta dos", "gamma delta two!"},
       {{0, 0}, {1, 2}}},
      {{"nothing alike"}, {"completely different text"}, {}},
      {{"q"}, {}, {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Pairs(c.deleted, c.inserted), c.pairs);
}

// Pairs never cross: of two pairs that would, only one is taken.
TEST_F(ChangedWordsTest, PairsNeverCross) {
  const PairList pairs = Pairs({"aaa bbb", "ccc ddd"}, {"ccc ddd eee", "aaa bbb fff"});
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_TRUE(pairs[0] == std::make_pair(0, 1) || pairs[0] == std::make_pair(1, 0));
}

// Long runs are paired block by block: the pairs still run in order, each
// of resembling lines, and only lines near a block's edge are lost.
TEST_F(ChangedWordsTest, PairsLongRunsInOrder) {
  std::vector<std::string> deleted;
  std::vector<std::string> inserted{"a line that is new"};
  for (int i = 0; i < 3 * kPairingBlock; ++i) {
    deleted.push_back("value_" + std::to_string(i) + " = old(" + std::to_string(i) + ");");
    inserted.push_back("value_" + std::to_string(i) + " = new(" + std::to_string(i) + ");");
  }
  const PairList pairs = Pairs(deleted, inserted);
  EXPECT_GE(pairs.size(), deleted.size() - 3);
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].second, pairs[i].first + 1);
    if (i > 0) {
      EXPECT_LT(pairs[i - 1].first, pairs[i].first);
    }
  }
}

}  // namespace
