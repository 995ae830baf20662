#include "compare/edit_search.h"

#include <gtest/gtest.h>
#include <sched.h>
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
#include "compare/cost_bounds.h"
#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"
#include "search_run.h"
#include "support/stored_lines.h"

namespace {

using ::testing::ExitedWithCode;

std::vector<Node> Search(const std::string& one, const std::string& two,
                         const SearchSetup& setup = {}) {
  StoredLines linesOne(CharacterLines(one));
  StoredLines linesTwo(CharacterLines(two));
  return SearchRuns(linesOne, linesTwo, setup);
}

SearchSetup SetupWith(const SearchTuning& tuning, SearchCounts* counts = nullptr) {
  SearchSetup setup;
  setup.tuning = tuning;
  setup.counts = counts;
  return setup;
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
    settings.maxEditDistance = static_cast<int32_t>(test.limit);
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
int DotsOfOneCall(int lines) {
  StoredLines one(std::vector<std::string>(lines, "a"));
  StoredLines two(std::vector<std::string>(lines, "b"));
  std::vector<int16_t> forward(SearchVectorSize(lines, lines), kUnwrittenForward);
  std::vector<int16_t> reverse(forward.size(), kUnwrittenReverse);
  progressDots = 0;
  const LineClasses classes = BuildLineClasses(one.table(), lines, two.table(), lines);
  SearchCounts counts{};
  EditSearch search{.classes = classes.block,
                    .classOne = classes.one,
                    .classTwo = classes.two,
                    .forwardVector = forward.data(),
                    .reverseVector = reverse.data(),
                    .hooks = kTestHooks,
                    .editLimit = kNoEditLimit,
                    .tail = nullptr,
                    .marks = nullptr,
                    .mark = 0,
                    .tuning = {.sharedIterationMinimum = kNoSharedCalls},
                    .counts = &counts,
                    .vectorSize = static_cast<int>(forward.size())};
  MiddleSnake snake = FindMiddleSnake(search, classes.one, lines, classes.two, lines);
  FreeLineClasses(classes);
  EXPECT_EQ(snake.d, 2 * lines);
  return progressDots;
}

// Whether the dots are shown is the driver's affair: the search asks for
// them all.
TEST_F(EditSearchTest, ProgressDotsInIterationsZero160And320) {
  // lines = the last iteration of the call.
  const int cases[][2] = {{1, 1}, {159, 1}, {160, 2}, {319, 2}, {320, 3}};
  for (const auto& [lines, dots] : cases) EXPECT_EQ(DotsOfOneCall(lines), dots) << lines;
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
  EditList list(SearchLines(one.table(), 3, two.table(), 3, {}, hooks));
  EXPECT_EQ(progressDots, 3);
  EXPECT_EQ(searchBeginnings, 1);
  EXPECT_EQ(dotsAtBegin, 0);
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
    SearchSetup exactClasses;
    exactClasses.buildClasses = BuildLineClasses;
    EditList exact(SearchLines(one.table(), n, two.table(), n, exactClasses));
    EXPECT_EQ(byIndex.runs(), exact.runs()) << textOne;
    EXPECT_EQ(dotsByIndex, progressDots) << textOne;
    EXPECT_EQ(progressDots, 1) << textOne;
  }
}

std::vector<void*> memoryFiller;

TEST_F(EditSearchTest, FailedNodeAllocationCallsTheHook) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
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
  // The child starts afresh: a thread that an earlier test ran (the grids'
  // second one) leaves an arena whose reserved heap grows without new
  // address space, so the filler could stop at its capacity with room left
  // for a node.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        memoryFiller.reserve(1 << 20);
        SearchLines(one.table(), 3, two.table(), 3, {}, hooks);
      },
      ExitedWithCode(2), "^no node\n$");
  GTEST_FLAG_SET(death_test_style, style);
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
// it.
std::vector<bool> PassKinds() {
  return ProcessorHasVectorPasses() ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

// The pass kind `vector` on every call, however small.
SearchSetup PassKind(bool vector) {
  SearchTuning tuning;
  tuning.vectorPasses = vector;
  tuning.vectorCallMinimum = 0;
  return SetupWith(tuning);
}

using PassKindsTest = CompareTest;

TEST_F(PassKindsTest, RandomPairsGiveShortestScripts) {
  for (bool vector : PassKinds()) {
    const SearchSetup setup = PassKind(vector);
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; ++round) {
      std::string one = RandomLetters(random);
      std::string two = RandomLetters(random);
      SCOPED_TRACE(one + " / " + two + (vector ? " (AVX2)" : ""));
      settings.maxEditDistance = kNoEditLimit;
      std::vector<Node> runs = Search(one, two, setup);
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
      settings.maxEditDistance = static_cast<int32_t>(distance);
      ASSERT_EQ(Search(one, two, setup), runs) << "/E" << distance;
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
  // rectangle shows only in a few layouts.
  constexpr int kRounds = kSanitized ? 500 : 3000;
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
      progressDots = 0;
      runs[kind] = Search(one, two, PassKind(kind == 1));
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
using MatchFreeTest = CompareTest;

// The run's tuning, with stretches of `minimum` lines or more solved without
// their passes (kNoMatchFreeSolving: none).
SearchTuning MatchFreeFrom(int minimum) {
  SearchTuning tuning;
  tuning.matchFreeMinimum = minimum;
  return tuning;
}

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

Outcome JumpingSearch(const std::string& one, const std::string& two, const SearchTuning& tuning,
                      SearchCounts* counts = nullptr) {
  static std::vector<Node> runs;
  StoredLines linesOne(CharacterLines(one));
  StoredLines linesTwo(CharacterLines(two));
  std::vector<int16_t> forward(SearchVectorSize(linesOne.count(), linesTwo.count()),
                               kUnwrittenForward);
  std::vector<int16_t> reverse(forward.size(), kUnwrittenReverse);
  SearchHooks hooks = kTestHooks;
  hooks.boundExceeded = JumpBack;
  progressDots = 0;
  runs.clear();
  if (setjmp(limitReached) != 0) return Outcome{{}, progressDots, true};
  SearchSetup setup = SetupWith(tuning, counts);
  setup.forwardVector = forward.data();
  setup.reverseVector = reverse.data();
  EditList list(SearchEditList(linesOne.table(), linesOne.count(), linesTwo.table(),
                               linesTwo.count(), settings.maxEditDistance, hooks, setup));
  return Outcome{list.runs(), progressDots, false};
}

// Search with `tuning`, counted in `counts` when it is set (cleared first).
Outcome SearchWith(const std::string& one, const std::string& two, const SearchTuning& tuning,
                   SearchCounts* counts = nullptr) {
  if (counts != nullptr) *counts = SearchCounts{};
  progressDots = 0;
  std::vector<Node> runs = Search(one, two, SetupWith(tuning, counts));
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
      settings.maxEditDistance = static_cast<int32_t>(limit);
      SearchCounts counts{};
      const Outcome passes = SearchWith(one, two, MatchFreeFrom(kNoMatchFreeSolving));
      const Outcome solved = SearchWith(one, two, MatchFreeFrom(2), &counts);
      ASSERT_EQ(solved.runs, passes.runs);
      ASSERT_EQ(solved.dots, passes.dots);
      ASSERT_EQ(counts.matchFreeStretches, 1);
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
            settings.maxEditDistance = static_cast<int32_t>(n + m - 1);
            Outcome passes = JumpingSearch(one, two, MatchFreeFrom(kNoMatchFreeSolving));
            Outcome solved = JumpingSearch(one, two, MatchFreeFrom(2));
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
    SearchCounts counts{};
    const Outcome passes = SearchWith(one, two, MatchFreeFrom(kNoMatchFreeSolving));
    const Outcome closedForm = SearchWith(one, two, MatchFreeFrom(2), &counts);
    ASSERT_EQ(closedForm.runs, passes.runs);
    ASSERT_EQ(closedForm.dots, passes.dots);
    solved += counts.matchFreeStretches > 0;
  }
  EXPECT_GT(solved, 1000) << "few pairs reached a stretch with nothing in common";
}

// Calls with a bound, from their first iteration on, against the same
// calls without: the same runs and dots, and the same end at a limit.
class CostBoundTest : public CompareTest {
 public:
  // The run's tuning with calls bounded from their first iteration on by
  // their unmatched lines alone, or with no bounds.
  static SearchTuning Bounded(bool bounds = true) {
    SearchTuning tuning;
    tuning.boundStartIteration = 0;
    tuning.costBounds = bounds;
    tuning.gridCost = kNoCommonLengthGrids;
    return tuning;
  }

  // Bounded as above, with the whole files' common-length grids of `lines`
  // for every pair and every bounded call bounded by them from its first
  // iteration.
  static SearchTuning WithGrids(GridLines lines = GridLines::Matched) {
    SearchTuning tuning = Bounded();
    tuning.gridCost = 0;
    tuning.gridBoundedDistance = 0;
    tuning.gridLines = lines;
    return tuning;
  }

  // No grids, the grids of every matched line, or of the repeated ones alone.
  static std::vector<SearchTuning> BoundKinds() {
    return {Bounded(), WithGrids(GridLines::Matched), WithGrids(GridLines::Repeated)};
  }
  static std::string KindName(const SearchTuning& tuning) {
    if (tuning.gridCost == kNoCommonLengthGrids) return "";
    return tuning.gridLines == GridLines::Repeated ? " (grids of the repeated lines)" : " (grids)";
  }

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

  // File one of up to 84 lines that differ from each other, in a random
  // order; file two a copy with blocks moved, lines deleted, and lines
  // inserted that are repeated (a to d) or new (upper case, which file one
  // lacks): most lines are held once by each file, the chain's bound has
  // lines to count, and the moved blocks leave many paths beside a shortest
  // script.
  static std::pair<std::string, std::string> HeldOncePair(std::mt19937& random) {
    std::string one;
    for (char c = '!'; c <= '~'; ++c) {
      if (c < 'A' || c > 'Z') one += c;
    }
    std::shuffle(one.begin(), one.end(), random);
    one.resize(20 + random() % (one.size() - 20));
    std::string two = one;
    for (unsigned moves = random() % 3; moves > 0; --moves) {
      const size_t from = random() % two.size();
      const size_t length = 1 + random() % std::min<size_t>(10, two.size() - from);
      const std::string block = two.substr(from, length);
      two.erase(from, length);
      two.insert(random() % (two.size() + 1), block);
    }
    std::string edited;
    for (char c : two) {
      const unsigned edit = random() % 12;
      if (edit == 0) continue;
      if (edit == 1) edited += static_cast<char>('a' + random() % 4);
      if (edit == 2) edited += static_cast<char>('A' + random() % 26);
      edited += c;
    }
    return {one, edited};
  }
};

// With the grids too, of either kind, every bounded call also bounded by
// them (on both kinds of pass, as the grids' lookups differ with them).
TEST_F(CostBoundTest, BoundedCallsKeepTheRunsAndDots) {
  std::mt19937 random(20261222);
  constexpr int kRounds = kSanitized ? 400 : 2000;
  for (const SearchTuning& kind : BoundKinds()) {
    const bool grids = kind.gridCost != kNoCommonLengthGrids;
    int bounded = 0;
    for (bool vector : PassKinds()) {
      SearchTuning unboundedTuning = Bounded(false);
      SearchTuning boundedTuning = kind;
      unboundedTuning.vectorPasses = boundedTuning.vectorPasses = vector;
      for (int round = 0; round < kRounds; ++round) {
        // Bands narrowed in every iteration, and every few as in a run.
        boundedTuning.boundTrimPeriod = round % 2 == 0 ? 1 : 1 + round % 7;
        auto [one, two] = round % 3 == 2 ? HeldOncePair(random) : EditedPair(random);
        if (round % 4 == 0) two = RandomLetters(random) + two.substr(0, two.size() / 2);
        SCOPED_TRACE(one + " / " + two + (vector ? " (AVX2)" : "") + KindName(kind));
        SearchCounts counts{};
        const Outcome unbounded = SearchWith(one, two, unboundedTuning);
        const Outcome withBounds = SearchWith(one, two, boundedTuning, &counts);
        ASSERT_EQ(withBounds.runs, unbounded.runs);
        ASSERT_EQ(withBounds.dots, unbounded.dots);
        if (!grids) {
          ASSERT_EQ(counts.gridCalls, 0);
        }
        bounded += (grids ? counts.gridCalls : counts.boundedCalls) > 1;
      }
    }
    // The whole files and at least one side of a middle snake.
    EXPECT_GT(bounded, kRounds / 2)
        << "few searches bounded a side of a middle snake" << KindName(kind);
  }
}

// A search of the pair `one` and `two` (a line per character) set up for
// its calls' bounds, which SetUpBound gives.
class BoundedSearch {
 public:
  BoundedSearch(const std::string& one, const std::string& two, const SearchTuning& tuning)
      : linesOne_(CharacterLines(one)), linesTwo_(CharacterLines(two)) {
    const int n1 = linesOne_.count();
    const int n2 = linesTwo_.count();
    SelectCompareText();
    classes_ = BuildLineClasses(linesOne_.table(), n1, linesTwo_.table(), n2);
    marks_.assign(static_cast<size_t>(n1) + static_cast<size_t>(n2), 0);
    search_ = EditSearch{.classes = classes_.block,
                         .classOne = classes_.one,
                         .classTwo = classes_.two,
                         .forwardVector = nullptr,
                         .reverseVector = nullptr,
                         .hooks = kTestHooks,
                         .editLimit = kNoEditLimit,
                         .tail = nullptr,
                         .marks = marks_.data(),
                         .mark = 0,
                         .tuning = tuning,
                         .counts = &counts_,
                         .lineCountOne = n1,
                         .lineCountTwo = n2};
  }
  ~BoundedSearch() {
    std::free(search_.unmatchedOne);
    if (search_.grids) {
      FreeCommonLengthGrid(search_.fromStart);
      FreeCommonLengthGrid(search_.fromEnd);
    }
    FreeLineClasses(classes_);
  }
  BoundedSearch(const BoundedSearch&) = delete;
  BoundedSearch& operator=(const BoundedSearch&) = delete;

  // The bound of the call on the stretches of n and m lines from line
  // startOne of file one and startTwo of file two; false when it has none.
  bool Bound(int startOne, int n, int startTwo, int m, int distance, int before, CostBound& bound) {
    return SetUpBound(search_, classes_.one + startOne, n, classes_.two + startTwo, m, distance,
                      before, bound);
  }
  const EditSearch& search() const { return search_; }

 private:
  StoredLines linesOne_;
  StoredLines linesTwo_;
  LineClasses classes_{};
  std::vector<uint32_t> marks_;
  SearchCounts counts_{};
  EditSearch search_{};
};

// The bound the whole files of `one` and `two` take (-1: none).
int WholeFilesBound(const std::string& one, const std::string& two,
                    const SearchTuning& tuning = CostBoundTest::Bounded()) {
  BoundedSearch search(one, two, tuning);
  CostBound bound{};
  const int n1 = static_cast<int>(one.size());
  const int n2 = static_cast<int>(two.size());
  return search.Bound(0, n1, 0, n2, kUnknownDistance, 0, bound) ? bound.distance : -1;
}

// The whole files take the length of the script that keeps the longest chain
// of lines each file holds once, the equal lines beside each line of it and
// a longest common part of each small gap left: never below the distance, or
// the bounded calls would drop every shortest script, and the distance itself
// where that script is a shortest one.
TEST_F(CostBoundTest, WholeFilesTakeTheLengthOfTheChainsScript) {
  const struct {
    const char* one;
    const char* two;
    int bound;
  } cases[] = {
      {"abcdef", "abxdef", 2},  // the chain a b d e f
      {"axyxb", "ayxyb", 2},    // the gap's common part: x and y are repeated
      {"abc", "cab", 2},        // the longer chain, a b
      {"aaa", "aaa", 0},        // no chain: the whole files are a gap
  };
  for (const auto& test : cases) {
    EXPECT_EQ(WholeFilesBound(test.one, test.two), test.bound) << test.one << " / " << test.two;
  }
  // A gap of more than 1024 pairs of lines is not searched for its common
  // part (its table would not fit the stack): here 40 by 40 lines, all of
  // them counted as edits, though the gaps have 39 lines in common.
  std::string pairsOne;
  std::string pairsTwo;
  for (int i = 0; i < 20; ++i) {
    pairsOne += "xy";
    pairsTwo += "yx";
  }
  EXPECT_EQ(WholeFilesBound("a" + pairsOne + "b", "a" + pairsTwo + "b"), 80);
  std::mt19937 random(20261230);
  for (int round = 0; round < 300; ++round) {
    auto [one, two] = EditedPair(random);
    if (one.empty()) continue;  // no bound without lines
    const int distance = static_cast<int>(one.size() + two.size()) - 2 * CommonLength(one, two);
    ASSERT_GE(WholeFilesBound(one, two), distance) << one << " / " << two;
    // With the grids, the distance itself, where the chain's script is long
    // enough (the run's default) or always.
    if (distance == 0) continue;
    ASSERT_EQ(WholeFilesBound(one, two, CostBoundTest::WithGrids()), distance)
        << one << " / " << two;
  }
  // The grids are counted when the chain's script is long beside their word
  // steps: 80 * 80 / 2 = 3200 against gridCost * 42 * ceil(42 / 64). They
  // give the distance, 2 (the grids of every matched line, which the run
  // chooses here: 40 of file one's 42 are repeated).
  const struct {
    int gridCost;
    int bound;
  } thresholds[] = {{76, 2}, {77, 80}, {kNoCommonLengthGrids, 80}};
  for (const auto& test : thresholds) {
    SearchTuning tuning;
    tuning.gridCost = test.gridCost;
    EXPECT_EQ(WholeFilesBound("a" + pairsOne + "b", "a" + pairsTwo + "b", tuning), test.bound)
        << "gridCost " << test.gridCost;
  }
}

// The tables of a longest common subsequence of every prefix pair and of
// every suffix pair of two texts, by the textbook recurrence.
struct CommonTables {
  std::vector<std::vector<int>> prefix;  // [i][j]: of one[0..i) and two[0..j)
  std::vector<std::vector<int>> suffix;  // [i][j]: of one[i..) and two[j..)

  CommonTables(const std::string& one, const std::string& two) {
    const size_t n = one.size();
    const size_t m = two.size();
    prefix.assign(n + 1, std::vector<int>(m + 1, 0));
    suffix.assign(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = 1; i <= n; ++i) {
      for (size_t j = 1; j <= m; ++j) {
        prefix[i][j] = one[i - 1] == two[j - 1] ? prefix[i - 1][j - 1] + 1
                                                : std::max(prefix[i - 1][j], prefix[i][j - 1]);
        const size_t x = n - i;
        const size_t y = m - j;
        suffix[x][y] = one[x] == two[y] ? suffix[x + 1][y + 1] + 1
                                        : std::max(suffix[x + 1][y], suffix[x][y + 1]);
      }
    }
  }
};

// Per line x of `lines` and at its end, how many lines before x equal some
// line of `other`: a line's place in the grids, which count only those.
std::vector<int> GridPlaces(const std::string& lines, const std::string& other) {
  std::vector<int> places{0};
  for (char line : lines) places.push_back(places.back() + (other.find(line) != std::string::npos));
  return places;
}

// A call on stretches that lie on a shortest script of the whole files, with
// a script before them and after them: at every point of the stretches on a
// grid line (every 64th line from the grid's end of either file's lines
// that equal some line of the other, where the grid is exact), a path of d edits may lead on
// exactly when d and the most the rest can cost together stay within the call's distance. The rest
// costs at least what the unmatched lines ask, and at least the lines it passes less twice what the
// whole files keep from its point on (or up to it) less what the script keeps past the stretches
// (or before them).
TEST_F(CostBoundTest, TheGridsBoundTheRestOfAPathExactlyOnTheirLines) {
  std::mt19937 random(20270101);
  int tested = 0;
  for (int round = 0; round < 40; ++round) {
    auto [one, two] = EditedPair(random);
    two = RandomLetters(random).substr(0, 30) + two;  // a long script
    const int n1 = static_cast<int>(one.size());
    const int n2 = static_cast<int>(two.size());
    if (n1 < 140 || n2 < 140) continue;
    SCOPED_TRACE(one + " / " + two);
    const CommonTables tables(one, two);
    // A shortest script's path back from the end, then corners on it a
    // third and two thirds along.
    std::vector<std::pair<int, int>> path{{n1, n2}};
    for (int x = n1, y = n2; x > 0 || y > 0;) {
      if (x > 0 && y > 0 && one[x - 1] == two[y - 1]) {
        --x;
        --y;
      } else if (x > 0 && (y == 0 || tables.prefix[x - 1][y] >= tables.prefix[x][y - 1])) {
        --x;
      } else {
        --y;
      }
      path.emplace_back(x, y);
    }
    std::reverse(path.begin(), path.end());
    const auto [startOne, startTwo] = path[path.size() / 3];
    const auto [endOne, endTwo] = path[2 * path.size() / 3];
    const int n = endOne - startOne;
    const int m = endTwo - startTwo;
    const int keptBefore = tables.prefix[startOne][startTwo];
    const int keptWithin = tables.prefix[endOne][endTwo] - keptBefore;
    const int before = startOne + startTwo - 2 * keptBefore;
    const int distance = n + m - 2 * keptWithin;
    const int keptAfter = tables.suffix[endOne][endTwo];
    BoundedSearch search(one, two, WithGrids());
    CostBound bound{};
    ASSERT_TRUE(search.Bound(startOne, n, startTwo, m, distance, before, bound));
    ASSERT_TRUE(search.search().grids);
    const std::vector<int> placesOne = GridPlaces(one, two);
    const std::vector<int> placesTwo = GridPlaces(two, one);
    for (int x = 0; x <= n; ++x) {
      for (int y = 0; y <= m; ++y) {
        const int lineOne = startOne + x;
        const int lineTwo = startTwo + y;
        const int placeOne = placesOne[lineOne];
        const int placeTwo = placesTwo[lineTwo];
        const bool fromEndExact =
            (placesOne[n1] - placeOne) % 64 == 0 || (placesTwo[n2] - placeTwo) % 64 == 0;
        const bool fromStartExact = placeOne % 64 == 0 || placeTwo % 64 == 0;
        if (fromEndExact) {
          const int unmatched =
              FewestEdits(n - x, m - y, bound.unmatchedOne[n] - bound.unmatchedOne[x],
                          bound.unmatchedTwo[m] - bound.unmatchedTwo[y]);
          const int kept = tables.suffix[lineOne][lineTwo] - keptAfter;
          const int most = distance - std::max(unmatched, n - x + m - y - 2 * kept);
          if (most >= 0) {
            ASSERT_TRUE(MayLead<Direction::Forward>(bound, most, x - y, x)) << x << "," << y;
          }
          ASSERT_FALSE(MayLead<Direction::Forward>(bound, most + 1, x - y, x)) << x << "," << y;
          ++tested;
        }
        if (fromStartExact) {
          const int unmatched = FewestEdits(x, y, bound.unmatchedOne[x], bound.unmatchedTwo[y]);
          const int kept = tables.prefix[lineOne][lineTwo] - keptBefore;
          const int most = distance - std::max(unmatched, x + y - 2 * kept);
          if (most >= 0) {
            ASSERT_TRUE(MayLead<Direction::Reverse>(bound, most, x - y, x)) << x << "," << y;
          }
          ASSERT_FALSE(MayLead<Direction::Reverse>(bound, most + 1, x - y, x)) << x << "," << y;
          ++tested;
        }
      }
    }
  }
  EXPECT_GT(tested, 1000);
}

// Every point of a shortest script of a call's stretches may lead on, from
// either corner, with the edits that reach it: bounded by the unmatched
// lines and the chain's lines alone, and with the grids of either kind too;
// on the whole files and on stretches that lie on a shortest script of them.
// And the chain's lines drop points that the unmatched lines alone would
// keep, as the grids of the repeated lines do points the chain keeps, on
// the whole files and on the stretches.
TEST_F(CostBoundTest, EveryPointOfAShortestScriptMayLead) {
  std::mt19937 random(20270102);
  int checked = 0;
  int droppedByTheChain = 0;
  int droppedByRepeatedGrids[3] = {};  // the whole files, stretches forward, in reverse
  for (int round = 0; round < 60; ++round) {
    auto [one, two] = round % 2 == 0 ? HeldOncePair(random) : EditedPair(random);
    const int n1 = static_cast<int>(one.size());
    const int n2 = static_cast<int>(two.size());
    if (n1 == 0 || n2 == 0) continue;
    SCOPED_TRACE(one + " / " + two);
    const CommonTables tables(one, two);
    // A shortest script's path from the start; the call's corners on it.
    std::vector<std::pair<int, int>> path{{0, 0}};
    for (int x = 0, y = 0; x < n1 || y < n2;) {
      if (x < n1 && y < n2 && one[x] == two[y] &&
          tables.suffix[x][y] == tables.suffix[x + 1][y + 1] + 1) {
        ++x;
        ++y;
      } else if (x < n1 && (y == n2 || tables.suffix[x + 1][y] == tables.suffix[x][y])) {
        ++x;
      } else {
        ++y;
      }
      path.emplace_back(x, y);
    }
    const bool whole = round % 4 < 2;
    const auto [startOne, startTwo] = whole ? path.front() : path[path.size() / 3];
    const auto [endOne, endTwo] = whole ? path.back() : path[2 * path.size() / 3];
    const int n = endOne - startOne;
    const int m = endTwo - startTwo;
    const CommonTables within(one.substr(startOne, n), two.substr(startTwo, m));
    const int distance = n + m - 2 * within.suffix[0][0];
    const int before = startOne + startTwo - 2 * tables.prefix[startOne][startTwo];
    for (const SearchTuning& kind : BoundKinds()) {
      const bool grids = kind.gridCost != kNoCommonLengthGrids;
      BoundedSearch search(one, two, kind);
      CostBound bound{};
      if (!search.Bound(startOne, n, startTwo, m, whole ? kUnknownDistance : distance, before,
                        bound) ||
          bound.distance != distance) {
        continue;  // whole files whose chain's script is not a shortest one
      }
      // The same bound without the chain's lines, nor the grids.
      const std::vector<int16_t> none(static_cast<size_t>(std::max(n, m)) + 1, 0);
      CostBound unmatchedOnly = bound;
      unmatchedOnly.chainOne = unmatchedOnly.chainTwo = none.data();
      unmatchedOnly.fromStart = unmatchedOnly.fromEnd = nullptr;
      CostBound noGrids = bound;
      noGrids.fromStart = noGrids.fromEnd = nullptr;
      const bool repeated = search.search().repeatedGrids;
      for (int x = 0; x <= n; ++x) {
        for (int y = 0; y <= m; ++y) {
          const int reach = x + y - 2 * within.prefix[x][y];
          const int rest = n - x + m - y - 2 * within.suffix[x][y];
          if (reach + rest == distance) {
            ASSERT_TRUE(MayLead<Direction::Forward>(bound, reach, x - y, x)) << x << "," << y;
            ASSERT_TRUE(MayLead<Direction::Reverse>(bound, rest, x - y, x)) << x << "," << y;
            ++checked;
          } else if (!grids && !MayLead<Direction::Forward>(bound, reach, x - y, x) &&
                     MayLead<Direction::Forward>(unmatchedOnly, reach, x - y, x)) {
            ++droppedByTheChain;
          } else if (repeated) {
            // Both ways: on a stretch, what the grids give beyond its corners counts.
            for (bool forward : {true, false}) {
              const bool kept = forward ? MayLead<Direction::Forward>(bound, reach, x - y, x)
                                        : MayLead<Direction::Reverse>(bound, rest, x - y, x);
              const bool keptWithout = forward
                                           ? MayLead<Direction::Forward>(noGrids, reach, x - y, x)
                                           : MayLead<Direction::Reverse>(noGrids, rest, x - y, x);
              if (!kept && keptWithout) ++droppedByRepeatedGrids[whole ? 0 : forward ? 1 : 2];
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(droppedByTheChain, 100);
  EXPECT_GT(droppedByRepeatedGrids[0], 100);
  // Fewer on the short stretches; none without the grids' values beyond
  // their far corner and before their first.
  EXPECT_GT(droppedByRepeatedGrids[1], 50);
  EXPECT_GT(droppedByRepeatedGrids[2], 0);
}

// The grids leave out the lines both files hold once where nearly all of
// those lie on the chain, as in an edited copy, and count them where they do
// not, as in a shuffled one.
TEST_F(CostBoundTest, GridsOfTheRepeatedLinesWhereTheChainHoldsTheRest) {
  std::string one;
  for (char c = '!'; c <= '~'; ++c) one += c;
  one += "aabbaabb";
  std::string edited = one;
  edited.erase(10, 3);
  edited.insert(40, "aXbY");
  std::string shuffled = edited;
  std::mt19937 random(20270101);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  SearchTuning chosen = WithGrids(GridLines::Chosen);
  for (const auto& [two, repeated] : {std::pair{edited, true}, std::pair{shuffled, false}}) {
    BoundedSearch search(one, two, chosen);
    CostBound bound{};
    const int n1 = static_cast<int>(one.size());
    const int n2 = static_cast<int>(two.size());
    ASSERT_TRUE(search.Bound(0, n1, 0, n2, kUnknownDistance, 0, bound));
    ASSERT_TRUE(search.search().grids) << two;
    EXPECT_EQ(search.search().repeatedGrids, repeated) << two;
    EXPECT_EQ(bound.onceOne != nullptr, repeated) << two;
  }
}

// The first pair whose search at limits of its distance, one less and one
// more, differs between two ways of running it, or stops where it should
// not: what each way gave. Empty when all agree.
std::string FirstDifferenceAtLimits(uint32_t seed, int rounds, const SearchTuning& oneWay,
                                    const SearchTuning& otherWay) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    auto [one, two] = CostBoundTest::EditedPair(random);
    settings.maxEditDistance = kNoEditLimit;
    Outcome free = JumpingSearch(one, two, oneWay);
    int common = 0;
    for (const Node& run : free.runs) common += run.endOne - run.startOne;
    // Identical files carry the marker run, and no edits.
    int distance = one == two ? 0 : static_cast<int>(one.size() + two.size()) - 2 * common;
    for (int limit : {distance - 1, distance, distance + 1}) {
      if (limit < 0) continue;
      settings.maxEditDistance = static_cast<int32_t>(limit);
      Outcome first = JumpingSearch(one, two, oneWay);
      Outcome second = JumpingSearch(one, two, otherWay);
      if (!(second == first) || first.stopped != (limit < distance)) {
        return one + " / " + two + " /E" + std::to_string(limit) + ": " +
               ::testing::PrintToString(second) + " against " + ::testing::PrintToString(first);
      }
    }
  }
  return "";
}

TEST_F(CostBoundTest, BoundedCallsStopAtTheLimitAsUnboundedOnes) {
  EXPECT_EXIT(
      {
        std::string mismatch = FirstDifferenceAtLimits(20261223, 300, Bounded(false), Bounded());
        if (mismatch.empty())
          mismatch = FirstDifferenceAtLimits(20261223, 300, Bounded(false), WithGrids());
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// Calls on short stretches run in their own loop against the same calls on
// the passes: the same runs, the same dots, and the same end at a limit, on
// pairs whose recursion ends in short stretches and on short whole files
// (one of them empty, too).
TEST_F(CostBoundTest, SmallCallsKeepTheRunsDotsAndLimits) {
  std::mt19937 random(20270103);
  constexpr int kRounds = kSanitized ? 400 : 2000;
  for (bool vector : PassKinds()) {
    SearchTuning passes;
    passes.vectorPasses = vector;
    passes.smallCallMaximum = 0;
    SearchTuning loop = passes;
    loop.smallCallMaximum = SearchTuning{}.smallCallMaximum;
    int taken = 0;
    for (int round = 0; round < kRounds; ++round) {
      auto [one, two] = round % 2 == 0 ? EditedPair(random) : HeldOncePair(random);
      if (round % 3 == 0) {
        one.resize(std::min<size_t>(one.size(), random() % 40));
        two.resize(std::min<size_t>(two.size(), random() % 40));
      }
      SCOPED_TRACE(one + " / " + two + (vector ? " (AVX2)" : ""));
      SearchCounts counts{};
      const Outcome onThePasses = SearchWith(one, two, passes);
      const Outcome inTheLoop = SearchWith(one, two, loop, &counts);
      ASSERT_EQ(inTheLoop.runs, onThePasses.runs);
      ASSERT_EQ(inTheLoop.dots, onThePasses.dots);
      taken += counts.smallCalls > 0;
    }
    EXPECT_GT(taken, kRounds / 2) << "few searches ran a call in the loop";
  }
  EXPECT_EXIT(
      {
        SearchTuning passes;
        passes.smallCallMaximum = 0;
        passes.vectorPasses = false;
        SearchTuning loop = passes;
        loop.smallCallMaximum = SearchTuning{}.smallCallMaximum;
        const std::string mismatch = FirstDifferenceAtLimits(20270104, 300, passes, loop);
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// Calls shared with a second thread against the same calls alone: the same
// runs and dots, and the same end at a limit. A call is shared only with the
// vector passes, and only where the process may run on two processors.
class SharedCallTest : public CostBoundTest {
 protected:
  void SetUp() override {
    CostBoundTest::SetUp();
    if (PassKinds().size() < 2) GTEST_SKIP() << "calls are shared only with the vector passes";
    cpu_set_t processors;
    if (sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
      GTEST_SKIP() << "one processor: no call is shared";
    }
  }

 public:
  // `tuning` shared from iteration `minimum` on (kNoSharedCalls: alone), the
  // calling thread waiting `wait` nanoseconds at most for the other.
  static SearchTuning Shared(SearchTuning tuning, int minimum, int64_t wait = 1'000'000'000) {
    tuning.sharedIterationMinimum = minimum;
    tuning.sharedWaitLimit = wait;
    tuning.vectorCallMinimum = 0;
    return tuning;
  }
};

// Sharing from the first iterations on reaches small calls; waiting no time
// at all for the other thread makes the calling one go on alone often.
TEST_F(SharedCallTest, SharedCallsKeepTheRunsAndDots) {
  std::mt19937 random(20261224);
  constexpr int kRounds = kSanitized ? 150 : 600;
  SearchCounts total{};
  for (int round = 0; round < kRounds; ++round) {
    auto [one, two] = EditedPair(random);
    if (round % 3 == 0) two = RandomLetters(random) + two.substr(0, two.size() / 2);
    // Bounds narrow the bands of many calls, which then stay alone.
    const SearchTuning bounded = Bounded(round % 2 == 0);
    const Outcome lone = SearchWith(one, two, Shared(bounded, kNoSharedCalls));
    for (int minimum : {1, 3, 40}) {
      for (int64_t wait : {int64_t{0}, int64_t{1'000'000'000}}) {
        SCOPED_TRACE(::testing::Message()
                     << one << " / " << two << " from " << minimum << ", waiting " << wait);
        SearchCounts counts{};
        const Outcome shared = SearchWith(one, two, Shared(bounded, minimum, wait), &counts);
        ASSERT_EQ(shared.runs, lone.runs);
        ASSERT_EQ(shared.dots, lone.dots);
        total.sharedCalls += counts.sharedCalls;
        total.sharedExchanges += counts.sharedExchanges;
      }
    }
  }
  // However busy the machine, the second thread takes some calls up.
  EXPECT_GT(total.sharedCalls, 0) << "no call was shared";
}

// Long files over a few dozen distinct lines, one line in three edited: long
// calls, and without bounds they all stay wide, so that from iteration 64 on
// dozens of them are shared and their two threads trade rows many times. A
// row traded wrongly shows at once as a longer script, or another one.
TEST_F(SharedCallTest, RepetitivePairsTradeRowsManyTimes) {
  std::mt19937 random(20261231);
  constexpr int kPairs = kSanitized ? 2 : 6;
  for (int pair = 0; pair < kPairs; ++pair) {
    auto line = [&]() { return "line " + std::to_string(random() % 40); };
    std::vector<std::string> one(8000);
    for (std::string& text : one) text = line();
    std::vector<std::string> two;
    for (const std::string& text : one) {
      switch (random() % 9) {
        case 0:  // deleted
          break;
        case 1:  // a line inserted before
          two.push_back(line());
          two.push_back(text);
          break;
        case 2:  // changed
          two.push_back(line());
          break;
        default:
          two.push_back(text);
      }
    }
    StoredLines linesOne(one);
    StoredLines linesTwo(two);
    SearchTuning alone;
    alone.sharedIterationMinimum = kNoSharedCalls;
    alone.costBounds = false;
    SearchTuning shared;
    shared.sharedWaitLimit = 1'000'000'000;
    shared.costBounds = false;
    shared.sharedIterationMinimum = 64;
    progressDots = 0;
    const std::vector<Node> loneRuns = SearchRuns(linesOne, linesTwo, SetupWith(alone));
    const int loneDots = progressDots;
    // A call is shared only once the second thread has taken it up, which
    // on a busy machine it may not do in time; the search is repeated until
    // its calls traded rows dozens of times, as they do on an idle one.
    int64_t mostExchanges = 0;
    for (int attempt = 0; attempt < 50 && mostExchanges < 40; ++attempt) {
      progressDots = 0;
      SearchCounts counts{};
      const std::vector<Node> sharedRuns =
          SearchRuns(linesOne, linesTwo, SetupWith(shared, &counts));
      ASSERT_TRUE(sharedRuns == loneRuns) << "pair " << pair << ": other runs when shared";
      ASSERT_EQ(progressDots, loneDots) << "pair " << pair;
      mostExchanges = std::max(mostExchanges, counts.sharedExchanges);
    }
    EXPECT_GE(mostExchanges, 40) << "pair " << pair << ": the calls were hardly shared";
  }
}

TEST_F(SharedCallTest, SharedCallsStopAtTheLimitAsLoneOnes) {
  const SearchTuning alone = Shared(Bounded(false), kNoSharedCalls);
  const SearchTuning sharedFromTheStart = Shared(Bounded(false), 2, SearchTuning{}.sharedWaitLimit);
  EXPECT_EXIT(
      {
        std::string mismatch = FirstDifferenceAtLimits(20261225, 150, alone, sharedFromTheStart);
        std::fputs(mismatch.empty() ? "agree\n" : mismatch.c_str(), stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// The search on 32-bit classes and rows, which files of more than kMaxLines
// lines take, against the run's 16-bit one with all its shortcuts: the same
// runs, the same dots, and the same end at a limit, on pairs of every shape
// (one or both empty, no line in common, edited copies, very unequal
// lengths, lines each file holds once), with the 32-bit search's shortcuts
// as a run takes them, taken on every stretch and call they can be, and not
// taken at all.
using WideSearchTest = CompareTest;

TEST_F(WideSearchTest, SameRunsDotsAndLimitsAsTheNarrowSearch) {
  // The limit's stops leave what the search allocated behind: in a child.
  EXPECT_EXIT(
      {
        SearchTuning asInARun;
        asInARun.narrowLines = 0;
        SearchTuning everywhere = asInARun;
        everywhere.matchFreeMinimum = 2;
        everywhere.boundStartIteration = 0;
        SearchTuning never = asInARun;
        never.matchFreeMinimum = kNoMatchFreeSolving;
        never.costBounds = false;
        SearchCounts taken{};
        std::mt19937 random(20270101);
        constexpr int kRounds = kSanitized ? 300 : 2000;
        for (int round = 0; round < kRounds; ++round) {
          const SearchTuning& wide = round % 3 == 0   ? asInARun
                                     : round % 3 == 1 ? everywhere
                                                      : never;
          const unsigned letters = round % 5 == 4 ? 20 + random() % 60 : 2 + random() % 4;
          auto randomText = [&](unsigned longest) {
            std::string text(random() % longest, ' ');
            for (char& c : text) c = static_cast<char>('a' + random() % letters);
            return text;
          };
          std::string one = randomText(round % 3 == 0 ? 400 : 40);
          std::string two;
          if (random() % 3 == 0) {
            two = randomText(random() % 2 == 0 ? 20 : 400);
          } else {
            for (char c : one) {
              const unsigned edit = random() % 20;
              if (edit == 0) continue;
              if (edit == 1) two += static_cast<char>('a' + random() % letters);
              two += edit == 2 ? 'z' : c;
            }
          }
          if (random() % 2 == 0) std::swap(one, two);
          SCOPED_TRACE(one + " / " + two);
          settings.maxEditDistance = kNoEditLimit;
          const Outcome narrow = JumpingSearch(one, two, SearchTuning{});
          ASSERT_EQ(JumpingSearch(one, two, wide, &taken), narrow) << "tuning " << round % 3;
          if (round % 4 != 0) continue;
          if (one == two) continue;
          int common = 0;
          ASSERT_EQ(CheckList(one, two, narrow.runs, common), "");
          const int distance = static_cast<int>(one.size() + two.size()) - 2 * common;
          for (int limit : {distance - 1, distance}) {
            if (limit < 0) continue;
            settings.maxEditDistance = limit;
            ASSERT_EQ(JumpingSearch(one, two, wide), JumpingSearch(one, two, SearchTuning{}))
                << "/E" << limit;
          }
        }
        ASSERT_GT(taken.matchFreeStretches, kRounds / 50);
        ASSERT_GT(taken.boundedCalls, kRounds / 5);
        std::fputs("agree\n", stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// Files with no line in common, solved in closed form by both searches,
// stopped by a limit whose last iteration writes a dot (the 320th) and run
// at a limit of their distance: the same dots and the same end.
TEST_F(WideSearchTest, NothingInCommonAtTheLimitAsTheNarrowSearch) {
  SearchTuning wide;
  wide.narrowLines = 0;
  const std::string one(40, 'a');
  const std::string two(700, 'b');
  // The limit's stop leaves what the search allocated behind: in a child.
  EXPECT_EXIT(
      {
        for (int limit : {641, 740}) {
          settings.maxEditDistance = limit;
          const Outcome narrow = JumpingSearch(one, two, SearchTuning{});
          ASSERT_EQ(narrow.stopped, limit < 740);
          ASSERT_EQ(JumpingSearch(one, two, wide), narrow) << "/E" << limit;
        }
        std::fputs("agree\n", stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// The step budget of the 32-bit search: within it the list is the exact one;
// past it, once, the hook is called and the list is still a script of the
// pair (kept lines equal, in order), the same on every run, kept within /E.
using StepBudgetTest = CompareTest;

SearchTuning WideWithBudget(int64_t budget) {
  SearchTuning tuning;
  tuning.narrowLines = 0;
  tuning.stepBudget = budget;
  return tuning;
}

TEST_F(StepBudgetTest, PastTheBudgetTheListIsBoundedAndStillAScript) {
  // The limit's stops leave what the search allocated behind: in a child.
  EXPECT_EXIT(
      {
        std::mt19937 random(20270102);
        constexpr int kRounds = kSanitized ? 100 : 600;
        int fallbacks = 0;
        for (int round = 0; round < kRounds; ++round) {
          const unsigned letters = 3 + random() % 20;
          std::string one(20 + random() % 200, ' ');
          for (char& c : one) c = static_cast<char>('A' + random() % letters);
          std::string two;
          for (char c : one) {
            const unsigned edit = random() % 6;
            if (edit == 0) continue;
            if (edit == 1) two += static_cast<char>('A' + random() % letters);
            two += edit == 2 ? 'z' : c;
          }
          SCOPED_TRACE(one + " / " + two);
          settings.maxEditDistance = kNoEditLimit;
          const Outcome exact = JumpingSearch(one, two, SearchTuning{});
          budgetsSpent = 0;
          ASSERT_EQ(JumpingSearch(one, two, WideWithBudget(kSearchStepBudget)), exact);
          ASSERT_EQ(budgetsSpent, 0);
          const int64_t budget = static_cast<int64_t>(random() % 400);
          const Outcome bounded = JumpingSearch(one, two, WideWithBudget(budget));
          ASSERT_FALSE(bounded.stopped);
          ASSERT_LE(budgetsSpent, 1);
          fallbacks += budgetsSpent;
          if (budgetsSpent == 0) {
            ASSERT_EQ(bounded, exact);
            continue;
          }
          int common = 0;
          ASSERT_EQ(CheckList(one, two, bounded.runs, common), "");
          ASSERT_LE(common, CommonLength(one, two));
          ASSERT_EQ(JumpingSearch(one, two, WideWithBudget(budget)), bounded);
          // The limit bounds the whole script, however it was found.
          const int edits = static_cast<int>(one.size() + two.size()) - 2 * common;
          settings.maxEditDistance = edits - 1;
          ASSERT_TRUE(JumpingSearch(one, two, WideWithBudget(budget)).stopped);
          settings.maxEditDistance = edits;
          ASSERT_EQ(JumpingSearch(one, two, WideWithBudget(budget)).runs, bounded.runs);
        }
        EXPECT_GT(fallbacks, kRounds / 3);
        std::fputs("agree\n", stderr);
        std::_Exit(0);
      },
      ExitedWithCode(0), "^agree\n$");
}

// The stretches between the anchors get the other half of the budget: when
// the whole files just miss it, each small stretch is still searched
// exactly, and the list is a shortest one.
TEST_F(StepBudgetTest, TheStretchesBetweenAnchorsTakeTheOtherHalf) {
  std::string one, two;
  for (char anchor = 'A'; anchor <= 'P'; ++anchor) {
    one += std::string(1, anchor) + "xy";
    two += std::string(1, anchor) + "yx";
  }
  int64_t budget = 4000;
  Outcome bounded;
  do {
    budget -= 2;
    budgetsSpent = 0;
    bounded = JumpingSearch(one, two, WideWithBudget(budget));
  } while (budgetsSpent == 0 && budget > 0);
  ASSERT_EQ(budgetsSpent, 1);
  int common = 0;
  ASSERT_EQ(CheckList(one, two, bounded.runs, common), "");
  EXPECT_EQ(common, CommonLength(one, two)) << "budget " << budget;
}

// The 32-bit search compares lines as the options say, as the 16-bit one.
TEST_F(StepBudgetTest, TheWideSearchComparesUnderTheOptions) {
  SearchTuning wide;
  wide.narrowLines = 0;
  ASSERT_EQ(Search("ab", "xy").size(), 1u);  // the exact comparison selected
  settings.ignoreCase = 1;
  EXPECT_EQ(Search("abc", "ABC", SetupWith(wide)), (std::vector<Node>{{1, 1, 3, 3}, {3, 3, 3, 3}}));
}

// Past the budget the lines that each file holds once, in order, are kept:
// a block moved and lines changed around them still leave them common.
TEST_F(StepBudgetTest, TheFallbackKeepsTheChainOfLinesEachFileHoldsOnce) {
  const std::string one = "ABCDEFGHxxyyIJKLMNOP";
  const std::string two = "IJKLxyMNOPABCDyxEFGH";
  const Outcome bounded = JumpingSearch(one, two, WideWithBudget(0));
  EXPECT_EQ(budgetsSpent, 1);
  int common = 0;
  ASSERT_EQ(CheckList(one, two, bounded.runs, common), "");
  // The longest chain of once-held lines: IJKLMNOP (8), then x or y.
  EXPECT_GE(common, 8);
  EXPECT_EQ(bounded.runs.back(), (Node{20, 20, 20, 20}));
}

// A call whose rows the bound cannot narrow is given up sooner than one of
// as many edits whose rows it narrows: of two 600-line pairs of 400 edits,
// the one with 200 lines changed in place (unmatched lines, narrowed rows)
// is searched exactly within a budget far smaller than the one that the
// pair with a block of 200 lines moved (every line matched somewhere, so
// every row whole) spends; without the bounds, whose whole rows count for
// less, the moved block still spends the small one.
TEST_F(StepBudgetTest, RowsThatStayWholeCostMore) {
  std::vector<std::string> lines, moved, changed;
  for (int i = 0; i < 600; ++i) lines.push_back("line " + std::to_string(i));
  moved.assign(lines.begin() + 200, lines.end());
  moved.insert(moved.end(), lines.begin(), lines.begin() + 200);
  changed = lines;
  for (int i = 0; i < 600; i += 3) changed[static_cast<size_t>(i)] += " changed";
  struct Case {
    const std::vector<std::string>& two;
    bool costBounds;
    int64_t budget;
    int budgetsSpent;
  };
  for (const Case& test : {Case{changed, true, 400'000, 0}, Case{moved, true, 8'000'000, 1},
                           Case{moved, false, 400'000, 1}}) {
    SearchTuning tuning = WideWithBudget(test.budget);
    tuning.boundStartIteration = 0;
    tuning.costBounds = test.costBounds;
    StoredLines one(lines);
    StoredLines two(test.two);
    budgetsSpent = 0;
    SearchRuns(one, two, SetupWith(tuning));
    EXPECT_EQ(budgetsSpent, test.budgetsSpent)
        << (&test.two == &moved ? "moved" : "changed") << ", bounds " << test.costBounds;
  }
}

}  // namespace
