#include "compare/common_length.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "compare/edit_search.h"
#include "compare/line_equality.h"

namespace {

using ::testing::ExitedWithCode;

using Classes = std::vector<LineClass>;

// L(a[i..], b[j..]) for every i and j, by the textbook table; the counts
// from the start come from it on the reversed stretches.
std::vector<std::vector<int>> SuffixTable(const Classes& a, const Classes& b) {
  std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      table[i][j] =
          a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  return table;
}

Classes Reversed(Classes classes) {
  std::reverse(classes.begin(), classes.end());
  return classes;
}

// `count` lines over `distinct` classes, from `seed`.
Classes RandomClasses(int count, int distinct, uint32_t seed) {
  std::mt19937 random(seed);
  Classes classes(static_cast<size_t>(count));
  for (LineClass& c : classes)
    c = static_cast<LineClass>(std::uniform_int_distribution<int>(0, distinct - 1)(random));
  return classes;
}

// A stretch that repeats `period` classes, starting at class `start`.
Classes Repeating(int count, int period, int start) {
  Classes classes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    classes[static_cast<size_t>(i)] = static_cast<LineClass>(start + i % period);
  return classes;
}

constexpr int kClassCount = 1000;

struct Pair {
  const char* what;
  Classes a;
  Classes b;
};

// Lengths on both sides of the word's 64 columns, one and several words,
// equal, disjoint, periodic and random stretches over few and many classes.
std::vector<Pair> Pairs() {
  std::vector<Pair> pairs = {
      {"both empty", {}, {}},
      {"a empty", {}, {1, 2}},
      {"b empty", {1, 2}, {}},
      {"one line, equal", {7}, {7}},
      {"one line, unequal", {7}, {8}},
      {"crossed", {1, 2}, {2, 1}},
      {"equal, 64", Repeating(64, 64, 0), Repeating(64, 64, 0)},
      {"equal, 129", Repeating(129, 129, 0), Repeating(129, 129, 0)},
      {"disjoint", Repeating(70, 70, 0), Repeating(130, 130, 70)},
      {"one class, 63 and 65", Repeating(63, 1, 5), Repeating(65, 1, 5)},
      {"one class, 200 and 64", Repeating(200, 1, 5), Repeating(64, 1, 5)},
      {"period 3 and 4, 191 and 193", Repeating(191, 3, 0), Repeating(193, 4, 0)},
      {"reversed, 130", Repeating(130, 130, 0), Reversed(Repeating(130, 130, 0))},
      {"shifted by one, 128", Repeating(128, 128, 0), Repeating(128, 128, 1)},
  };
  const int lengths[][2] = {{1, 64}, {64, 1}, {65, 127}, {128, 128}, {300, 257}, {40, 500}};
  const int alphabets[] = {2, 5, 40, kClassCount};
  uint32_t seed = 1;
  for (const auto& length : lengths) {
    for (int alphabet : alphabets) {
      pairs.push_back({"random", RandomClasses(length[0], alphabet, seed),
                       RandomClasses(length[1], alphabet, seed + 1000)});
      ++seed;
    }
  }
  return pairs;
}

TEST(CommonLengthTest, LengthMatchesTheTextbookTable) {
  for (const Pair& pair : Pairs()) {
    const int n = static_cast<int>(pair.a.size());
    const int m = static_cast<int>(pair.b.size());
    const int expected = SuffixTable(pair.a, pair.b)[0][0];
    EXPECT_EQ(CommonLength(pair.a.data(), n, pair.b.data(), m, kClassCount), expected)
        << pair.what << " " << n << " " << m;
  }
}

TEST(CommonLengthTest, WideClassesGiveTheSameLength) {
  std::vector<WideLineClass> a = {70000, 3, 70000, 5, 3};
  std::vector<WideLineClass> b = {3, 70000, 5, 70000};
  EXPECT_EQ(CommonLength(a.data(), 5, b.data(), 4, 70001), 3);
}

// The grid from either end against the textbook table T in the grid's
// order (from the end, T(s, t) = L(a[n - s..n), b[m - t..m))): exact on
// every grid line (every 64th line and the far ends), and between them the
// least of the four values the grid lines around the point allow, which is
// never below T; and LeastKept the most of the two values on the grid lines
// before the point, never above T.
// The builds this processor can run.
std::vector<GridBuild> Builds() {
  if (ProcessorHasVectorPasses()) return {GridBuild::Plain, GridBuild::Vector};
  return {GridBuild::Plain};
}

int GridReference(const std::vector<std::vector<int>>& table, int n, int m, int s, int t) {
  auto on = [](int line, int last) { return line % 64 == 0 || line == last; };
  if (on(s, n) || on(t, m)) return table[s][t];
  const int s0 = s / 64 * 64;
  const int t0 = t / 64 * 64;
  const int s1 = std::min(s0 + 64, n);
  const int t1 = std::min(t0 + 64, m);
  return std::min({table[s][t1], table[s1][t], table[s][t0] + t - t0, table[s0][t] + s - s0});
}

// The most of the exact values on the grid column and the grid row nearest
// before (s, t), or the exact value on a far line.
int LeastReference(const std::vector<std::vector<int>>& table, int n, int m, int s, int t) {
  if (s == n || t == m) return table[s][t];
  return std::max(table[s][t / 64 * 64], table[s / 64 * 64][t]);
}

TEST(CommonLengthTest, GridMatchesTheTextbookTable) {
  for (const Pair& pair : Pairs()) {
    const int n = static_cast<int>(pair.a.size());
    const int m = static_cast<int>(pair.b.size());
    for (CountFrom from : {CountFrom::Start, CountFrom::End}) {
      const bool end = from == CountFrom::End;
      // T in the grid's order, from the suffix table of the stretches as the
      // grid takes them (reversed from the start).
      const auto suffix =
          end ? SuffixTable(pair.a, pair.b) : SuffixTable(Reversed(pair.a), Reversed(pair.b));
      std::vector<std::vector<int>> table(static_cast<size_t>(n) + 1,
                                          std::vector<int>(static_cast<size_t>(m) + 1));
      for (int s = 0; s <= n; ++s)
        for (int t = 0; t <= m; ++t) table[s][t] = suffix[n - s][m - t];
      for (GridBuild build : Builds()) {
        CommonLengthGrid grid{};
        ASSERT_TRUE(BuildCommonLengthGrid(pair.a.data(), n, pair.b.data(), m, kClassCount, from,
                                          grid, build));
        EXPECT_EQ(grid.length, table[n][m]) << pair.what;
        for (int s = 0; s <= n; ++s) {
          for (int t = 0; t <= m; ++t) {
            const int x = end ? n - s : s;
            const int y = end ? m - t : t;
            const int most = GridReference(table, n, m, s, t);
            ASSERT_EQ(MostKept(grid, x, y), most)
                << pair.what << (end ? " from the end" : " from the start") << " x=" << x
                << " y=" << y << (build == GridBuild::Vector ? " vector" : " plain");
            ASSERT_EQ(LeastKept(grid, x, y), LeastReference(table, n, m, s, t))
                << pair.what << (end ? " from the end" : " from the start") << " x=" << x
                << " y=" << y;
            ASSERT_LE(LeastKept(grid, x, y), table[s][t]);
            // KeepsAtLeast stops at the first bound that falls short: it
            // answers as MostKept does, on both kinds of count.
            for (int least = most - 1; least <= most + 1; ++least) {
              ASSERT_EQ(KeepsAtLeast(grid, x, y, least), most >= least) << pair.what << least;
              if (ProcessorHasVectorPasses()) {
                ASSERT_EQ(KeepsAtLeastCounting(grid, x, y, least), most >= least) << pair.what;
              }
            }
          }
        }
        FreeCommonLengthGrid(grid);
      }
    }
  }
}

// The grid's three arrays and its length, as the plain build fills them.
void ExpectSameGrid(const CommonLengthGrid& plain, const CommonLengthGrid& grid,
                    const std::string& what) {
  ASSERT_EQ(grid.length, plain.length) << what;
  ASSERT_EQ(grid.rowBlocks, plain.rowBlocks) << what;
  ASSERT_EQ(grid.columnWords, plain.columnWords) << what;
  const size_t cells = static_cast<size_t>(plain.rowBlocks) * plain.columnWords;
  const size_t counts = static_cast<size_t>(plain.rowBlocks + 1) * plain.columnWords;
  for (size_t k = 0; k < cells; ++k) {
    ASSERT_EQ(grid.columnRises[k], plain.columnRises[k]) << what << " column rises " << k;
    ASSERT_EQ(grid.rowWords[k], plain.rowWords[k]) << what << " row word " << k;
  }
  for (size_t k = 0; k < counts; ++k)
    ASSERT_EQ(grid.columnCounts[k], plain.columnCounts[k]) << what << " count " << k;
}

// The vector build against the plain one, bit for bit, from both ends: on
// stretches of the sizes around its words and strips (16 words of 64
// columns; its rows run 16 steps apart), and on 16-bit and wider classes.
template <typename Class>
void ExpectVectorBuildIsPlain(const std::vector<Class>& a, const std::vector<Class>& b,
                              int classCount, const std::string& what) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  for (CountFrom from : {CountFrom::Start, CountFrom::End}) {
    CommonLengthGrid plain{};
    CommonLengthGrid grid{};
    ASSERT_TRUE(
        BuildCommonLengthGrid(a.data(), n, b.data(), m, classCount, from, plain, GridBuild::Plain));
    ASSERT_TRUE(
        BuildCommonLengthGrid(a.data(), n, b.data(), m, classCount, from, grid, GridBuild::Vector));
    ExpectSameGrid(plain, grid,
                   what + (from == CountFrom::End ? " from the end " : " from the start ") +
                       std::to_string(n) + "x" + std::to_string(m));
    FreeCommonLengthGrid(plain);
    FreeCommonLengthGrid(grid);
  }
}

TEST(CommonLengthTest, VectorBuildFillsThePlainGrid) {
  if (!ProcessorHasVectorPasses()) GTEST_SKIP() << "no AVX2";
  for (const Pair& pair : Pairs()) ExpectVectorBuildIsPlain(pair.a, pair.b, kClassCount, pair.what);
  // Past one strip of rows and columns, with its last strip and block short.
  const int sizes[][2] = {{15, 1100}, {1500, 17}, {1025, 1023}, {2049, 1090}, {130, 3000}};
  uint32_t seed = 100;
  for (const auto& size : sizes) {
    for (int alphabet : {2, 30, kClassCount}) {
      ExpectVectorBuildIsPlain(RandomClasses(size[0], alphabet, seed),
                               RandomClasses(size[1], alphabet, seed + 1), kClassCount, "random");
      seed += 2;
    }
    ExpectVectorBuildIsPlain(Repeating(size[0], 7, 0), Repeating(size[1], 5, 2), kClassCount,
                             "periodic");
  }
  // Classes past 16 bits, and a file whose every line is of one class.
  const std::vector<WideLineClass> wideA = {70000, 3, 70000, 5, 3, 69999, 70000};
  std::vector<WideLineClass> wideB(700);
  for (int k = 0; k < 700; ++k)
    wideB[static_cast<size_t>(k)] = k % 3 == 0 ? 70000 : 69999 + k % 2 * 3;
  ExpectVectorBuildIsPlain(wideA, wideB, 70003, "wide");
  ExpectVectorBuildIsPlain(wideB, wideA, 70003, "wide, swapped");
  ExpectVectorBuildIsPlain(Repeating(1200, 1, 9), Repeating(1300, 1, 9), kClassCount, "one class");
}

// Both grids at once: each as the plain build fills it alone.
TEST(CommonLengthTest, BothGridsAreTheGridsBuiltAlone) {
  const Pair pairs[] = {{"empty", {}, {}},
                        {"random", RandomClasses(700, 30, 7), RandomClasses(1100, 30, 8)},
                        {"periodic", Repeating(300, 3, 0), Repeating(200, 4, 0)}};
  for (const Pair& pair : pairs) {
    const int n = static_cast<int>(pair.a.size());
    const int m = static_cast<int>(pair.b.size());
    CommonLengthGrid plain[2] = {};
    ASSERT_TRUE(BuildCommonLengthGrid(pair.a.data(), n, pair.b.data(), m, kClassCount,
                                      CountFrom::Start, plain[0]));
    ASSERT_TRUE(BuildCommonLengthGrid(pair.a.data(), n, pair.b.data(), m, kClassCount,
                                      CountFrom::End, plain[1]));
    for (GridBuild build : Builds()) {
      CommonLengthGrid grids[2] = {};
      ASSERT_TRUE(BuildCommonLengthGrids(pair.a.data(), n, pair.b.data(), m, kClassCount, build,
                                         grids[0], grids[1]));
      const std::string what =
          std::string(pair.what) + " build " + std::to_string(static_cast<int>(build));
      EXPECT_EQ(grids[0].from, CountFrom::Start) << what;
      EXPECT_EQ(grids[1].from, CountFrom::End) << what;
      ExpectSameGrid(plain[0], grids[0], what + " from the start");
      ExpectSameGrid(plain[1], grids[1], what + " from the end");
      FreeCommonLengthGrid(grids[0]);
      FreeCommonLengthGrid(grids[1]);
    }
    FreeCommonLengthGrid(plain[0]);
    FreeCommonLengthGrid(plain[1]);
  }
}

// Under an address limit that holds the scratch of one pair of grids (1.76
// GB a grid: 32 bytes a class for the plain build, 4 for the vector one)
// but not of three, builds of pairs and of single grids one after the
// other all succeed: each releases its scratch.
TEST(CommonLengthTest, EachBuildReleasesItsScratch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator reserves more";
#else
  const Classes a = {1, 2, 1};
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 32);
        setrlimit(RLIMIT_AS, &limit);
        bool built = true;
        for (GridBuild build : Builds()) {
          const int classCount = build == GridBuild::Plain ? 55'000'000 : 440'000'000;
          for (int round = 0; round < 2; ++round) {
            CommonLengthGrid grids[2] = {};
            const bool pair = BuildCommonLengthGrids(a.data(), 3, a.data(), 2, classCount, build,
                                                     grids[0], grids[1]);
            if (pair) {
              FreeCommonLengthGrid(grids[0]);
              FreeCommonLengthGrid(grids[1]);
            }
            built = built && pair;
            CommonLengthGrid grid{};
            const bool one = BuildCommonLengthGrid(a.data(), 3, a.data(), 2, classCount,
                                                   CountFrom::End, grid, build);
            if (one) FreeCommonLengthGrid(grid);
            built = built && one;
          }
        }
        std::_Exit(built ? 3 : 4);
      },
      ExitedWithCode(3), "");
#endif
}

TEST(CommonLengthTest, NoScratchMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator does not return null";
#else
  // Four words (the vector build: four bytes) per class of a billion
  // classes pass the address space left.
  const Classes a = {1, 2};
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t{1} << 32;
        setrlimit(RLIMIT_AS, &limit);
        bool built = false;
        for (GridBuild build : Builds()) {
          CommonLengthGrid grid{};
          built |= BuildCommonLengthGrid(a.data(), 2, a.data(), 2, 1 << 30, CountFrom::Start, grid,
                                         build);
          CommonLengthGrid grids[2] = {};
          built |=
              BuildCommonLengthGrids(a.data(), 2, a.data(), 2, 1 << 30, build, grids[0], grids[1]);
        }
        // With 80 million classes one grid's scratch (32 bytes a class) is
        // to be had and two are not: the pair is built all the same, the
        // second in the scratch the first released, and one grid after it.
        constexpr int kHalf = 80'000'000;
        CommonLengthGrid grids[2] = {};
        const bool pair = BuildCommonLengthGrids(a.data(), 2, a.data(), 2, kHalf, GridBuild::Plain,
                                                 grids[0], grids[1]);
        CommonLengthGrid grid{};
        const bool one =
            BuildCommonLengthGrid(a.data(), 2, a.data(), 2, kHalf, CountFrom::Start, grid);
        std::_Exit(CommonLength(a.data(), 2, a.data(), 2, 1 << 30) == kNoCommonLength && !built &&
                           pair && one
                       ? 3
                       : 4);
      },
      ExitedWithCode(3), "");
#endif
}

}  // namespace
