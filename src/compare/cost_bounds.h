// The cost bounds of the search: a call that knows the length of its
// shortest script drops from its rows the paths that cannot lie on one
// (SearchTuning::costBounds). The whole files take the length of a script
// that keeps a chain of lines each file holds once; the stretches beside a
// middle snake the length the snake gave them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "compare/common_length.h"
#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"
#include "compare/search_pass.h"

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
  // chainOne[x]: the lines of the files' chain of lines each holds once
  // (EditSearch::chainBeforeOne) before line x of a, for x = 0..n; chainTwo
  // the same for b.
  const int16_t* chainOne;
  const int16_t* chainTwo;
  // Where the whole files' common-length grids are (EditSearch::grids): per
  // line x of each stretch, its place in the grids (placeOne[x], 0..n); and
  // what a shortest script of the whole files that passes through both
  // corners of the stretches keeps before the first corner and after the far
  // one. Null grids: the call knows only the unmatched lines.
  const CommonLengthGrid* fromStart;
  const CommonLengthGrid* fromEnd;
  // KeepsAtLeast, or its kind on popcnt.
  bool (*keepsAtLeast)(const CommonLengthGrid& grid, int x, int y, int least);
  const int16_t* placeOne;
  const int16_t* placeTwo;
  int keptBefore;
  int keptAfter;
  // With grids of the repeated lines alone (EditSearch::repeatedGrids), per
  // line x of each stretch, the lines before it that both files hold once
  // (onceOne[x], x = 0..n), which the rest of a path keeps no more of than
  // the chain's and the others it passes on both sides; and keptBefore and
  // keptAfter the fewest repeated lines a path keeps before the first corner
  // and after the far one. Null: the grids count every matched line.
  const int16_t* onceOne;
  const int16_t* onceTwo;
  // A bounded call narrows its bands in iterations 0, trimPeriod,
  // 2 trimPeriod, ... (SearchTuning::boundTrimPeriod).
  int trimPeriod;
};

// The bound of a call on the stretches a and b of `distance` (or of the
// whole files, whose distance is at most search.mostEdits), once the
// unmatched lines are counted; false when the call has none. The first call
// that asks counts the whole files' (search.unmatchedOne, which the search
// frees), and the common-length grids when the search is long (search.grids,
// which the search frees too); search.marks serves as scratch. `before`: as
// FindMiddleSnake's.
bool SetUpBound(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                int distance, int before, CostBound& bound);

// The fewest edits that take a path from (x, y) to (x + dx, y + dy) when
// `deletions` of the lines it passes in file one and `insertions` in file two
// equal no line of the other file: each of those is an edit, and the
// deletions outnumber the insertions by dx - dy.
inline int FewestEdits(int dx, int dy, int deletions, int insertions) {
  int excess = dx - dy;
  return std::max({std::abs(excess), 2 * deletions - excess, 2 * insertions + excess});
}

// The most lines that both files hold once a path keeps between (x0, y0)
// and (x1, y1) of the stretches: the chain's lines that lie between them in
// both, and of the others no more than either stretch holds there (each
// such line kept is one of each).
[[gnu::always_inline]] inline int OnceLinesWithin(const CostBound& bound, int x0, int x1, int y0,
                                                  int y1) {
  const int chain = std::max(std::min(bound.chainOne[x1], bound.chainTwo[y1]) -
                                 std::max(bound.chainOne[x0], bound.chainTwo[y0]),
                             0);
  const int othersOne =
      bound.onceOne[x1] - bound.chainOne[x1] - (bound.onceOne[x0] - bound.chainOne[x0]);
  const int othersTwo =
      bound.onceTwo[y1] - bound.chainTwo[y1] - (bound.onceTwo[y0] - bound.chainTwo[y0]);
  return chain + std::min(othersOne, othersTwo);
}

// Whether a forward path of d edits that reached x on diagonal k (or a
// reverse path that reached x back on it) may lie on a shortest script: it
// stays inside the rectangle, and d and the fewest edits still to come stay
// within the distance. Every point of a shortest script passes; the furthest
// point of a diagonal passes when any point of it that d edits reach does,
// for a shortest script is no longer from a point further along a diagonal.
//
// Lines of the chain count as unmatched ones where the line each equals lies
// on the other side of the path's point: a line of a past x whose equal in
// b lies before y (or one of a before x whose equal lies past y) is deleted
// by any path through the point, as is, likewise, a line of b inserted.
template <Direction kDirection>
[[gnu::always_inline]] inline bool MayLead(const CostBound& bound, int d, int k, int x) {
  int y = x - k;
  if (x < 0 || y < 0 || x > bound.n || y > bound.m) return false;
  // The chain's lines of a[x..n) whose equals lie in b[0..y), and of
  // b[y..m) whose equals lie in a[0..x): the chain's lines of each file
  // before a point are the chain's first ones.
  auto overlap = [](int lo, int hi, int otherLo, int otherHi) {
    return std::max(std::min(hi, otherHi) - std::max(lo, otherLo), 0);
  };
  const int pastOne =
      overlap(bound.chainOne[x], bound.chainOne[bound.n], bound.chainTwo[0], bound.chainTwo[y]);
  const int pastTwo =
      overlap(bound.chainTwo[y], bound.chainTwo[bound.m], bound.chainOne[0], bound.chainOne[x]);
  int rest;
  if constexpr (kDirection == Direction::Forward) {
    rest = FewestEdits(bound.n - x, bound.m - y,
                       bound.unmatchedOne[bound.n] - bound.unmatchedOne[x] + pastOne,
                       bound.unmatchedTwo[bound.m] - bound.unmatchedTwo[y] + pastTwo);
  } else {
    rest = FewestEdits(x, y, bound.unmatchedOne[x] - bound.unmatchedOne[0] + pastTwo,
                       bound.unmatchedTwo[y] - bound.unmatchedTwo[0] + pastOne);
  }
  if (d + rest > bound.distance) return false;
  if (bound.fromEnd == nullptr) return true;
  // What the rest of the path can keep inside the stretches: what the whole
  // files can keep from its point on (or up to it), less what the script
  // keeps beyond the stretches' far corner (or before their first). It must
  // keep half the lines it passes less the distance - d edits left, or more
  // (rounded up: >> 1 rounds down, negative counts too).
  if constexpr (kDirection == Direction::Forward) {
    int least = ((d + bound.n - x + bound.m - y - bound.distance + 1) >> 1) + bound.keptAfter;
    if (bound.onceOne != nullptr) least -= OnceLinesWithin(bound, x, bound.n, y, bound.m);
    return bound.keepsAtLeast(*bound.fromEnd, bound.placeOne[x], bound.placeTwo[y], least);
  } else {
    int least = ((d + x + y - bound.distance + 1) >> 1) + bound.keptBefore;
    if (bound.onceOne != nullptr) least -= OnceLinesWithin(bound, 0, x, 0, y);
    return bound.keepsAtLeast(*bound.fromStart, bound.placeOne[x], bound.placeTwo[y], least);
  }
}
