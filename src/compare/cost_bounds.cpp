#include "compare/cost_bounds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The length of a longest common subsequence of a (n lines) and b (m lines)
// when n * m is small, else 0.
int SmallCommonLength(const LineClass* a, int n, const LineClass* b, int m) {
  constexpr int kMostCells = 1024;
  if (n == 0 || m == 0 || n * m > kMostCells) return 0;
  int16_t row[kMostCells + 1];  // m <= kMostCells
  std::fill(row, row + m + 1, int16_t{0});
  for (int i = 0; i < n; ++i) {
    int16_t diagonal = 0;  // row[j] of the row before, for j - 1
    for (int j = 1; j <= m; ++j) {
      int16_t above = row[j];
      row[j] = a[i] == b[j - 1] ? static_cast<int16_t>(diagonal + 1) : std::max(above, row[j - 1]);
      diagonal = above;
    }
  }
  return row[m];
}

// Per class (every class is below n1 + n2), in one word: its last place in
// file two in the low 16 bits, and how often each file holds it (0, 1, or 2
// for more) in two bits each above them.
struct ClassCounts {
  uint32_t* perClass;
  const LineClass* a;  // file one's classes

  static constexpr int kShiftOne = 16;
  static constexpr int kShiftTwo = 18;

  static uint32_t CountIn(uint32_t entry, int shift) { return (entry >> shift) & 3u; }
  // Whether each file holds `line` once.
  bool ClassHeldOnce(LineClass line) const {
    uint32_t entry = perClass[line];
    return CountIn(entry, kShiftOne) == 1 && CountIn(entry, kShiftTwo) == 1;
  }
  // Whether each file holds the class of file one's line `lineOne` once.
  bool HeldOnce(int lineOne) const { return ClassHeldOnce(a[lineOne]); }
  int PlaceTwo(int lineOne) const { return static_cast<int>(perClass[a[lineOne]] & 0xFFFFu); }
};

// Counts the classes of both files into search.marks.
ClassCounts CountClasses(const EditSearch& search) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  const LineClass* a = search.classOne;
  const LineClass* b = search.classTwo;
  uint32_t* perClass = search.marks;
  constexpr uint32_t kOnceInOne = 1u << ClassCounts::kShiftOne;
  constexpr uint32_t kOnceInTwo = 1u << ClassCounts::kShiftTwo;
  std::memset(perClass, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  for (int i = 0; i < n1; ++i) {
    if (ClassCounts::CountIn(perClass[a[i]], ClassCounts::kShiftOne) < 2)
      perClass[a[i]] += kOnceInOne;
  }
  for (int i = 0; i < n2; ++i) {
    uint32_t& entry = perClass[b[i]];
    if (ClassCounts::CountIn(entry, ClassCounts::kShiftTwo) < 2) entry += kOnceInTwo;
    entry = (entry & ~0xFFFFu) | static_cast<uint32_t>(i);
  }
  return ClassCounts{perClass, a};
}

// A longest chain of file one's n1 lines that each file holds once and that
// follow each other in the same order in both: its lines of file one, in
// order, at block + n1 + 1; its length returned, and in `anchors` how many
// of file one's lines each file holds once. The block holds 3 (n1 + 1)
// entries. The chain is found by the anchor that ends the best chain of each
// length so far (the one with the smallest place in file two); in similar
// files most anchors extend the longest.
int LongestHeldOnceChain(const ClassCounts& counts, int n1, int16_t* block, int& anchors) {
  int16_t* anchorOne = block;         // the anchors, in file one's order
  int16_t* ends = block + n1 + 1;     // ends[l]: ends the best chain of l + 1
  int16_t* previous = ends + n1 + 1;  // each anchor's predecessor in its chain
  auto placeOfEnd = [&](int length) { return counts.PlaceTwo(anchorOne[ends[length]]); };
  anchors = 0;
  int longest = 0;
  for (int i = 0; i < n1; ++i) {
    if (!counts.HeldOnce(i)) continue;
    int place = counts.PlaceTwo(i);
    int low = longest;
    if (longest > 0 && placeOfEnd(longest - 1) >= place) {
      low = 0;
      int high = longest - 1;
      while (low < high) {
        int middle = (low + high) / 2;
        if (placeOfEnd(middle) < place) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
    }
    anchorOne[anchors] = static_cast<int16_t>(i);
    previous[anchors] = static_cast<int16_t>(low > 0 ? ends[low - 1] : -1);
    ends[low] = static_cast<int16_t>(anchors);
    if (low == longest) ++longest;
    ++anchors;
  }
  // The chain in order, where `ends` was.
  int16_t* order = ends;
  for (int l = longest - 1, at = longest > 0 ? ends[longest - 1] : -1; l >= 0; --l) {
    order[l] = anchorOne[at];
    at = previous[at];
  }
  return longest;
}

// The lines a script keeps that keeps the chain `order` (`longest` lines of
// file one), the equal lines on either side of each of its lines, and a
// longest common part of what small gap is left between two.
int LinesKeptAlong(const EditSearch& search, const ClassCounts& counts, const int16_t* order,
                   int longest) {
  const LineClass* a = search.classOne;
  const LineClass* b = search.classTwo;
  int kept = 0;
  int i = 0;
  int j = 0;
  for (int l = 0; l <= longest; ++l) {
    int nextOne = l < longest ? order[l] : search.lineCountOne;
    int nextTwo = l < longest ? counts.PlaceTwo(nextOne) : search.lineCountTwo;
    while (i < nextOne && j < nextTwo && a[i] == b[j]) {
      ++i;
      ++j;
      ++kept;
    }
    int backOne = nextOne;
    int backTwo = nextTwo;
    while (backOne > i && backTwo > j && a[backOne - 1] == b[backTwo - 1]) {
      --backOne;
      --backTwo;
      ++kept;
    }
    kept += SmallCommonLength(a + i, backOne - i, b + j, backTwo - j);
    if (l < longest) {
      ++kept;
      i = nextOne + 1;
      j = nextTwo + 1;
    }
  }
  return kept;
}

// Per line x of file one (and at its end), how many lines of the chain
// `order` lie before it, in `one`; the same of the lines they equal in file
// two, in `two`. The chain's lines follow each other in both files, so those
// before a line of either file are the chain's first ones.
void CountChainLines(const ClassCounts& counts, const int16_t* order, int longest, int n1, int n2,
                     int16_t* one, int16_t* two) {
  std::fill(one, one + n1 + 1, int16_t{0});
  std::fill(two, two + n2 + 1, int16_t{0});
  for (int l = 0; l < longest; ++l) {
    ++one[order[l] + 1];
    ++two[counts.PlaceTwo(order[l]) + 1];
  }
  for (int x = 0; x < n1; ++x) one[x + 1] = static_cast<int16_t>(one[x + 1] + one[x]);
  for (int y = 0; y < n2; ++y) two[y + 1] = static_cast<int16_t>(two[y + 1] + two[y]);
}

// Per line x of file one (and at its end), how many of the lines before it
// both files hold once, in `one`; the same of file two's in `two`.
void CountOnceLines(const EditSearch& search, const ClassCounts& counts, int16_t* one,
                    int16_t* two) {
  one[0] = 0;
  for (int x = 0; x < search.lineCountOne; ++x)
    one[x + 1] = static_cast<int16_t>(one[x] + counts.ClassHeldOnce(search.classOne[x]));
  two[0] = 0;
  for (int y = 0; y < search.lineCountTwo; ++y)
    two[y + 1] = static_cast<int16_t>(two[y] + counts.ClassHeldOnce(search.classTwo[y]));
}

// Sets up the counts of the bounded calls: a block for the unmatched lines
// of each call's stretches (search.unmatchedOne and unmatchedTwo, filled per
// call), and search.mostEdits, the length of the script of LinesKeptAlong
// the longest chain: at least the length of a shortest one. False, having
// set nothing, when the memory is not to be had; the search then goes on
// without bounds. search.marks serves as the classes' scratch and is left
// clear.
bool CountUnmatchedLines(EditSearch& search) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  // The chain's three rows of n1 + 1 first, the counts of both files after;
  // then the grids' places of both files, the chain's counts, and the counts
  // of the lines held once.
  const size_t counts = static_cast<size_t>(std::max(3 * (n1 + 1), n1 + n2 + 2));
  const size_t entries = counts + 3 * static_cast<size_t>(n1 + n2 + 2);
  auto* block = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * entries));
  if (block == nullptr) return false;
  const ClassCounts classCounts = CountClasses(search);
  int onceLines = 0;
  const int longest = LongestHeldOnceChain(classCounts, n1, block, onceLines);
  const int kept = LinesKeptAlong(search, classCounts, block + n1 + 1, longest);
  int16_t* chainOne = block + counts + n1 + n2 + 2;
  int16_t* chainTwo = chainOne + n1 + 1;
  CountChainLines(classCounts, block + n1 + 1, longest, n1, n2, chainOne, chainTwo);
  std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  // Counted per line only for the grids of the repeated lines (CountGrids):
  // left untouched, their pages cost nothing.
  search.onceLines = onceLines;
  search.onceBeforeOne = chainTwo + n2 + 1;
  search.onceBeforeTwo = search.onceBeforeOne + n1 + 1;
  search.chainBeforeOne = chainOne;
  search.chainBeforeTwo = chainTwo;
  search.unmatchedOne = block;
  search.unmatchedTwo = block + n1 + 1;
  search.gridPlaceOne = block + counts;
  search.gridPlaceTwo = block + counts + n1 + 1;
  search.mostEdits = n1 + n2 - 2 * kept;
  return true;
}

// Per line of each stretch, how many of the lines before it equal no line of
// the other stretch (search.unmatchedOne and unmatchedTwo, from 0): the
// classes are tagged in search.marks as the match-free test tags them.
void CountUnmatchedInStretches(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                               int m) {
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  for (int i = 0; i < m; ++i) marks[b[i]] = tag | 2;
  for (int i = 0; i < n; ++i)
    marks[a[i]] = (marks[a[i]] & ~3u) == tag ? (marks[a[i]] | 1) : (tag | 1);
  int16_t* one = search.unmatchedOne;
  int16_t* two = search.unmatchedTwo;
  one[0] = 0;
  for (int i = 0; i < n; ++i) one[i + 1] = static_cast<int16_t>(one[i] + ((marks[a[i]] & 2) == 0));
  two[0] = 0;
  for (int i = 0; i < m; ++i) two[i + 1] = static_cast<int16_t>(two[i] + ((marks[b[i]] & 1) == 0));
}

// The lines of `lines` (count of them) that equal some line of the other
// file, whose unmatched lines `unmatched` counts (CountUnmatchedInStretches
// on the whole files), copied to `kept`, but for those both files hold once
// when `once` counts them (non-null); places[x]: the lines of `kept` before
// line x's place.
void KeepMatchedLines(const LineClass* lines, int count, const int16_t* unmatched,
                      const int16_t* once, int16_t* places, LineClass* kept) {
  int taken = 0;
  for (int x = 0; x < count; ++x) {
    places[x] = static_cast<int16_t>(taken);
    if (unmatched[x + 1] == unmatched[x] && (once == nullptr || once[x + 1] == once[x]))
      kept[taken++] = lines[x];
  }
  places[count] = static_cast<int16_t>(taken);
}

// Whether the grids leave out the lines both files hold once
// (SearchTuning::gridLines). The run's choice: where those lines are at
// least half of file one's matched lines, so that the grids take about a
// quarter of the word steps or fewer, and where at most one in eight of
// those matched lines is such a line off the chain, which the chain's bound
// would not see.
bool GridsOfRepeatedLines(const EditSearch& search, int matchedOne) {
  const int onceLines = search.onceLines;
  const int offTheChain = onceLines - search.chainBeforeOne[search.lineCountOne];
  switch (search.tuning.gridLines) {
    case GridLines::Matched:
      return false;
    case GridLines::Repeated:
      return true;
    case GridLines::Chosen:
      break;
  }
  return 2 * onceLines >= matchedOne && 8 * offTheChain <= matchedOne;
}

// Counts the whole files' common-length grids from both ends when the chain's
// script is long enough for them to pay (SearchTuning::gridCost). The grids
// take only the lines that equal some line of the other file: a line that
// equals none is kept by no path, so the longest common part of any two
// stretches is that of their matched lines; mostEdits is then the exact
// length of a shortest script. Where nearly every line that both files hold
// once lies on their chain (SearchTuning::gridLines), the grids leave those
// lines out too, which the chain bounds nearly as well for a fraction of the
// word steps. Without the memory the search goes on without them. Leaves
// search.unmatchedOne and unmatchedTwo counted over the whole files.
void CountGrids(EditSearch& search) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  CountUnmatchedInStretches(search, search.classOne, n1, search.classTwo, n2);
  const int onceLines = search.onceLines;
  const int matchedOne = n1 - search.unmatchedOne[n1];
  const bool repeated = GridsOfRepeatedLines(search, matchedOne);
  const int keptOne = matchedOne - (repeated ? onceLines : 0);
  const int keptTwo = n2 - search.unmatchedTwo[n2] - (repeated ? onceLines : 0);
  if (keptOne == 0 || keptTwo == 0) return;  // the chain's script deletes and inserts all
  const int64_t edits = search.mostEdits;
  const int64_t wordSteps = int64_t{keptOne} * ((keptTwo + 63) / 64);
  if (edits * edits / 2 <= int64_t{search.tuning.gridCost} * wordSteps) return;
  auto* kept = static_cast<LineClass*>(
      std::malloc(sizeof(LineClass) * static_cast<size_t>(keptOne + keptTwo)));
  if (kept == nullptr) return;
  if (repeated) {
    // The classes counted again (search.marks is left clear), for the lines
    // held once before each line.
    CountOnceLines(search, CountClasses(search), search.onceBeforeOne, search.onceBeforeTwo);
    std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  }
  KeepMatchedLines(search.classOne, n1, search.unmatchedOne,
                   repeated ? search.onceBeforeOne : nullptr, search.gridPlaceOne, kept);
  KeepMatchedLines(search.classTwo, n2, search.unmatchedTwo,
                   repeated ? search.onceBeforeTwo : nullptr, search.gridPlaceTwo, kept + keptOne);
  const int classCount = n1 + n2;  // every class is below it
  // The processors that run the vector passes run the vector build too.
  const GridBuild build = search.tuning.vectorPasses ? GridBuild::Vector : GridBuild::Plain;
  if (BuildCommonLengthGrids(kept, keptOne, kept + keptOne, keptTwo, classCount, build,
                             search.fromStart, search.fromEnd)) {
    search.grids = true;
    search.repeatedGrids = repeated;
    if (!repeated) search.mostEdits = n1 + n2 - 2 * search.fromStart.length;
  }
  std::free(kept);
}

}  // namespace

bool SetUpBound(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                int distance, int before, CostBound& bound) {
  if (!search.tuning.costBounds || search.lineCountOne == 0 || search.marks == nullptr)
    return false;
  if (search.unmatchedOne == nullptr) {
    if (search.boundsTried) return false;
    search.boundsTried = true;
    if (!CountUnmatchedLines(search)) return false;
    CountGrids(search);
  }
  if (distance == kUnknownDistance) {
    if (a != search.classOne || b != search.classTwo || n != search.lineCountOne ||
        m != search.lineCountTwo) {
      return false;
    }
    distance = search.mostEdits;
    before = 0;
  }
  CountUnmatchedInStretches(search, a, n, b, m);
  bound = CostBound{.unmatchedOne = search.unmatchedOne,
                    .unmatchedTwo = search.unmatchedTwo,
                    .n = n,
                    .m = m,
                    .distance = distance,
                    .chainOne = search.chainBeforeOne + (a - search.classOne),
                    .chainTwo = search.chainBeforeTwo + (b - search.classTwo),
                    .fromStart = nullptr,
                    .fromEnd = nullptr,
                    .keepsAtLeast = nullptr,
                    .placeOne = nullptr,
                    .placeTwo = nullptr,
                    .keptBefore = 0,
                    .keptAfter = 0,
                    .onceOne = nullptr,
                    .onceTwo = nullptr,
                    .trimPeriod = std::max(search.tuning.boundTrimPeriod, 1)};
  ++search.counts->boundedCalls;
  if (search.grids) {
    // A script of length c over x + y lines keeps (x + y - c) / 2 of them.
    const int startOne = static_cast<int>(a - search.classOne);
    const int startTwo = static_cast<int>(b - search.classTwo);
    const int keptBefore = (startOne + startTwo - before) / 2;
    const int keptWithin = (n + m - distance) / 2;
    bound.fromStart = &search.fromStart;
    bound.fromEnd = &search.fromEnd;
    // The processors that run the vector passes count bits in one instruction.
    bound.keepsAtLeast = search.tuning.vectorPasses ? KeepsAtLeastCounting : KeepsAtLeast;
    bound.placeOne = search.gridPlaceOne + startOne;
    bound.placeTwo = search.gridPlaceTwo + startTwo;
    if (search.repeatedGrids) {
      // What the script keeps of the repeated lines beyond the corners is
      // not known; what the grids tell of it at least is.
      bound.keptBefore = LeastKept(search.fromStart, bound.placeOne[0], bound.placeTwo[0]);
      bound.keptAfter = LeastKept(search.fromEnd, bound.placeOne[n], bound.placeTwo[m]);
      bound.onceOne = search.onceBeforeOne + startOne;
      bound.onceTwo = search.onceBeforeTwo + startTwo;
    } else {
      bound.keptBefore = keptBefore;
      bound.keptAfter = search.fromStart.length - keptBefore - keptWithin;
    }
    ++search.counts->gridCalls;
  }
  return true;
}
