#include "compare/edit_search.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"
#include "search_run.h"
#include "support/stored_lines.h"

namespace {

using ::testing::ExitedWithCode;

std::vector<Node> Search(const std::string& one, const std::string& two) {
  StoredLines linesOne(CharacterLines(one));
  StoredLines linesTwo(CharacterLines(two));
  return SearchRuns(linesOne, linesTwo);
}

struct ListCase {
  const char* one;
  const char* two;
  std::vector<Node> runs;  // end node last
};

class EditSearchTest : public CompareTest {};

TEST_F(EditSearchTest, EditListsOfWorkedExamples) {
  const ListCase cases[] = {
      // a is kept: b is inserted before it and the second b deleted after it.
      {"ab", "ba", {{0, 1, 1, 2}, {2, 2, 2, 2}}},
      // One-line files record nothing; the end node looks like the marker.
      {"a", "a", {{1, 1, 1, 1}}},
      {"a", "b", {{1, 1, 1, 1}}},
      // Equal files: the identical marker (1, 1, N1, N2).
      {"abc", "abc", {{1, 1, 3, 3}, {3, 3, 3, 3}}},
      // Files that differ only in their first line give a real run of that form.
      {"xbc", "ybc", {{1, 1, 3, 3}, {3, 3, 3, 3}}},
      // One edit: the common lines before it and after it.
      {"abc", "abcd", {{0, 0, 3, 3}, {3, 4, 3, 4}}},
      {"bcd", "abcd", {{0, 1, 3, 4}, {3, 4, 3, 4}}},
      {"abxcd", "abcd", {{0, 0, 2, 2}, {3, 2, 5, 4}, {5, 4, 5, 4}}},
      {"abcd", "abxcd", {{0, 0, 2, 2}, {2, 3, 4, 5}, {4, 5, 4, 5}}},
      // Nothing in common.
      {"ab", "xyz", {{2, 3, 2, 3}}},
      // An empty middle snake, and one edit solved directly on each side of it.
      {"axb", "ayb", {{0, 0, 1, 1}, {2, 2, 3, 3}, {3, 3, 3, 3}}},
  };
  for (const ListCase& test : cases) {
    EXPECT_EQ(Search(test.one, test.two), test.runs) << test.one << " / " << test.two;
  }
}

TEST_F(EditSearchTest, LinesCompareUnderTheOptions) {
  settings.ignoreLeading = 1;
  settings.ignoreCase = 1;
  StoredLines one({"  Alpha", "beta", "gamma"});
  StoredLines two({"alpha", "    BETA", "Gamma"});
  EXPECT_EQ(SearchRuns(one, two), (std::vector<Node>{{1, 1, 3, 3}, {3, 3, 3, 3}}));
}

struct BoundCase {
  int limit;
  const char* one;
  const char* two;
  bool passes;
};

constexpr BoundCase kBoundCases[] = {
    {0, "ab", "ab", true}, {0, "a", "b", false},  {1, "ab", "abc", true}, {1, "abc", "ab", true},
    {1, "a", "b", false},  {2, "a", "b", true},   {2, "ab", "c", false},  {2, "abc", "c", true},
    {3, "ab", "c", true},  {3, "abc", "c", true}, {3, "ab", "cd", false}, {3, "abc", "de", false},
};

TEST_F(EditSearchTest, EditDistanceLimit) {
  for (const BoundCase& test : kBoundCases) {
    SCOPED_TRACE(::testing::Message()
                 << "/E" << test.limit << " " << test.one << " / " << test.two);
    settings.maxEditDistance = kNoEditLimit;
    std::vector<Node> unlimited = Search(test.one, test.two);
    settings.maxEditDistance = static_cast<uint16_t>(test.limit);
    if (test.passes) {
      EXPECT_EQ(Search(test.one, test.two), unlimited);
    } else {
      std::string message =
          "^Maximum edit distance of " + std::to_string(test.limit) + " exceeded\n$";
      EXPECT_EXIT(Search(test.one, test.two), ExitedWithCode(2), message);
    }
  }
}

// A single call on files with nothing in common and an even delta, which
// meets in the reverse pass of iteration N.
int DotsOfOneCall(int lines, uint8_t showWorking) {
  StoredLines one(std::vector<std::string>(lines, "a"));
  StoredLines two(std::vector<std::string>(lines, "b"));
  std::vector<int16_t> forward(SearchVectorSize(lines, lines), kUnwrittenForward);
  std::vector<int16_t> reverse(forward.size(), kUnwrittenReverse);
  settings.showWorking = showWorking;
  progressDots = 0;
  BuildLineClasses(one.table(), lines, two.table(), lines);
  EditSearch search{.classes = lineClasses,
                    .classOne = lineClassOne,
                    .classTwo = lineClassTwo,
                    .forwardVector = forward.data(),
                    .reverseVector = reverse.data(),
                    .hooks = kTestHooks,
                    .editLimit = kNoEditLimit,
                    .tail = nullptr,
                    .marks = nullptr,
                    .mark = 0};
  MiddleSnake snake = FindMiddleSnake(search, lineClassOne, lines, lineClassTwo, lines);
  FreeLineClasses();
  EXPECT_EQ(snake.d, 2 * lines);
  return progressDots;
}

TEST_F(EditSearchTest, ProgressDotsInIterationsZero160And320) {
  // lines = the last iteration of the call.
  const int cases[][2] = {{1, 1}, {159, 1}, {160, 2}, {319, 2}, {320, 3}};
  for (const auto& [lines, dots] : cases) EXPECT_EQ(DotsOfOneCall(lines, 1), dots) << lines;
  EXPECT_EQ(DotsOfOneCall(320, 0), 0);
}

int dotsAtBegin = 0;
int searchBeginnings = 0;

void NoteSearchBegins() {
  ++searchBeginnings;
  dotsAtBegin = progressDots;
}

// The driver starts the progress line when the search begins: once, before
// the first dot.
TEST_F(EditSearchTest, EveryCallStartsWithADot) {
  SearchHooks hooks = kTestHooks;
  hooks.searchBegins = NoteSearchBegins;
  StoredLines one(CharacterLines("axb"));
  StoredLines two(CharacterLines("ayb"));
  searchBeginnings = 0;
  dotsAtBegin = -1;
  // Three calls: the top level and one on each side of its empty middle snake.
  EditList list(SearchLines(one.table(), 3, two.table(), 3, BuildSearchClasses, hooks));
  EXPECT_EQ(progressDots, 3);
  EXPECT_EQ(searchBeginnings, 1);
  EXPECT_EQ(dotsAtBegin, 0);
  settings.showWorking = 0;
  progressDots = 0;
  Search("axb", "ayb");
  EXPECT_EQ(progressDots, 0);
}

// Files that agree line for line, repeated lines among them, search to the
// same list with the same dots whether their classes are exact or their
// indices; under /K lines may agree without being the same bytes.
TEST_F(EditSearchTest, AgreeingFilesSearchAsWithExactClasses) {
  const char* const texts[][2] = {
      {"a", "a"}, {"ab", "ab"}, {"aaaa", "aaaa"}, {"abcabba", "abcabba"}, {"aBcA", "AbCa"}};
  for (const auto& [textOne, textTwo] : texts) {
    settings.ignoreCase = std::string(textOne) != textTwo;
    StoredLines one(CharacterLines(textOne));
    StoredLines two(CharacterLines(textTwo));
    int n = one.count();
    progressDots = 0;
    EditList byIndex(SearchLines(one.table(), n, two.table(), n));
    int dotsByIndex = progressDots;
    ASSERT_TRUE(LinesAgreeInOrder(one.table(), n, two.table(), n)) << textOne;
    progressDots = 0;
    EditList exact(SearchLines(one.table(), n, two.table(), n,
                               [](const LineRef* a, int n1, const LineRef* b, int n2) {
                                 BuildLineClasses(a, n1, b, n2);
                               }));
    EXPECT_EQ(byIndex.runs(), exact.runs()) << textOne;
    EXPECT_EQ(dotsByIndex, progressDots) << textOne;
    EXPECT_EQ(progressDots, 1) << textOne;
  }
}

std::vector<void*> memoryFiller;

TEST_F(EditSearchTest, FailedNodeAllocationCallsTheHook) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not return null";
#else
  StoredLines one(CharacterLines("abc"));
  StoredLines two(CharacterLines("abc"));
  SearchHooks hooks = kTestHooks;
  // Once the search has all it needs, no address space is left for a node.
  hooks.searchBegins = [] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_AS, &limit);
    while (memoryFiller.size() < memoryFiller.capacity()) {
      void* block = std::malloc(sizeof(EditNode));
      if (block == nullptr) break;
      memoryFiller.push_back(block);
    }
  };
  hooks.outOfMemory = [] {
    std::fputs("no node\n", stderr);
    std::_Exit(2);
  };
  EXPECT_EXIT(
      {
        memoryFiller.reserve(1 << 20);
        SearchLines(one.table(), 3, two.table(), 3, BuildSearchClasses, hooks);
      },
      ExitedWithCode(2), "^no node\n$");
#endif
}

// Length of a longest common subsequence, by the textbook table.
int CommonLength(const std::string& one, const std::string& two) {
  std::vector<std::vector<int>> table(one.size() + 1, std::vector<int>(two.size() + 1, 0));
  for (size_t i = 1; i <= one.size(); ++i) {
    for (size_t j = 1; j <= two.size(); ++j) {
      table[i][j] = one[i - 1] == two[j - 1] ? table[i - 1][j - 1] + 1
                                             : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[one.size()][two.size()];
}

// Empty when the runs are a valid edit list of the pair whose script turns
// file one into file two; else what is wrong. Sets `common` to the number of
// common lines kept.
std::string CheckList(const std::string& one, const std::string& two, const std::vector<Node>& runs,
                      int& common) {
  int n1 = static_cast<int>(one.size());
  int n2 = static_cast<int>(two.size());
  if (runs.empty() || runs.back() != Node{n1, n2, n1, n2}) return "no end node";
  std::string edited;
  int previousOne = 0;
  int previousTwo = 0;
  common = 0;
  for (const Node& run : runs) {
    bool endNode = &run == &runs.back();
    int length = run.endOne - run.startOne;
    if (!endNode && (length < 1 || run.endTwo - run.startTwo != length)) return "bad run length";
    if (run.startOne < previousOne || run.startTwo < previousTwo) return "runs out of order";
    if (run.endOne > n1 || run.endTwo > n2) return "run outside the files";
    if (one.compare(run.startOne, length, two, run.startTwo, length) != 0) return "unequal run";
    edited += two.substr(previousTwo, run.startTwo - previousTwo);
    edited += one.substr(run.startOne, length);
    common += length;
    previousOne = run.endOne;
    previousTwo = run.endTwo;
  }
  if (edited != two) return "script gives " + edited;
  return "";
}

// The pass kinds this processor can run: one by one always, AVX2 when it has
// it (vectorPasses starts out true exactly then).
std::vector<bool> PassKinds() {
  static const bool hasVector = vectorPasses;
  return hasVector ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

// Both kinds on every call, however small.
class PassKindsTest : public CompareTest {
 protected:
  void SetUp() override {
    CompareTest::SetUp();
    vectorCallMinimum = 0;
  }
  void TearDown() override {
    vectorPasses = PassKinds().back();
    vectorCallMinimum = defaultVectorMinimum_;
    CompareTest::TearDown();
  }

 private:
  int defaultVectorMinimum_ = vectorCallMinimum;
};

TEST_F(PassKindsTest, RandomPairsGiveShortestScripts) {
  for (bool vector : PassKinds()) {
    vectorPasses = vector;
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; ++round) {
      std::string one = RandomLetters(random);
      std::string two = RandomLetters(random);
      SCOPED_TRACE(one + " / " + two + (vector ? " (AVX2)" : ""));
      settings.maxEditDistance = kNoEditLimit;
      std::vector<Node> runs = Search(one, two);
      int n = static_cast<int>(one.size());
      int distance;
      if (one == two) {
        std::vector<Node> expected{{n, n, n, n}};
        if (n > 1) expected.insert(expected.begin(), Node{1, 1, n, n});
        ASSERT_EQ(runs, expected);
        distance = 0;
      } else {
        int common = 0;
        ASSERT_EQ(CheckList(one, two, runs, common), "");
        ASSERT_EQ(common, CommonLength(one, two));
        distance = n + static_cast<int>(two.size()) - 2 * common;
      }
      // A limit equal to the distance lets the same search through.
      settings.maxEditDistance = static_cast<uint16_t>(distance);
      ASSERT_EQ(Search(one, two), runs) << "/E" << distance;
    }
  }
}

// Longer pairs, many of them edited copies, some of very unequal lengths, so
// that rows hold many groups of 16 diagonals, some wholly outside the
// rectangle, and snakes run past 16 lines: both kinds of pass keep the same
// runs and write the same dots, and the script is a shortest one.
TEST_F(PassKindsTest, LongerPairsGiveTheSameRunsAndDotsInBothPasses) {
  if (PassKinds().size() < 2) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(20250102);
  // Many rounds: a group of diagonals that reads one left behind outside the
  // rectangle shows only in a few layouts. The sanitizers, which look for
  // other faults, make do with fewer.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 500;
#else
  constexpr int kRounds = 3000;
#endif
  for (int round = 0; round < kRounds; ++round) {
    unsigned letters = 2 + random() % 3;
    auto randomText = [&](unsigned longest) {
      std::string text(random() % longest, ' ');
      for (char& c : text) c = static_cast<char>('a' + random() % letters);
      return text;
    };
    std::string one = randomText(300);
    std::string two;
    if (random() % 2 == 0) {
      // Often one short file against a long one, which leaves whole groups
      // of diagonals past the rectangle.
      two = randomText(random() % 2 == 0 ? 30 : 300);
      if (random() % 2 == 0) std::swap(one, two);
    } else {
      // About one line in 40 deleted, one changed, one inserted before.
      for (char c : one) {
        unsigned edit = random() % 40;
        if (edit == 0) continue;
        if (edit == 1) two += static_cast<char>('a' + random() % letters);
        two += edit == 2 ? static_cast<char>('a' + random() % letters) : c;
      }
    }
    SCOPED_TRACE(one + " / " + two);
    std::vector<Node> runs[2];
    int dots[2];
    for (int kind = 0; kind < 2; ++kind) {
      vectorPasses = kind == 1;
      progressDots = 0;
      runs[kind] = Search(one, two);
      dots[kind] = progressDots;
    }
    ASSERT_EQ(runs[0], runs[1]);
    ASSERT_EQ(dots[0], dots[1]);
    if (one != two && round % 10 == 0) {
      int common = 0;
      ASSERT_EQ(CheckList(one, two, runs[0], common), "");
      ASSERT_EQ(common, CommonLength(one, two));
    }
  }
}

// Stretches with no line in common: solved without their passes, and through
// the passes, to the same list and dots, and to the same end at the limit.
class MatchFreeTest : public CompareTest {
 protected:
  void TearDown() override {
    matchFreeMinimum = defaultMinimum_;
    CompareTest::TearDown();
  }

 private:
  int defaultMinimum_ = matchFreeMinimum;
};

// What a search made: its runs, the dots it asked for, and whether the limit
// stopped it (then no runs).
struct Outcome {
  std::vector<Node> runs;
  int dots;
  bool stopped;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.dots << " dots, " << (outcome.stopped ? "stopped" : "ran") << ", runs";
  for (const Node& run : outcome.runs) {
    *out << " ";
    PrintTo(run, out);
  }
}

// The limit's hook in JumpingSearch: straight back to the test. The frames it
// leaves hold nothing to destroy; what the search allocated stays behind,
// which only a test that ends its process without a leak check can afford.
jmp_buf limitReached;
[[noreturn]] void JumpBack() { std::longjmp(limitReached, 1); }

Outcome JumpingSearch(const std::string& one, const std::string& two, int minimum) {
  static std::vector<Node> runs;
  StoredLines linesOne(CharacterLines(one));
  StoredLines linesTwo(CharacterLines(two));
  std::vector<int16_t> forward(SearchVectorSize(linesOne.count(), linesTwo.count()),
                               kUnwrittenForward);
  std::vector<int16_t> reverse(forward.size(), kUnwrittenReverse);
  SearchHooks hooks = kTestHooks;
  hooks.boundExceeded = JumpBack;
  matchFreeMinimum = minimum;
  progressDots = 0;
  runs.clear();
  if (setjmp(limitReached) != 0) {
    FreeLineClasses();
    return Outcome{{}, progressDots, true};
  }
  EditList list(SearchEditList(linesOne.table(), linesOne.count(), linesTwo.table(),
                               linesTwo.count(), settings.maxEditDistance, hooks,
                               SearchSetup{BuildSearchClasses, forward.data(), reverse.data()}));
  return Outcome{list.runs(), progressDots, false};
}

// Search with stretches of `minimum` lines or more solved without their
// passes (kNoMatchFreeSolving: none); searchCounts then counts this search
// alone.
Outcome SearchWith(const std::string& one, const std::string& two, int minimum) {
  matchFreeMinimum = minimum;
  searchCounts = SearchCounts{};
  progressDots = 0;
  std::vector<Node> runs = Search(one, two);
  return Outcome{std::move(runs), progressDots, false};
}

// Every length up to 60 on either side, and a few long enough for dots past
// the first, at no limit and at limits of the distance and one more.
TEST_F(MatchFreeTest, SolvedAsThePassesSolveThem) {
  std::vector<std::pair<int, int>> sizes;
  for (int n = 1; n <= 60; ++n)
    for (int m = 1; m <= 60; ++m) sizes.emplace_back(n, m);
  for (auto size : {std::pair{400, 7}, {7, 400}, {500, 500}, {333, 334}, {1000, 1}, {2, 999}})
    sizes.push_back(size);
  for (auto [n, m] : sizes) {
    std::string one(n, 'a');
    std::string two;
    for (int i = 0; i < m; ++i) two += static_cast<char>('b' + i % 3);
    for (int limit : {static_cast<int>(kNoEditLimit), n + m, n + m + 1}) {
      SCOPED_TRACE(::testing::Message() << n << " / " << m << " /E" << limit);
      settings.maxEditDistance = static_cast<uint16_t>(limit);
      const Outcome passes = SearchWith(one, two, kNoMatchFreeSolving);
      const Outcome solved = SearchWith(one, two, 2);
      ASSERT_EQ(solved.runs, passes.runs);
      ASSERT_EQ(solved.dots, passes.dots);
      ASSERT_EQ(searchCounts.matchFreeStretches, 1);
      ASSERT_EQ(passes.runs, (std::vector<Node>{{n, m, n, m}}));
    }
  }
}

// A limit one below the distance: both ways stop after the same dots.
TEST_F(MatchFreeTest, StoppedAtTheLimitAsThePassesStop) {
  EXPECT_EXIT(
      {
        std::string mismatch;
        for (int n = 1; n <= 60 && mismatch.empty(); ++n) {
          for (int m = 1; m <= 60 && mismatch.empty(); ++m) {
            std::string one(n, 'a');
            std::string two(m, 'b');
            settings.maxEditDistance = static_cast<uint16_t>(n + m - 1);
            Outcome passes = JumpingSearch(one, two, kNoMatchFreeSolving);
            Outcome solved = JumpingSearch(one, two, 2);
            if (!passes.stopped || !(solved == passes)) {
              mismatch = std::to_string(n) + " / " + std::to_string(m) + ": " +
                         ::testing::PrintToString(solved) + " against " +
                         ::testing::PrintToString(passes);
            }
          }
        }
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// Pairs that share few lines, so that many stretches of the recursion have
// none in common, some of them long: the same list and dots either way.
TEST_F(MatchFreeTest, PairsWithFewLinesInCommon) {
  std::mt19937 random(20260101);
  int solved = 0;
  for (int round = 0; round < 1500; ++round) {
    auto text = [&](char first, int letters, int longest) {
      std::string text(random() % longest, ' ');
      for (char& c : text) c = static_cast<char>(first + random() % letters);
      return text;
    };
    // File one over a to h, file two over g to p: only g and h can match.
    std::string one = text('a', 8, 200);
    std::string two = text('g', 10, 200);
    SCOPED_TRACE(one + " / " + two);
    const Outcome passes = SearchWith(one, two, kNoMatchFreeSolving);
    const Outcome closedForm = SearchWith(one, two, 2);
    ASSERT_EQ(closedForm.runs, passes.runs);
    ASSERT_EQ(closedForm.dots, passes.dots);
    solved += searchCounts.matchFreeStretches > 0;
  }
  EXPECT_GT(solved, 1000) << "few pairs reached a stretch with nothing in common";
}

// Calls with a bound, from their first iteration on, against the same
// calls without: the same runs and dots, and the same end at a limit.
class CostBoundTest : public CompareTest {
 protected:
  void SetUp() override {
    CompareTest::SetUp();
    boundStartIteration = 0;
  }
  void TearDown() override {
    costBounds = true;
    boundStartIteration = defaultStart_;
    vectorPasses = PassKinds().back();
    CompareTest::TearDown();
  }

 public:
  // File one over a to d with a few lines that file two lacks (digits);
  // file two an edited copy, its new and changed lines mostly letters that
  // file one lacks (upper case), so that the bounds have lines to count, and
  // some of them repeated lines, so that they are not exact.
  static std::pair<std::string, std::string> EditedPair(std::mt19937& random) {
    std::string one(random() % 300, ' ');
    for (char& c : one) {
      c = random() % 10 == 0 ? static_cast<char>('0' + random() % 10)
                             : static_cast<char>('a' + random() % 4);
    }
    auto fresh = [&]() {
      return random() % 3 == 0 ? static_cast<char>('a' + random() % 4)
                               : static_cast<char>('A' + random() % 26);
    };
    unsigned rate = 3 + random() % 20;  // about one line in `rate` is edited
    std::string two;
    for (char c : one) {
      unsigned edit = random() % (3 * rate);
      if (edit == 0) continue;         // deleted
      if (edit == 1) two += fresh();   // a line inserted before
      two += edit == 2 ? fresh() : c;  // changed, or kept
    }
    return {one, two};
  }

 private:
  int defaultStart_ = boundStartIteration;
};

TEST_F(CostBoundTest, BoundedCallsKeepTheRunsAndDots) {
  std::mt19937 random(20261222);
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 400;
#else
  constexpr int kRounds = 2000;
#endif
  int bounded = 0;
  for (bool vector : PassKinds()) {
    vectorPasses = vector;
    for (int round = 0; round < kRounds; ++round) {
      auto [one, two] = EditedPair(random);
      if (round % 4 == 0) two = RandomLetters(random) + two.substr(0, two.size() / 2);
      SCOPED_TRACE(one + " / " + two + (vector ? " (AVX2)" : ""));
      costBounds = false;
      const Outcome unbounded = SearchWith(one, two, 48);
      costBounds = true;
      const Outcome withBounds = SearchWith(one, two, 48);
      ASSERT_EQ(withBounds.runs, unbounded.runs);
      ASSERT_EQ(withBounds.dots, unbounded.dots);
      bounded += searchCounts.boundedCalls > 1;
    }
  }
  // The whole files and at least one side of a middle snake.
  EXPECT_GT(bounded, kRounds / 2) << "few searches bounded a side of a middle snake";
}

// The first pair whose search at limits of its distance, one less and one
// more, differs between two ways of running it (`oneWay` and `otherWay` set
// them up), or stops where it should not: what each way gave. Empty when all
// agree.
std::string FirstDifferenceAtLimits(uint32_t seed, int rounds, void (*oneWay)(),
                                    void (*otherWay)()) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    auto [one, two] = CostBoundTest::EditedPair(random);
    settings.maxEditDistance = kNoEditLimit;
    oneWay();
    Outcome free = JumpingSearch(one, two, 48);
    int common = 0;
    for (const Node& run : free.runs) common += run.endOne - run.startOne;
    // Identical files carry the marker run, and no edits.
    int distance = one == two ? 0 : static_cast<int>(one.size() + two.size()) - 2 * common;
    for (int limit : {distance - 1, distance, distance + 1}) {
      if (limit < 0) continue;
      settings.maxEditDistance = static_cast<uint16_t>(limit);
      oneWay();
      Outcome first = JumpingSearch(one, two, 48);
      otherWay();
      Outcome second = JumpingSearch(one, two, 48);
      if (!(second == first) || first.stopped != (limit < distance)) {
        return one + " / " + two + " /E" + std::to_string(limit) + ": " +
               ::testing::PrintToString(second) + " against " + ::testing::PrintToString(first);
      }
    }
  }
  return "";
}

void Unbounded() { costBounds = false; }
void Bounded() { costBounds = true; }

TEST_F(CostBoundTest, BoundedCallsStopAtTheLimitAsUnboundedOnes) {
  EXPECT_EXIT(
      {
        std::string mismatch = FirstDifferenceAtLimits(20261223, 300, Unbounded, Bounded);
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// Calls shared with a second thread against the same calls alone: the same
// runs and dots, and the same end at a limit. Sharing from the first
// iterations on reaches small calls and many exchanges; waiting no time at
// all for the other thread makes the calling one go on alone often.
class SharedCallTest : public CostBoundTest {
 protected:
  void SetUp() override {
    CostBoundTest::SetUp();
    vectorCallMinimum = 0;
  }
  void TearDown() override {
    sharedIterationMinimum = defaultMinimum_;
    sharedWaitLimit = defaultWait_;
    vectorCallMinimum = defaultVectorMinimum_;
    CostBoundTest::TearDown();
  }

 private:
  int defaultMinimum_ = sharedIterationMinimum;
  int64_t defaultWait_ = sharedWaitLimit;
  int defaultVectorMinimum_ = vectorCallMinimum;
};

TEST_F(SharedCallTest, SharedCallsKeepTheRunsAndDots) {
  if (PassKinds().size() < 2) GTEST_SKIP() << "calls are shared only with the vector passes";
  std::mt19937 random(20261224);
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 150;
#else
  constexpr int kRounds = 600;
#endif
  for (int round = 0; round < kRounds; ++round) {
    auto [one, two] = EditedPair(random);
    if (round % 3 == 0) two = RandomLetters(random) + two.substr(0, two.size() / 2);
    // Bounds narrow the bands of many calls, which then stay alone.
    costBounds = round % 2 == 0;
    sharedIterationMinimum = kNoSharedCalls;
    const Outcome alone = SearchWith(one, two, 48);
    for (int minimum : {1, 3, 40}) {
      for (int64_t wait : {int64_t{0}, int64_t{1'000'000'000}}) {
        SCOPED_TRACE(::testing::Message()
                     << one << " / " << two << " from " << minimum << ", waiting " << wait);
        sharedIterationMinimum = minimum;
        sharedWaitLimit = wait;
        const Outcome shared = SearchWith(one, two, 48);
        ASSERT_EQ(shared.runs, alone.runs);
        ASSERT_EQ(shared.dots, alone.dots);
      }
    }
  }
}

void Alone() { sharedIterationMinimum = kNoSharedCalls; }
void SharedFromTheStart() { sharedIterationMinimum = 2; }

TEST_F(SharedCallTest, SharedCallsStopAtTheLimitAsLoneOnes) {
  if (PassKinds().size() < 2) GTEST_SKIP() << "calls are shared only with the vector passes";
  costBounds = false;
  EXPECT_EXIT(
      {
        std::string mismatch = FirstDifferenceAtLimits(20261225, 150, Alone, SharedFromTheStart);
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

}  // namespace
