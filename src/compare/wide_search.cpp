// The search of files too large for 16-bit classes and diagonals: the same
// linear-space middle-snake search as edit_search.cpp, on 32-bit classes and
// 32-bit rows, one diagonal at a time. It visits the diagonals, breaks the
// ties and splits the stretches exactly as the 16-bit search does, and takes
// the same two shortcuts that change none of those: stretches with no line
// in common solved in closed form (match_free.cpp), and calls that know the
// length of their shortest script, or a bound of it, dropping the paths that
// cannot lie on one (cost_bounds.cpp). So on any pair both give the same
// list and ask for the same dots. Its work is bounded by a budget of steps
// (SearchTuning::stepBudget); past it the files are cut at anchors and the
// stretches between them solved within what is left.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/assert.h"
#include "base/memory.h"
#include "base/settings.h"
#include "compare/edit_search.h"
#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"

namespace {

// Below and above every x of a call (which stay within -(N1 + N2) .. 2 (N1 +
// N2)): the diagonals just outside a row, so that the choice of a start
// needs no test for the ends.
constexpr int32_t kWideBelowAll = INT32_MIN / 4;
constexpr int32_t kWideAboveAll = INT32_MAX / 4;

// As kBoundedDistance (cost_bounds.h).
constexpr int64_t kWideBoundedDistance = 512;

// Per line of a call's stretch, whether it equals no line of the other
// stretch, one bit a line, with the count of such lines before each word:
// how many of the first x lines are unmatched, for any x, in a few
// operations and 1/32 of the memory of a count per line.
struct UnmatchedLines {
  uint64_t* bits;
  int32_t* before;  // before[w]: the unmatched lines among the first 64 w

  int64_t Before(int64_t x) const {
    const int64_t word = x >> 6;
    const uint64_t below = (uint64_t{1} << (x & 63)) - 1;
    return before[word] + std::popcount(bits[word] & below);
  }
};

// What a bounded call knows (as CostBound, cost_bounds.h).
struct WideBound {
  UnmatchedLines one;
  UnmatchedLines two;
  int64_t n;
  int64_t m;
  int64_t distance;
};

struct WideSearch {
  const WideLineClass* classOne;
  const WideLineClass* classTwo;
  int classCount;
  int lineCountOne;
  int lineCountTwo;
  // Per direction, the furthest x reached on each diagonal k, at entry
  // k + middle; every call uses the entries it wrote.
  int32_t* forward;
  int32_t* reverse;
  int64_t middle;
  SearchHooks hooks;
  SearchTuning tuning;
  SearchCounts* counts;  // never null
  int64_t editLimit;     // as EditSearch::editLimit
  EditNode* tail;
  // The last run recorded, before the open tail; null when there is none.
  // The anchored solution extends it rather than record a run that starts
  // where it ends.
  EditNode* lastRun = nullptr;
  // Steps left of the budget (SearchTuning::stepBudget); below 0 the exact
  // search gives up.
  int64_t stepsLeft;
  // Per class, the tag of the last stretch that carried it with the sides
  // that did, as EditSearch::marks; null: no shortcut is taken.
  uint32_t* marks = nullptr;
  uint32_t mark = 0;
  // The bounded calls' counts of unmatched lines, sized for the whole
  // files, and a bound of the whole files' shortest script (as
  // EditSearch::mostEdits); set up by the first bounded call.
  UnmatchedLines unmatchedOne{};
  UnmatchedLines unmatchedTwo{};
  int64_t mostEdits = 0;
  bool boundsTried = false;
};

// d is kBudgetSpent when the budget ran out before the paths met.
struct WideSnake {
  int64_t d;
  int x, y, u, v;
};
constexpr int64_t kBudgetSpent = -1;
constexpr int64_t kUnknownWideDistance = -1;

int SlideForward(const WideLineClass* a, int n, const WideLineClass* b, int m, int x, int y) {
  while (x < n && y < m && a[x] == b[y]) {
    ++x;
    ++y;
  }
  return x;
}

int SlideBack(const WideLineClass* a, const WideLineClass* b, int x, int y) {
  while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) {
    --x;
    --y;
  }
  return x;
}

// As IterationBound (edit_search.cpp), in 64 bits.
int64_t WideIterationBound(WideSearch& search, int n, int m) {
  int64_t bound = int64_t{n} + m + 1;
  const int64_t limit = search.editLimit;
  if (limit != kNoEditLimit && bound > limit) {
    bound = limit;
    if (limit % 2 != 0 && (n - m) % 2 != 0) ++bound;
  }
  search.editLimit = kNoEditLimit;
  return bound;
}

// As NothingInCommon (match_free.cpp).
bool WideNothingInCommon(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                         int m) {
  if (a[0] == b[0] || a[n - 1] == b[m - 1]) return false;
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  auto seenInBoth = [tag](uint32_t& classMark, uint32_t side) {
    if ((classMark & ~3u) != tag) classMark = tag;
    classMark |= side;
    return classMark == (tag | 3u);
  };
  for (int i = 0; i < n || i < m; ++i) {
    if (i < n && seenInBoth(marks[a[i]], 1)) return false;
    if (i < m && seenInBoth(marks[b[i]], 2)) return false;
  }
  return true;
}

// As SolveMatchFree (match_free.cpp).
void WideSolveMatchFree(WideSearch& search, int n, int m) {
  ++search.counts->matchFreeStretches;
  while (n >= 1 && m >= 1) {
    ++search.counts->matchFreeCalls;
    const int64_t limit = WideIterationBound(search, n, m) / 2;
    const int64_t meeting = (int64_t{n} + m + 1) / 2;
    if (meeting > limit) {
      CountProgressOf(search.hooks, static_cast<int>(limit + 1));
      search.hooks.boundExceeded();
      std::abort();  // the hook ends the process
    }
    CountProgressOf(search.hooks, static_cast<int>(meeting + 1));
    if (n >= m) {
      n = (n - m + 1) / 2;
    } else {
      m = (m - n) / 2;
    }
  }
}

// A longest chain of lines that each file holds once, in the same order in
// both: file one's places of its lines, in order, and per class its place
// in file two. Each candidate extends the best chain whose last line lies
// before it in file two (the chains are kept by the smallest place of file
// two that ends one of each length).
struct HeldOnceChain {
  int32_t* lines;     // file one's lines of the chain, in order
  int32_t* placeTwo;  // per class, its (last) place in file two
  int64_t length;

  int PlaceTwo(const WideLineClass* classOne, int64_t l) const {
    return placeTwo[classOne[lines[l]]];
  }
};

void FreeChain(HeldOnceChain& chain) {
  std::free(chain.lines);
  std::free(chain.placeTwo);
}

// False, having kept nothing, when the memory is not to be had.
bool FindHeldOnceChain(const WideSearch& search, HeldOnceChain& chain) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  const WideLineClass* a = search.classOne;
  const WideLineClass* b = search.classTwo;
  const auto classes = static_cast<size_t>(search.classCount);
  // Per class how often each file holds it (0, 1, or 2 for more): file
  // one's in the low two bits, file two's in the two above.
  auto* held = static_cast<uint8_t*>(std::calloc(classes + 1, 1));
  auto* placeTwo = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (classes + 1)));
  auto* ends = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t{1} + n1)));
  auto* previous = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t{1} + n1)));
  if (held == nullptr || placeTwo == nullptr || ends == nullptr || previous == nullptr) {
    std::free(held);
    std::free(placeTwo);
    std::free(ends);
    std::free(previous);
    return false;
  }
  for (int i = 0; i < n1; ++i) {
    uint8_t& entry = held[a[i]];
    if ((entry & 3) < 2) ++entry;
  }
  for (int j = 0; j < n2; ++j) {
    uint8_t& entry = held[b[j]];
    if ((entry >> 2) < 2) entry = static_cast<uint8_t>(entry + 4);
    placeTwo[b[j]] = j;
  }
  // ends[l]: file one's line that ends the best chain of l + 1; previous[i]:
  // the line before line i in its chain.
  auto placeOfEnd = [&](int64_t l) { return placeTwo[a[ends[l]]]; };
  int64_t longest = 0;
  for (int i = 0; i < n1; ++i) {
    if (held[a[i]] != (1 | 4)) continue;
    const int place = placeTwo[a[i]];
    int64_t low = longest;
    if (longest > 0 && placeOfEnd(longest - 1) >= place) {
      low = 0;
      int64_t high = longest - 1;
      while (low < high) {
        const int64_t middle = (low + high) / 2;
        if (placeOfEnd(middle) < place) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
    }
    previous[i] = low > 0 ? ends[low - 1] : -1;
    ends[low] = i;
    if (low == longest) ++longest;
  }
  // The chain in order, where `ends` was.
  int32_t* order = ends;
  for (int64_t l = longest - 1, at = longest > 0 ? ends[longest - 1] : -1; l >= 0; --l) {
    order[l] = static_cast<int32_t>(at);
    at = previous[at];
  }
  std::free(held);
  std::free(previous);
  chain = HeldOnceChain{.lines = order, .placeTwo = placeTwo, .length = longest};
  return true;
}

// As SmallCommonLength (cost_bounds.cpp).
int64_t WideSmallCommonLength(const WideLineClass* a, int64_t n, const WideLineClass* b,
                              int64_t m) {
  constexpr int64_t kMostCells = 1024;
  if (n == 0 || m == 0 || n * m > kMostCells) return 0;
  int32_t row[kMostCells + 1];
  std::fill(row, row + m + 1, 0);
  for (int64_t i = 0; i < n; ++i) {
    int32_t diagonal = 0;
    for (int64_t j = 1; j <= m; ++j) {
      const int32_t above = row[j];
      row[j] = a[i] == b[j - 1] ? diagonal + 1 : std::max(above, row[j - 1]);
      diagonal = above;
    }
  }
  return row[m];
}

// As LinesKeptAlong (cost_bounds.cpp): the lines a script keeps that keeps
// the chain, the equal lines on either side of each of its lines, and a
// longest common part of what small gap is left between two.
int64_t WideLinesKeptAlong(const WideSearch& search, const HeldOnceChain& chain) {
  const WideLineClass* a = search.classOne;
  const WideLineClass* b = search.classTwo;
  int64_t kept = 0;
  int64_t i = 0;
  int64_t j = 0;
  for (int64_t l = 0; l <= chain.length; ++l) {
    const int64_t nextOne = l < chain.length ? chain.lines[l] : search.lineCountOne;
    const int64_t nextTwo = l < chain.length ? chain.PlaceTwo(a, l) : search.lineCountTwo;
    while (i < nextOne && j < nextTwo && a[i] == b[j]) {
      ++i;
      ++j;
      ++kept;
    }
    int64_t backOne = nextOne;
    int64_t backTwo = nextTwo;
    while (backOne > i && backTwo > j && a[backOne - 1] == b[backTwo - 1]) {
      --backOne;
      --backTwo;
      ++kept;
    }
    kept += WideSmallCommonLength(a + i, backOne - i, b + j, backTwo - j);
    if (l < chain.length) {
      ++kept;
      i = nextOne + 1;
      j = nextTwo + 1;
    }
  }
  return kept;
}

bool NewUnmatchedLines(int lines, UnmatchedLines& unmatched) {
  const size_t words = static_cast<size_t>(lines / 64) + 1;
  unmatched.bits = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * words));
  unmatched.before = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * words));
  return unmatched.bits != nullptr && unmatched.before != nullptr;
}

void FreeUnmatchedLines(UnmatchedLines& unmatched) {
  std::free(unmatched.bits);
  std::free(unmatched.before);
  unmatched = UnmatchedLines{};
}

// As CountUnmatchedLines (cost_bounds.cpp): the blocks of the bounded
// calls' counts, and the length of the script that keeps the longest chain.
bool SetUpUnmatchedCounts(WideSearch& search) {
  HeldOnceChain chain{};
  if (!FindHeldOnceChain(search, chain)) return false;
  const int64_t kept = WideLinesKeptAlong(search, chain);
  FreeChain(chain);
  if (!NewUnmatchedLines(search.lineCountOne, search.unmatchedOne) ||
      !NewUnmatchedLines(search.lineCountTwo, search.unmatchedTwo)) {
    FreeUnmatchedLines(search.unmatchedOne);
    FreeUnmatchedLines(search.unmatchedTwo);
    return false;
  }
  search.mostEdits = int64_t{search.lineCountOne} + search.lineCountTwo - 2 * kept;
  return true;
}

// Which of the n lines of a stretch are unmatched (`unmatched(i)`).
template <typename Unmatched>
void FillUnmatched(UnmatchedLines& lines, int n, Unmatched unmatched) {
  int32_t count = 0;
  for (int word = 0; word <= n / 64; ++word) {
    lines.before[word] = count;
    uint64_t bits = 0;
    const int end = std::min(64 * word + 64, n);
    for (int i = 64 * word; i < end; ++i) {
      if (unmatched(i)) {
        bits |= uint64_t{1} << (i & 63);
        ++count;
      }
    }
    lines.bits[word] = bits;
  }
}

// As SetUpBound (cost_bounds.cpp).
bool SetUpWideBound(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                    int m, int64_t distance, WideBound& bound) {
  if (!search.tuning.costBounds || search.lineCountOne == 0 || search.marks == nullptr)
    return false;
  if (search.unmatchedOne.bits == nullptr) {
    if (search.boundsTried) return false;
    search.boundsTried = true;
    if (!SetUpUnmatchedCounts(search)) return false;
  }
  if (distance == kUnknownWideDistance) {
    if (a != search.classOne || b != search.classTwo || n != search.lineCountOne ||
        m != search.lineCountTwo) {
      return false;
    }
    distance = search.mostEdits;
  }
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  for (int i = 0; i < m; ++i) marks[b[i]] = tag | 2;
  for (int i = 0; i < n; ++i)
    marks[a[i]] = (marks[a[i]] & ~3u) == tag ? (marks[a[i]] | 1) : (tag | 1);
  FillUnmatched(search.unmatchedOne, n, [&](int i) { return (marks[a[i]] & 2) == 0; });
  FillUnmatched(search.unmatchedTwo, m, [&](int i) { return (marks[b[i]] & 1) == 0; });
  bound = WideBound{
      .one = search.unmatchedOne, .two = search.unmatchedTwo, .n = n, .m = m, .distance = distance};
  ++search.counts->boundedCalls;
  return true;
}

// As FewestEdits (cost_bounds.h), in 64 bits.
int64_t WideFewestEdits(int64_t dx, int64_t dy, int64_t deletions, int64_t insertions) {
  const int64_t excess = dx - dy;
  return std::max({std::abs(excess), 2 * deletions - excess, 2 * insertions + excess});
}

// As MayLead (cost_bounds.h).
template <bool kForward>
bool WideMayLead(const WideBound& bound, int64_t d, int64_t k, int64_t x) {
  const int64_t y = x - k;
  if (x < 0 || y < 0 || x > bound.n || y > bound.m) return false;
  int64_t rest;
  if constexpr (kForward) {
    rest =
        WideFewestEdits(bound.n - x, bound.m - y, bound.one.Before(bound.n) - bound.one.Before(x),
                        bound.two.Before(bound.m) - bound.two.Before(y));
  } else {
    rest = WideFewestEdits(x, y, bound.one.Before(x), bound.two.Before(y));
  }
  return d + rest <= bound.distance;
}

// The diagonals of a row that its pass writes, lo..hi (as Band,
// search_call.h).
struct WideBand {
  int64_t lo;
  int64_t hi;
};

// After row d's pass (as CloseBand, search_call.h): a bounded call narrows
// the band from both ends while the path there may lead to no shortest
// script; then the diagonals just outside it get the sentinel.
template <bool kForward>
WideBand CloseWideBand(int32_t* row, WideBand band, int64_t d, const WideBound* bound,
                       int64_t shift, int32_t sentinel) {
  if (bound != nullptr) {
    while (band.lo < band.hi && !WideMayLead<kForward>(*bound, d, band.lo + shift, row[band.lo]))
      band.lo += 2;
    while (band.hi > band.lo && !WideMayLead<kForward>(*bound, d, band.hi + shift, row[band.hi]))
      band.hi -= 2;
  }
  row[band.lo - 2] = sentinel;
  row[band.hi + 2] = sentinel;
  return band;
}

// The steps of a pass over row d's band, its slides aside: one for each
// diagonal, and more for each while the call's bands have stayed whole past
// boundStartIteration. A band that a bound narrows is held within what the
// call's shortest script leaves, but one that stays whole grows by two
// diagonals every iteration, and its call costs the square of its length:
// such a call is given up that much sooner. Sooner still when its bound
// knows little: when the fewest edits that its unmatched lines call for are
// less than half of its distance (a block moved, whose every line is
// matched somewhere), nothing is likely to narrow it.
constexpr int64_t kWholeRowSteps = 32;
constexpr int64_t kUninformedRowSteps = 4096;

int64_t RowSteps(WideBand band, int64_t weight) { return weight * ((band.hi - band.lo) / 2 + 1); }

// The weight of a whole row of a call bounded by `bound` (null: none).
int64_t WholeRowWeight(const WideBound* bound) {
  if (bound == nullptr) return kWholeRowSteps;
  const int64_t fewest =
      WideFewestEdits(bound->n, bound->m, bound->one.Before(bound->n), bound->two.Before(bound->m));
  return 2 * fewest < bound->distance ? kUninformedRowSteps : kWholeRowSteps;
}

// One call: iteration d runs the forward pass over the diagonals k of its
// band (-d, -d + 2, .., d unless bounded), testing for a meeting with the
// reverse row of d - 1 (odd delta), then the reverse pass over c (k = c +
// delta), testing against the forward row of d (even delta); a test looks
// only at diagonals inside both bands. The first meeting decides.
WideSnake FindWideMiddleSnake(WideSearch& search, const WideLineClass* a, int n,
                              const WideLineClass* b, int m, int64_t distance) {
  const int64_t limit = WideIterationBound(search, n, m) / 2;
  const int delta = n - m;
  const bool odd = delta % 2 != 0;
  int32_t* forward = search.forward + search.middle;
  int32_t* reverse = search.reverse + search.middle;
  forward[-1] = kWideBelowAll;
  forward[1] = 0;
  reverse[-1] = kWideAboveAll;
  reverse[1] = n + 1;
  WideBound costBound{};
  const WideBound* bound = nullptr;
  const int64_t boundFrom = distance >= kWideBoundedDistance && search.unmatchedOne.bits != nullptr
                                ? 0
                                : search.tuning.boundStartIteration;
  WideBand forwardBand{1, 1};  // row -1 holds the start diagonal alone
  WideBand reverseBand{1, 1};
  const int64_t wholeFrom = search.tuning.boundStartIteration;
  bool stayedWhole = true;  // every band so far
  int64_t wholeWeight = kWholeRowSteps;
  uint8_t progressCounter = 0;
  for (int64_t d = 0; d <= limit; ++d) {
    CountProgress(search.hooks, progressCounter);
    if (d == boundFrom && SetUpWideBound(search, a, n, b, m, distance, costBound)) {
      bound = &costBound;
      wholeWeight = WholeRowWeight(bound);
    }
    forwardBand = WideBand{std::max(forwardBand.lo - 1, -d), std::min(forwardBand.hi + 1, d)};
    // Forward diagonal k meets reverse diagonal k - delta of row d - 1.
    const int64_t testLo = std::max(-(d - 1), reverseBand.lo) + delta;
    const int64_t testHi = std::min(d - 1, reverseBand.hi) + delta;
    for (int64_t k = forwardBand.lo; k <= forwardBand.hi; k += 2) {
      const int start = std::max(forward[k - 1] + 1, forward[k + 1]);
      const int x = SlideForward(a, n, b, m, start, static_cast<int>(start - k));
      forward[k] = x;
      search.stepsLeft -= x - start;
      if (odd && k >= testLo && k <= testHi && reverse[k - delta] <= x) {
        return WideSnake{2 * d - 1, start, static_cast<int>(start - k), x, static_cast<int>(x - k)};
      }
    }
    search.stepsLeft -= RowSteps(forwardBand, stayedWhole && d >= wholeFrom ? wholeWeight : 1);
    forwardBand = CloseWideBand<true>(forward, forwardBand, d, bound, 0, kWideBelowAll);
    reverseBand = WideBand{std::max(reverseBand.lo - 1, -d), std::min(reverseBand.hi + 1, d)};
    // Reverse diagonal c meets forward diagonal c + delta of row d.
    const int64_t meetLo = std::max(-d, forwardBand.lo) - delta;
    const int64_t meetHi = std::min(d, forwardBand.hi) - delta;
    for (int64_t c = reverseBand.lo; c <= reverseBand.hi; c += 2) {
      const int64_t k = c + delta;
      const int start = std::min(reverse[c + 1] - 1, reverse[c - 1]);
      const int x = SlideBack(a, b, start, static_cast<int>(start - k));
      reverse[c] = x;
      search.stepsLeft -= start - x;
      if (!odd && c >= meetLo && c <= meetHi && forward[k] >= x) {
        return WideSnake{2 * d, x, static_cast<int>(x - k), start, static_cast<int>(start - k)};
      }
    }
    search.stepsLeft -= RowSteps(reverseBand, stayedWhole && d >= wholeFrom ? wholeWeight : 1);
    reverseBand = CloseWideBand<false>(reverse, reverseBand, d, bound, delta, kWideAboveAll);
    stayedWhole = stayedWhole && forwardBand.lo == -d && forwardBand.hi == d &&
                  reverseBand.lo == -d && reverseBand.hi == d;
    if (search.stepsLeft < 0) return WideSnake{kBudgetSpent, 0, 0, 0, 0};
  }
  search.hooks.boundExceeded();
  std::abort();  // the hook ends the process
}

void AppendWideRun(WideSearch& search, const WideLineClass* a, const WideLineClass* b, int x, int y,
                   int u, int v) {
  const int baseOne = static_cast<int>(a - search.classOne);
  const int baseTwo = static_cast<int>(b - search.classTwo);
  OSPREL_ASSERT(u > x && u - x == v - y);
  EditNode* tail = search.tail;
  *tail = EditNode{nullptr, baseOne + x, baseTwo + y, baseOne + u, baseTwo + v};
  EditNode* node = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  if (node == nullptr) {
    search.hooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  *node = EditNode{nullptr, 0, 0, 0, 0};
  tail->next = node;
  search.lastRun = tail;
  search.tail = node;
}

// As AppendWideRun, for the anchored solution: a run that starts where the
// last one ends extends it. A list of dense anchors would otherwise hold a
// node for every anchor, some ten bytes a line of a million-line file, where
// the composite tells the two forms apart by nothing.
void AppendAnchoredRun(WideSearch& search, const WideLineClass* a, const WideLineClass* b, int x,
                       int y, int u, int v) {
  EditNode* last = search.lastRun;
  const int startOne = static_cast<int>(a - search.classOne) + x;
  const int startTwo = static_cast<int>(b - search.classTwo) + y;
  if (last != nullptr && last->endOne == startOne && last->endTwo == startTwo) {
    last->endOne += u - x;
    last->endTwo += v - y;
    return;
  }
  AppendWideRun(search, a, b, x, y, u, v);
}

// As SearchEdits (edit_search.cpp); false when the budget ran out, the list
// then holding part of the runs.
bool SearchWideEdits(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                     int m, int64_t distance) {
  if (n < 1 || m < 1) return true;
  if (int64_t{n} + m >= search.tuning.matchFreeMinimum && search.marks != nullptr &&
      WideNothingInCommon(search, a, n, b, m)) {
    WideSolveMatchFree(search, n, m);
    return true;
  }
  const WideSnake snake = FindWideMiddleSnake(search, a, n, b, m, distance);
  if (snake.d == kBudgetSpent) return false;
  if (snake.d > 1) {
    if (!SearchWideEdits(search, a, snake.x, b, snake.y, (snake.d + 1) / 2)) return false;
    if (snake.u > snake.x) AppendWideRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    return SearchWideEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v, snake.d / 2);
  }
  if (snake.d == 1) {
    const int prefix = n > m ? snake.y : snake.x;
    if (prefix > 0) AppendWideRun(search, a, b, 0, 0, prefix, prefix);
    if (snake.u > snake.x) AppendWideRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
  } else if (n > 1) {
    AppendWideRun(search, a, b, 1, 1, n, m);
  }
  return true;
}

// Drops the runs recorded after `mark`, the node that was open then, which
// is open again; `lastRun` was the last run then.
void DropRunsAfter(WideSearch& search, EditNode* mark, EditNode* lastRun) {
  FreeEditList(mark->next);
  *mark = EditNode{nullptr, 0, 0, 0, 0};
  search.tail = mark;
  search.lastRun = lastRun;
}

// A stretch between two anchors: its equal first and last lines kept, and
// what lies between searched exactly while the budget lasts, else deleted
// and inserted whole. (Searched whole, equal stretches would give the
// identical files' marker rather than a run.)
void SolveStretch(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                  int m) {
  int front = 0;
  while (front < n && front < m && a[front] == b[front]) ++front;
  int back = 0;
  while (back < n - front && back < m - front && a[n - 1 - back] == b[m - 1 - back]) ++back;
  if (front > 0) AppendAnchoredRun(search, a, b, 0, 0, front, front);
  if (search.stepsLeft >= 0) {
    EditNode* mark = search.tail;
    EditNode* lastRun = search.lastRun;
    search.editLimit = kNoEditLimit;
    if (!SearchWideEdits(search, a + front, n - front - back, b + front, m - front - back,
                         kUnknownWideDistance)) {
      DropRunsAfter(search, mark, lastRun);
    }
  }
  if (back > 0) AppendAnchoredRun(search, a, b, n - back, m - back, n, m);
}

// The bounded solution once the budget ran out: the lines of a longest
// chain of lines each file holds once kept as anchors, each stretch between
// them solved by SolveStretch.
void SolveByAnchors(WideSearch& search) {
  HeldOnceChain chain{};
  if (!FindHeldOnceChain(search, chain)) {
    search.hooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  const WideLineClass* a = search.classOne;
  const WideLineClass* b = search.classTwo;
  int x = 0;
  int y = 0;
  for (int64_t l = 0; l < chain.length; ++l) {
    const int one = chain.lines[l];
    const int two = chain.PlaceTwo(a, l);
    SolveStretch(search, a + x, one - x, b + y, two - y);
    AppendAnchoredRun(search, a, b, one, two, one + 1, two + 1);
    x = one + 1;
    y = two + 1;
  }
  FreeChain(chain);
  SolveStretch(search, a + x, search.lineCountOne - x, b + y, search.lineCountTwo - y);
}

// The deletions and insertions of the list from `head` on, its open last
// node aside.
int64_t EditsOf(const EditNode* head, int n1, int n2) {
  int64_t kept = 0;
  for (const EditNode* node = head; node->next != nullptr; node = node->next)
    kept += node->endOne - node->startOne;
  return int64_t{n1} + n2 - 2 * kept;
}

int32_t* NewWideVector(size_t entries) {
  return static_cast<int32_t*>(CheckedMalloc(sizeof(int32_t) * entries));
}

}  // namespace

EditNode* SearchWideEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                             int32_t maxEditDistance, const SearchHooks& hooks,
                             const SearchTuning& tuning, SearchCounts* counts) {
  SelectCompareText();
  const WideLineClasses classes = BuildWideSearchClasses(one, n1, two, n2);
  // A call's rows reach the diagonals -(L + 2) .. L + 2 of its bound L, at
  // most (N1 + N2 + 1) / 2.
  const int64_t middle = (int64_t{n1} + n2 + 1) / 2 + 2;
  const size_t entries = static_cast<size_t>(2 * middle + 1);
  SearchCounts uncounted{};
  WideSearch search{.classOne = classes.one,
                    .classTwo = classes.two,
                    .classCount = classes.count,
                    .lineCountOne = n1,
                    .lineCountTwo = n2,
                    .forward = NewWideVector(entries),
                    .reverse = NewWideVector(entries),
                    .middle = middle,
                    .hooks = hooks,
                    .tuning = tuning,
                    .counts = counts != nullptr ? counts : &uncounted,
                    .editLimit = maxEditDistance,
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode))),
                    .stepsLeft = tuning.stepBudget / 2};
  EditNode* head = search.tail;
  *head = EditNode{nullptr, 0, 0, 0, 0};
  if (int64_t{n1} + n2 >= tuning.matchFreeMinimum && classes.count > 0) {
    const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(classes.count);
    search.marks = static_cast<uint32_t*>(CheckedMalloc(bytes));
    std::memset(search.marks, 0, bytes);
  }
  hooks.searchBegins();
  ExceedsOnAnEmptySide(n1, n2, maxEditDistance, hooks);
  // Half of the budget for the whole files, the other half, should that
  // not do, for the stretches between the anchors.
  if (!SearchWideEdits(search, classes.one, n1, classes.two, n2, kUnknownWideDistance)) {
    hooks.budgetSpent();
    DropRunsAfter(search, head, nullptr);
    search.stepsLeft = tuning.stepBudget - tuning.stepBudget / 2;
    SolveByAnchors(search);
    // The limit holds for the whole script, however it was found.
    if (maxEditDistance != kNoEditLimit && EditsOf(head, n1, n2) > maxEditDistance) {
      hooks.boundExceeded();
      std::abort();  // the hook ends the process
    }
  }
  *search.tail = EditNode{nullptr, n1, n2, n1, n2};
  std::free(search.forward);
  std::free(search.reverse);
  std::free(search.marks);
  FreeUnmatchedLines(search.unmatchedOne);
  FreeUnmatchedLines(search.unmatchedTwo);
  FreeLineClasses(classes);
  return head;
}
