// Linear-space variant of Myers' O(ND) search with the middle snake: each
// subproblem is searched from both corners at once until the two furthest-
// reaching paths meet; the snake where they meet is kept and the parts before
// and after it are solved the same way.
#include "compare/edit_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/settings.h"
#include "compare/edit_search_internal.h"

namespace {

inline constexpr int kIterationsPerDot = 160;

// One dot in iterations 0, 160, 320, ... of a call.
void CountProgress(const SearchHooks& hooks, uint8_t& progressCounter) {
  if (settings.showWorking != 1) return;
  ++progressCounter;
  if (progressCounter == 1) {
    hooks.progressDot();
  } else if (progressCounter == kIterationsPerDot) {
    progressCounter = 0;
  }
}

// The dots of a call that ran iterations 0..iterations - 1.
void CountProgressOf(const SearchHooks& hooks, int iterations) {
  if (settings.showWorking != 1) return;
  for (int dot = 0; dot < iterations; dot += kIterationsPerDot) hooks.progressDot();
}

// The iteration bound of a call: the whole rectangle, or at the top level the
// limit, raised by one for an odd limit and an odd delta so that the last
// forward pass can reach a total equal to the limit.
int IterationBound(EditSearch& search, int n, int m) {
  int bound = n + m + 1;
  int limit = search.editLimit;
  if (limit != kNoEditLimit && bound > limit) {
    bound = limit;
    if (limit % 2 != 0 && (n - m) % 2 != 0) ++bound;
  }
  search.editLimit = kNoEditLimit;
  return bound;
}

// Every x of a call lies in -(N1 + N2) / 2 .. N1 + N2 (the values are not
// clipped to the rectangle, but grow by at most one an iteration outside it),
// so 16 bits hold them and these two stand below and above all of them. They
// fill the diagonals just outside the row of iteration D, so that the choice
// of the start needs no test for the ends: in the forward pass the deletion
// max(F[k-1] + 1, F[k+1]) loses to the insertion at k = -D and wins at k = D;
// in the reverse pass min(R[c+1] - 1, R[c-1]) likewise.
inline constexpr int16_t kBelowAll = -32000;
inline constexpr int16_t kAboveAll = 32000;

// Diagonals a call may touch beyond its bound on either side: the sentinels,
// and the lanes of a last group of 16 that run past a row's end (computed but
// never used).
inline constexpr int kDiagonalPadding = 40;

// One search vector as a call of bound L sees it: diagonal k of a plane is
// entry (k + bias) / 2 of the plane's half of k's parity. The call touches
// the diagonals -(L + 30) to L + 31 (the row of iteration L, its sentinels,
// and what the last group of lanes reads past either end of a row); with
// bias >= L + 30 and halves of L + kDiagonalPadding entries all of them fit.
struct Diagonals {
  int16_t* vector;
  int half;
  int bias;  // even, so that (k + bias) / 2 rounds down for every k

  int16_t* entry(Plane plane, int k) const {
    return vector + (2 * plane + (k & 1)) * half + ((k + bias) >> 1);
  }
  int16_t& reach(int k) const { return *entry(Reach, k); }
  Row row(int k) const {
    Row row;
    for (int plane = 0; plane < kPlaneCount; ++plane)
      row.planes[plane] = entry(static_cast<Plane>(plane), k);
    return row;
  }
};

Diagonals DiagonalsOf(int16_t* vector, int limit) {
  return Diagonals{vector, limit + kDiagonalPadding, (limit + kDiagonalPadding) & ~1};
}

// The pass one diagonal at a time: the reference that the vector passes are
// tested against.
template <Direction kDirection, bool kCheck>
Meeting ScalarPass(const Pass& pass) {
  const int16_t* in = pass.in.planes[Reach];
  int16_t* out = pass.out.planes[Reach];
  for (int j = pass.first; j <= pass.last; ++j) {
    int start = StartOf<kDirection>(in, j);
    int y = start - DiagonalOf<kDirection>(pass, j);
    int x = kDirection == Direction::Forward
                ? SlideForward(pass.a, pass.n, pass.b, pass.m, start, y)
                : SlideBack(pass.a, pass.b, start, y);
    out[j] = static_cast<int16_t>(x);
    if (kCheck && j >= pass.checkFirst && j <= pass.checkLast &&
        Meets<kDirection>(pass.other[j - pass.checkFirst], x)) {
      return Meeting{j, start};
    }
  }
  return kNoMeeting;
}

// `vector`: the call's choice of the vector passes (they carry classes from
// row to row, so a call runs one kind throughout).
template <Direction kDirection>
Meeting RunPass(const Pass& pass, bool check, bool vector) {
  if (vector) return VectorPass<kDirection>(pass, check);
  return check ? ScalarPass<kDirection, true>(pass) : ScalarPass<kDirection, false>(pass);
}

// The two diagonals a call starts from: forward (0, -1) on diagonal 1,
// reverse (n + 1, m) on reverse diagonal 1, with the classes their first
// steps compare.
void StartDiagonals(const Diagonals& forward, const Diagonals& reverse, const LineClass* a, int n,
                    const LineClass* b, int m) {
  forward.reach(-1) = kBelowAll;
  forward.reach(1) = 0;
  *forward.entry(DeletionOne, 1) = ClassOrNone(a, 1, n, kNoLineOne);
  *forward.entry(DeletionTwo, 1) = kNoLineTwo;
  *forward.entry(InsertionOne, 1) = a[0];
  *forward.entry(InsertionTwo, 1) = b[0];
  reverse.reach(-1) = kAboveAll;
  reverse.reach(1) = static_cast<int16_t>(n + 1);
  *reverse.entry(DeletionOne, 1) = a[n - 1];
  *reverse.entry(DeletionTwo, 1) = b[m - 1];
  *reverse.entry(InsertionOne, 1) = kNoLineOne;
  *reverse.entry(InsertionTwo, 1) = ClassOrNone(b, m - 2, m, kNoLineTwo);
}

// The diagonals of a row that its pass writes: lo..hi, of the row's parity.
// A bounded call drops from either end the paths that cannot lie on a
// shortest script; the rest of the row, and every row after it, are then
// what paths inside the band reach.
struct Band {
  int lo;
  int hi;
};

// The shortest script length from which a call on the stretches beside a
// middle snake is bounded from its start.
inline constexpr int kBoundedDistance = 512;

// What a bounded call knows: the length of its shortest script, and the
// unmatched lines of its stretches (edit_search_internal.h), counted from
// their first lines.
struct CostBound {
  const int16_t* unmatchedOne;  // unmatchedOne[x]: a[0..x) that equal no line of b
  const int16_t* unmatchedTwo;
  int n;
  int m;
  int distance;
};

// The fewest edits that take a path from (x, y) to (x + dx, y + dy) when
// `deletions` of the lines it passes in file one and `insertions` in file two
// equal no line of the other file: each of those is an edit, and the
// deletions outnumber the insertions by dx - dy.
inline int FewestEdits(int dx, int dy, int deletions, int insertions) {
  int excess = dx - dy;
  return std::max({std::abs(excess), 2 * deletions - excess, 2 * insertions + excess});
}

// Whether a forward path of d edits that reached x on diagonal k (or a
// reverse path that reached x back on it) may lie on a shortest script: it
// stays inside the rectangle, and d and the fewest edits still to come stay
// within the distance. Every point of a shortest script passes; the furthest
// point of a diagonal passes when any point of it that d edits reach does,
// for a shortest script is no longer from a point further along a diagonal.
template <Direction kDirection>
[[gnu::always_inline]] inline bool MayLead(const CostBound& bound, int d, int k, int x) {
  int y = x - k;
  if (x < 0 || y < 0 || x > bound.n || y > bound.m) return false;
  int rest;
  if constexpr (kDirection == Direction::Forward) {
    rest =
        FewestEdits(bound.n - x, bound.m - y, bound.unmatchedOne[bound.n] - bound.unmatchedOne[x],
                    bound.unmatchedTwo[bound.m] - bound.unmatchedTwo[y]);
  } else {
    rest = FewestEdits(x, y, bound.unmatchedOne[x] - bound.unmatchedOne[0],
                       bound.unmatchedTwo[y] - bound.unmatchedTwo[0]);
  }
  return d + rest <= bound.distance;
}

// The band of row d from the band of the row before: one more diagonal on
// either side, within -d..d.
inline Band NextBand(Band band, int d) {
  return Band{std::max(band.lo - 1, -d), std::min(band.hi + 1, d)};
}

// After row d's pass: a bounded call narrows the band from both ends while
// the path there may lead to no shortest script; then the diagonals just
// outside the band get the sentinel, for the next pass to read.
template <Direction kDirection>
Band CloseBand(const Diagonals& diagonals, Band band, int d, const CostBound* bound, int shift,
               int16_t sentinel) {
  if (bound != nullptr) {
    while (band.lo < band.hi &&
           !MayLead<kDirection>(*bound, d, band.lo + shift, diagonals.reach(band.lo))) {
      band.lo += 2;
    }
    while (band.hi > band.lo &&
           !MayLead<kDirection>(*bound, d, band.hi + shift, diagonals.reach(band.hi))) {
      band.hi -= 2;
    }
  }
  diagonals.reach(band.lo - 2) = sentinel;
  diagonals.reach(band.hi + 2) = sentinel;
  return band;
}

// Entry j of row d for diagonal k (of d's parity): (k + d) / 2, for k of
// either sign.
inline int EntryOf(int k, int d) { return (k + d) >> 1; }

// Records the snake (x, y) -> (u, v) of the stretches a and b, in whole-file
// positions, in the open last node, and opens a new one behind it.
void AppendCommonRun(EditSearch& search, const LineClass* a, const LineClass* b, int x, int y,
                     int u, int v) {
  int baseOne = static_cast<int>(a - search.classOne);
  int baseTwo = static_cast<int>(b - search.classTwo);
  EditNode* tail = search.tail;
  tail->startOne = static_cast<int16_t>(baseOne + x);
  tail->startTwo = static_cast<int16_t>(baseTwo + y);
  tail->endOne = static_cast<int16_t>(baseOne + u);
  tail->endTwo = static_cast<int16_t>(baseTwo + v);
  EditNode* node = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  if (node == nullptr) {
    search.hooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  *node = EditNode{nullptr, 0, 0, 0, 0};
  tail->next = node;
  search.tail = node;
}

// Marks `classMark` as seen in `side` (1: a, 2: b) during the stretch whose
// tag is `tag`; whether both stretches have now been seen to carry it.
inline bool SeenInBoth(uint32_t& classMark, uint32_t tag, uint32_t side) {
  if ((classMark & ~3u) != tag) classMark = tag;
  classMark |= side;
  return classMark == (tag | 3u);
}

// Whether no line of a (n lines) equals a line of b (m lines). Stretches
// whose first or last lines match are ruled out first; then both are walked
// side by side, so that a class they share stops the walk as soon as both
// have passed it, which for similar files is within a few lines.
bool NothingInCommon(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m) {
  if (a[0] == b[0] || a[n - 1] == b[m - 1]) return false;
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  for (int i = 0; i < n || i < m; ++i) {
    if (i < n && SeenInBoth(marks[a[i]], tag, 1)) return false;
    if (i < m && SeenInBoth(marks[b[i]], tag, 2)) return false;
  }
  return true;
}

// The calls that SearchEdits makes on stretches of n and m lines with no
// line in common, without their passes. Nothing slides, so after iteration D
// the forward pass has reached x = (D + k) / 2 on every diagonal k and the
// reverse pass x = n - (D - c) / 2 on every reverse diagonal c, whatever the
// ties. The two meet first in iteration ceil((n + m) / 2), on the first
// diagonal that iteration tests, with an empty snake: at (ceil((n - m) / 2),
// m) when n >= m, which leaves the part before it to search, and at
// (0, ceil((n + m) / 2)) when n < m, which leaves (n, floor((m - n) / 2))
// after it. Nothing is recorded; the dots and the limit see the iterations
// the passes would have run.
void SolveMatchFree(EditSearch& search, int n, int m) {
  ++searchCounts.matchFreeStretches;
  while (n >= 1 && m >= 1) {
    ++searchCounts.matchFreeCalls;
    int limit = IterationBound(search, n, m) / 2;
    int meeting = (n + m + 1) / 2;
    if (meeting > limit) {
      CountProgressOf(search.hooks, limit + 1);
      search.hooks.boundExceeded();
      std::abort();  // the hook ends the process
    }
    CountProgressOf(search.hooks, meeting + 1);
    if (n >= m) {
      n = (n - m + 1) / 2;
    } else {
      m = (m - n) / 2;
    }
  }
}

// Appends the common runs of the stretches a (n lines) and b (m lines) to the
// list, in file order; `distance` is the length of their shortest script, or
// kUnknownDistance. A middle snake of a script of length d leaves a shortest
// script of ceil(d / 2) before it and floor(d / 2) after it (the forward and
// the reverse path that met there).
void SearchEdits(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                 int distance) {
  if (n < 1 || m < 1) return;
  if (n + m >= matchFreeMinimum && search.marks != nullptr && NothingInCommon(search, a, n, b, m)) {
    SolveMatchFree(search, n, m);
    return;
  }
  MiddleSnake snake = FindMiddleSnake(search, a, n, b, m, distance);
  if (snake.d > 1) {
    SearchEdits(search, a, snake.x, b, snake.y, (snake.d + 1) / 2);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    SearchEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v, snake.d / 2);
  } else if (snake.d == 1) {
    // The one edit lies just before the snake, which starts at (p + 1, p)
    // after a deletion and at (p, p + 1) after an insertion, p being the
    // length of the common prefix.
    int prefix = n > m ? snake.y : snake.x;
    if (prefix > 0) AppendCommonRun(search, a, b, 0, 0, prefix, prefix);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
  } else if (n > 1) {
    // Equal stretches, met only at the top level: the identical marker
    // (1, 1, N1, N2) rather than a run.
    AppendCommonRun(search, a, b, 1, 1, n, m);
  }
}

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

// Sets up the counts of the bounded calls: a block for the unmatched lines
// of each call's stretches (search.unmatchedOne and unmatchedTwo, filled per
// call), and search.mostEdits, the length of a script of the whole files
// that keeps a longest chain of lines that each file holds once and that
// follow each other in the same order in both, with the equal lines on
// either side of each anchor and a longest common part of what small gap
// is left between two: at least the length of a shortest one. False, having
// set nothing, when the memory is not to be had; the search then goes on
// without bounds. search.marks serves as the classes' scratch and is left
// clear.
bool CountUnmatchedLines(EditSearch& search) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  const LineClass* a = search.classOne;
  const LineClass* b = search.classTwo;
  // The chain's three rows of n1 + 1 first, the counts of both files after.
  const size_t entries = static_cast<size_t>(std::max(3 * (n1 + 1), n1 + n2 + 2));
  auto* block = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * entries));
  if (block == nullptr) return false;

  // Per class (every class is below n1 + n2): its place in file two, and
  // how often each file holds it (0, 1, or 2 for more).
  uint32_t* perClass = search.marks;
  constexpr uint32_t kOnceInOne = 1u << 16;
  constexpr uint32_t kOnceInTwo = 1u << 18;
  auto countIn = [](uint32_t entry, int shift) { return (entry >> shift) & 3u; };
  std::memset(perClass, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  for (int i = 0; i < n1; ++i) {
    if (countIn(perClass[a[i]], 16) < 2) perClass[a[i]] += kOnceInOne;
  }
  for (int i = 0; i < n2; ++i) {
    uint32_t& entry = perClass[b[i]];
    if (countIn(entry, 18) < 2) entry += kOnceInTwo;
    entry = (entry & ~0xFFFFu) | static_cast<uint32_t>(i);
  }
  auto placeTwo = [&](int lineOne) { return static_cast<int>(perClass[a[lineOne]] & 0xFFFFu); };

  // The longest chain, by the anchor that ends the best chain of each
  // length so far (the one with the smallest place in file two); in
  // similar files most anchors extend the longest.
  int16_t* anchorOne = block;         // the anchors, in file one's order
  int16_t* ends = block + n1 + 1;     // ends[l]: ends the best chain of l + 1
  int16_t* previous = ends + n1 + 1;  // each anchor's predecessor in its chain
  int anchors = 0;
  int longest = 0;
  for (int i = 0; i < n1; ++i) {
    uint32_t entry = perClass[a[i]];
    if (countIn(entry, 16) != 1 || countIn(entry, 18) != 1) continue;
    int place = placeTwo(i);
    int low = longest;
    if (longest > 0 && placeTwo(anchorOne[ends[longest - 1]]) >= place) {
      low = 0;
      int high = longest - 1;
      while (low < high) {
        int middle = (low + high) / 2;
        if (placeTwo(anchorOne[ends[middle]]) < place) {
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
  // The chain in order, where `ends` was: lines of file one.
  int16_t* order = ends;
  for (int l = longest - 1, at = longest > 0 ? ends[longest - 1] : -1; l >= 0; --l) {
    order[l] = anchorOne[at];
    at = previous[at];
  }

  int kept = 0;
  int i = 0;
  int j = 0;
  for (int l = 0; l <= longest; ++l) {
    int nextOne = l < longest ? order[l] : n1;
    int nextTwo = l < longest ? placeTwo(nextOne) : n2;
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
  std::memset(perClass, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  search.unmatchedOne = block;
  search.unmatchedTwo = block + n1 + 1;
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

// The bound of a call on the stretches a and b of `distance` (or of the
// whole files, whose distance is at most search.mostEdits), once the
// unmatched lines are counted; false when the call has none.
bool SetUpBound(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                int distance, CostBound& bound) {
  if (!costBounds || search.lineCountOne == 0 || search.marks == nullptr) return false;
  if (search.unmatchedOne == nullptr) {
    if (search.boundsTried) return false;
    search.boundsTried = true;
    if (!CountUnmatchedLines(search)) return false;
  }
  if (distance == kUnknownDistance) {
    if (a != search.classOne || b != search.classTwo || n != search.lineCountOne ||
        m != search.lineCountTwo) {
      return false;
    }
    distance = search.mostEdits;
  }
  CountUnmatchedInStretches(search, a, n, b, m);
  bound = CostBound{.unmatchedOne = search.unmatchedOne,
                    .unmatchedTwo = search.unmatchedTwo,
                    .n = n,
                    .m = m,
                    .distance = distance};
  ++searchCounts.boundedCalls;
  return true;
}

int16_t* NewSearchVector(int n1, int n2) {
  return static_cast<int16_t*>(
      CheckedMalloc(sizeof(int16_t) * static_cast<size_t>(SearchVectorSize(n1, n2))));
}

}  // namespace

bool vectorPasses = ProcessorHasAvx2();
int vectorCallMinimum = 64;
bool costBounds = true;
int boundStartIteration = 256;
// Shorter stretches cost the passes little.
int matchFreeMinimum = 48;
SearchCounts searchCounts;

// Every plane in two halves of L + kDiagonalPadding entries (DiagonalsOf), L
// being at most (N1 + N2 + 1) / 2.
int SearchVectorSize(int n1, int n2) {
  return kPlaneCount * 2 * ((n1 + n2 + 1) / 2 + kDiagonalPadding);
}

// Iteration D extends the furthest-reaching D-paths on diagonals k = x - y
// from (0, 0) and on reverse diagonals c (k = c + delta) from (n, m). A
// forward D-path meeting a reverse (D-1)-path gives 2D - 1 edits (odd delta);
// a reverse D-path meeting a forward D-path gives 2D (even delta). The first
// meeting in the order below decides the snake, and with it every common run
// the search keeps: ties take the deletion, diagonals are visited from -D up.
MiddleSnake FindMiddleSnake(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                            int m, int distance) {
  int delta = n - m;
  bool oddDelta = delta % 2 != 0;
  int limit = IterationBound(search, n, m) / 2;
  const bool vector = vectorPasses && n + m >= vectorCallMinimum;
  Diagonals forward = DiagonalsOf(search.forwardVector, limit);
  Diagonals reverse = DiagonalsOf(search.reverseVector, limit);
  StartDiagonals(forward, reverse, a, n, b, m);
  // A call that meets within its first boundStartIteration iterations
  // gains nothing from a bound; the first that does not sets the search's
  // counts up. Once they are, a call on the stretches beside a middle snake
  // with a longer script is bounded from its first iteration on: counting
  // its unmatched lines costs little beside its passes.
  CostBound costBound{};
  const CostBound* bound = nullptr;
  const int boundFrom =
      distance >= kBoundedDistance && search.unmatchedOne != nullptr ? 0 : boundStartIteration;
  Pass pass{.classes = search.classes,
            .noLineTwo = static_cast<int>(search.classTwo - 1 - search.classes),
            .a = a,
            .n = n,
            .b = b,
            .m = m,
            .d = 0,
            .delta = delta,
            .in = {},
            .out = {},
            .first = 0,
            .last = 0,
            .other = nullptr,
            .checkFirst = 0,
            .checkLast = -1};
  // Row -1 holds the start diagonal alone.
  Band forwardBand{1, 1};
  Band reverseBand{1, 1};
  uint8_t progressCounter = 0;

  for (int d = 0; d <= limit; ++d) {
    CountProgress(search.hooks, progressCounter);
    if (d == boundFrom && SetUpBound(search, a, n, b, m, distance, costBound)) {
      bound = &costBound;
    }
    forwardBand = NextBand(forwardBand, d);

    // Forward diagonal k = 2j - d meets reverse diagonal k - delta, written
    // in the iteration before, when |k - delta| <= d - 1 and both lie in
    // their bands.
    pass.d = d;
    pass.in = forward.row(-d - 1);
    pass.out = forward.row(-d);
    pass.first = EntryOf(forwardBand.lo, d);
    pass.last = EntryOf(forwardBand.hi, d);
    pass.other = nullptr;
    pass.checkFirst = std::max({(delta + 1) / 2, pass.first, EntryOf(reverseBand.lo + delta, d)});
    pass.checkLast = std::min({d + (delta - 1) / 2, pass.last, EntryOf(reverseBand.hi + delta, d)});
    if (oddDelta && pass.checkFirst <= pass.checkLast) {
      pass.other = &reverse.reach(2 * pass.checkFirst - d - delta);
    }
    Meeting meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr, vector);
    if (meeting.j >= 0) {
      int k = DiagonalOf<Direction::Forward>(pass, meeting.j);
      int x = pass.out.planes[Reach][meeting.j];
      return MiddleSnake{2 * d - 1, meeting.start, meeting.start - k, x, x - k};
    }
    forwardBand = CloseBand<Direction::Forward>(forward, forwardBand, d, bound, 0, kBelowAll);
    reverseBand = NextBand(reverseBand, d);

    // Reverse diagonal c = 2j - d meets forward diagonal c + delta, written
    // in this iteration, when |c + delta| <= d.
    pass.in = reverse.row(-d - 1);
    pass.out = reverse.row(-d);
    pass.first = EntryOf(reverseBand.lo, d);
    pass.last = EntryOf(reverseBand.hi, d);
    pass.other = nullptr;
    pass.checkFirst = std::max({-delta / 2, pass.first, EntryOf(forwardBand.lo - delta, d)});
    pass.checkLast = std::min({d - delta / 2, pass.last, EntryOf(forwardBand.hi - delta, d)});
    if (!oddDelta && pass.checkFirst <= pass.checkLast) {
      pass.other = &forward.reach(2 * pass.checkFirst - d + delta);
    }
    meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr, vector);
    if (meeting.j >= 0) {
      int k = DiagonalOf<Direction::Reverse>(pass, meeting.j);
      int x = pass.out.planes[Reach][meeting.j];
      return MiddleSnake{2 * d, x, x - k, meeting.start, meeting.start - k};
    }
    reverseBand = CloseBand<Direction::Reverse>(reverse, reverseBand, d, bound, delta, kAboveAll);
  }
  search.hooks.boundExceeded();
  std::abort();  // the hook ends the process
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         uint16_t maxEditDistance, const SearchHooks& hooks) {
  return SearchEditList(one, n1, two, n2, maxEditDistance, hooks,
                        SearchSetup{BuildSearchClasses, nullptr, nullptr});
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         uint16_t maxEditDistance, const SearchHooks& hooks,
                         const SearchSetup& setup) {
  // The classes first: the memory their table leaves behind serves the
  // vectors and the head node, allocated in that order.
  SelectCompareText();
  setup.buildClasses(one, n1, two, n2);
  bool ownVectors = setup.forwardVector == nullptr;
  EditSearch search{.classes = lineClasses,
                    .classOne = lineClassOne,
                    .classTwo = lineClassTwo,
                    .forwardVector = ownVectors ? NewSearchVector(n1, n2) : setup.forwardVector,
                    .reverseVector = ownVectors ? NewSearchVector(n1, n2) : setup.reverseVector,
                    .hooks = hooks,
                    .editLimit = maxEditDistance,
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode))),
                    .marks = nullptr,
                    .mark = 0,
                    .lineCountOne = n1,
                    .lineCountTwo = n2};
  EditNode* head = search.tail;
  // Every class is below n1 + n2.
  if (n1 + n2 >= matchFreeMinimum) {
    search.marks =
        static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * static_cast<size_t>(n1 + n2)));
    std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  }

  hooks.searchBegins();
  SearchEdits(search, lineClassOne, n1, lineClassTwo, n2, kUnknownDistance);
  *search.tail = EditNode{nullptr, static_cast<int16_t>(n1), static_cast<int16_t>(n2),
                          static_cast<int16_t>(n1), static_cast<int16_t>(n2)};
  std::free(search.marks);
  std::free(search.unmatchedOne);  // the block of both counts
  if (ownVectors) {
    std::free(search.forwardVector);
    std::free(search.reverseVector);
  }
  FreeLineClasses();
  return head;
}

void FreeEditList(EditNode* head) {
  while (head != nullptr) {
    EditNode* next = head->next;
    std::free(head);
    head = next;
  }
}
