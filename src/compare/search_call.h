// The passes of one call of FindMiddleSnake, row after row: where the rows
// of diagonals lie in a search vector, the band of diagonals a row writes,
// how a pass is aimed at its row and its meeting test, and the iterations of
// a call on one thread. FindMiddleSnake and the shared call
// (shared_search.cpp) run their passes through these.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/assert.h"
#include "compare/cost_bounds.h"
#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"
#include "compare/search_pass.h"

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
  int half;
  int bias;  // even, so that (k + bias) / 2 rounds down for every k
  // Where the reach plane's halves hold diagonal 0 and diagonal 1: diagonal
  // k lies k >> 1 entries past its parity's (k >> 1 rounds down).
  int16_t* reachOf[2];

  // The same diagonals in another vector of the same size.
  Diagonals In(int16_t* other) const {
    return Diagonals{half, bias, {other + bias / 2, other + half + bias / 2}};
  }

  int16_t* entry(Plane plane, int k) const {
    OSPREL_ASSERT(((k + bias) >> 1) >= 0 && ((k + bias) >> 1) < half);
    return reachOf[k & 1] + 2 * plane * half + (k >> 1);
  }
  int16_t& reach(int k) const {
    OSPREL_ASSERT(((k + bias) >> 1) >= 0 && ((k + bias) >> 1) < half);
    return reachOf[k & 1][k >> 1];
  }
  // The planes lie 2 * half entries apart.
  Row row(int k) const {
    Row row;
    row.planes[Reach] = &reach(k);
    for (int plane = 1; plane < kPlaneCount; ++plane)
      row.planes[plane] = row.planes[plane - 1] + 2 * half;
    return row;
  }
};

// `size`: the vector's entries (SearchVectorSize), which hold every plane's
// two halves.
inline Diagonals DiagonalsOf(int16_t* vector, int size, int limit) {
  OSPREL_ASSERT(2 * kPlaneCount * (limit + kDiagonalPadding) <= size);
  static_cast<void>(size);
  const int half = limit + kDiagonalPadding;
  return Diagonals{half, half & ~1, {}}.In(vector);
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
  OSPREL_ASSERT(pass.first >= 0 && pass.last <= pass.d);
  OSPREL_ASSERT(!check || (pass.checkFirst >= pass.first && pass.checkLast <= pass.last));
  if (vector) return VectorPass<kDirection>(pass, check);
  return check ? ScalarPass<kDirection, true>(pass) : ScalarPass<kDirection, false>(pass);
}

// The diagonals of a row that its pass writes: lo..hi, of the row's parity.
// A bounded call drops from either end the paths that cannot lie on a
// shortest script; the rest of the row, and every row after it, are then
// what paths inside the band reach.
struct Band {
  int lo;
  int hi;
};

// The band of row d from the band of the row before: one more diagonal on
// either side, within -d..d.
inline Band NextBand(Band band, int d) {
  return Band{std::max(band.lo - 1, -d), std::min(band.hi + 1, d)};
}

// After row d's pass: a bounded call narrows the band from both ends while
// the path there may lead to no shortest script; then the diagonals just
// outside the band get the sentinel, for the next pass to read.
template <Direction kDirection>
[[gnu::always_inline]] inline Band CloseBand(const Diagonals& diagonals, Band band, int d,
                                             const CostBound* bound, int shift, int16_t sentinel) {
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

// What the passes of one call of FindMiddleSnake share.
struct Call {
  bool vector;  // the call's kind of pass
  const LineClass* classes;
  int noLineTwo;
  const LineClass* a;
  int n;
  const LineClass* b;
  int m;
  int delta;
  int limit;
  Diagonals forward;
  Diagonals reverse;
};

// The diagonals just outside the row of iteration d, which the next pass
// reads: written once the pass has written the row (and its lanes past the
// row's end).
inline void CloseRow(const Diagonals& diagonals, int d, int16_t sentinel) {
  diagonals.reach(-d - 2) = sentinel;
  diagonals.reach(d + 2) = sentinel;
}

// Points the pass's test at the other direction's row `other` for the
// diagonals j = first..last of its own (none when first > last).
inline void TestWithin(Pass& pass, const Diagonals& other, int otherDiagonalOfFirst, int first,
                       int last) {
  pass.checkFirst = first;
  pass.checkLast = last;
  pass.other = first <= last ? &other.reach(otherDiagonalOfFirst) : nullptr;
}

// A call's passes: what stays the same from one to the next.
inline Pass PassOf(const Call& call) {
  return Pass{.classes = call.classes,
              .noLineTwo = call.noLineTwo,
              .a = call.a,
              .n = call.n,
              .b = call.b,
              .m = call.m,
              .d = 0,
              .delta = call.delta,
              .in = {},
              .out = {},
              .first = 0,
              .last = -1,
              .other = nullptr,
              .checkFirst = 0,
              .checkLast = -1};
}

// The band of a whole row d; row -1 holds the start diagonal alone.
inline Band WholeRow(int d) { return d < 0 ? Band{1, 1} : Band{-d, d}; }

// Points `pass` at iteration d's row of its direction over the band `own`,
// and its meeting test at the diagonals that lie in both bands (`other` is
// the other direction's, of the row the test reads). Forward diagonal
// k = 2j - d meets reverse diagonal k - delta, written in the iteration
// before, when |k - delta| <= d - 1 (odd delta only); reverse diagonal
// c = 2j - d meets forward diagonal c + delta, written in this iteration,
// when |c + delta| <= d (even delta only).
template <Direction kDirection>
[[gnu::always_inline]] inline void AimPass(Pass& pass, const Call& call, int d, Band own,
                                           Band other) {
  constexpr bool kForward = kDirection == Direction::Forward;
  const Diagonals& mine = kForward ? call.forward : call.reverse;
  const Diagonals& theirs = kForward ? call.reverse : call.forward;
  const int delta = call.delta;
  // Entry j's diagonal 2j - d is the other direction's 2j - d + shift.
  const int shift = kForward ? -delta : delta;
  pass.d = d;
  pass.in = mine.row(-d - 1);
  pass.out = mine.row(-d);
  pass.first = EntryOf(own.lo, d);
  pass.last = EntryOf(own.hi, d);
  int first = kForward ? std::max((delta + 1) / 2, 0) : std::max(-delta / 2, 0);
  int last = kForward ? std::min(d + (delta - 1) / 2, d) : std::min(d - delta / 2, d);
  first = std::max({first, pass.first, EntryOf(other.lo - shift, d)});
  last = std::min({last, pass.last, EntryOf(other.hi - shift, d)});
  const bool tests = (delta % 2 != 0) == kForward;
  TestWithin(pass, theirs, 2 * first - d + shift, first, tests ? last : first - 1);
}

// The forward and the reverse pass of iteration d over their whole rows.
inline Pass ForwardPass(const Call& call, int d) {
  Pass pass = PassOf(call);
  AimPass<Direction::Forward>(pass, call, d, WholeRow(d), WholeRow(d - 1));
  return pass;
}

inline Pass ReversePass(const Call& call, int d) {
  Pass pass = PassOf(call);
  AimPass<Direction::Reverse>(pass, call, d, WholeRow(d), WholeRow(d));
  return pass;
}

// The middle snake of a meeting that a forward pass found: it starts where
// the path started on the meeting's diagonal and ends where the pass reached
// (a reverse pass's runs the other way).
inline MiddleSnake ForwardSnake(const Pass& pass, Meeting meeting) {
  int k = DiagonalOf<Direction::Forward>(pass, meeting.j);
  int x = pass.out.planes[Reach][meeting.j];
  return MiddleSnake{2 * pass.d - 1, meeting.start, meeting.start - k, x, x - k};
}

inline MiddleSnake ReverseSnake(const Pass& pass, Meeting meeting) {
  int k = DiagonalOf<Direction::Reverse>(pass, meeting.j);
  int x = pass.out.planes[Reach][meeting.j];
  return MiddleSnake{2 * pass.d, x, x - k, meeting.start, meeting.start - k};
}

// The meeting tests as steps: iteration d's forward test is step 2d, its
// reverse test 2d + 1. At the same step, the caller's diagonals come first.
inline constexpr int kNoStep = 1 << 30;

// Iteration d of a call on one thread, in `pass` (PassOf the call): the
// forward pass over its band with its meeting test, then the reverse pass
// with its. The bands come in as the rows' of the iteration before and go
// out as this one's, narrowed when the call is bounded. The step of a
// meeting and its snake, or kNoStep.
[[gnu::always_inline]] inline int RunIteration(const Call& call, int d, Pass& pass,
                                               Band& forwardBand, Band& reverseBand,
                                               const CostBound* bound, MiddleSnake& snake) {
  forwardBand = NextBand(forwardBand, d);
  AimPass<Direction::Forward>(pass, call, d, forwardBand, reverseBand);
  Meeting meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr, call.vector);
  if (meeting.j >= 0) {
    snake = ForwardSnake(pass, meeting);
    return 2 * d;
  }
  // A bounded call narrows its bands every trimPeriod iterations only: in
  // between they widen by a diagonal a side, which costs the passes less than
  // the tests of their ends would.
  const CostBound* trim = bound != nullptr && d % bound->trimPeriod == 0 ? bound : nullptr;
  forwardBand = CloseBand<Direction::Forward>(call.forward, forwardBand, d, trim, 0, kBelowAll);
  reverseBand = NextBand(reverseBand, d);
  AimPass<Direction::Reverse>(pass, call, d, reverseBand, forwardBand);
  meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr, call.vector);
  if (meeting.j >= 0) {
    snake = ReverseSnake(pass, meeting);
    return 2 * d + 1;
  }
  reverseBand =
      CloseBand<Direction::Reverse>(call.reverse, reverseBand, d, trim, call.delta, kAboveAll);
  return kNoStep;
}

// Iterations first..last of a call on one thread, unbounded, its rows before
// them whole: the step of its meeting and the snake, or kNoStep.
inline int RunAlone(const Call& call, int first, int last, MiddleSnake& snake) {
  Pass pass = PassOf(call);
  Band forwardBand = WholeRow(first - 1);
  Band reverseBand = forwardBand;
  for (int d = first; d <= last; ++d) {
    int step = RunIteration(call, d, pass, forwardBand, reverseBand, nullptr, snake);
    if (step != kNoStep) return step;
  }
  return kNoStep;
}
