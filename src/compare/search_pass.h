// One pass of the search over one row of diagonals: what a pass reads and
// writes, the geometry of the two directions, and the AVX2 pass that
// edit_search_avx2.cpp implements. The scalar pass, and the calls that run
// passes row after row, are in search_call.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "compare/line_equality.h"

// What a search vector keeps per diagonal, each in a plane of its own: the x
// reached, and the two classes that the first comparison after a deletion
// (a horizontal step) from the diagonal's end compares, and the two after an
// insertion (a vertical step). Forward, from (x, y) the deletion compares
// file one's line x + 2 with file two's line y + 1 and the insertion line
// x + 1 with line y + 2 (1-based); reverse, the deletion compares lines x - 1
// and y, the insertion lines x and y - 1. A line outside the stretch is
// kNoLineOne or kNoLineTwo. Only the vector passes keep the class planes.
enum Plane { Reach, DeletionOne, DeletionTwo, InsertionOne, InsertionTwo, kPlaneCount };

// A row of diagonals k, k + 2, k + 4, ...: entry j of each plane is diagonal
// k + 2j.
struct Row {
  int16_t* planes[kPlaneCount];
};

// One pass of one iteration: the row of diagonals 2j - D, j = first..last of
// 0..D, written to `out` from the row of the other parity before it (`in`,
// whose entry j is diagonal 2j - D - 1). The other direction's row meets this
// one on the diagonals j = checkFirst..checkLast, within first..last;
// `other` is its reach for checkFirst.
struct Pass {
  const LineClass* classes;  // the class block that a and b lie in
  int noLineTwo;             // where the block holds a kNoLineTwo
  const LineClass* a;
  int n;
  const LineClass* b;
  int m;
  int d;
  int delta;
  Row in;
  Row out;
  int first;  // the entries j the pass writes: first..last of 0..d
  int last;
  const int16_t* other;
  int checkFirst;
  int checkLast;
};

// The meeting a pass found: the diagonal's j and where its snake started.
struct Meeting {
  int j;
  int start;
};
inline constexpr Meeting kNoMeeting = {-1, 0};

// The forward pass extends the paths from (0, 0) on diagonals k = x - y; the
// reverse pass those from (n, m) on reverse diagonals c, where k = c + delta.
enum class Direction { Forward, Reverse };

// The diagonal k of entry j of the pass's row.
template <Direction kDirection>
inline int DiagonalOf(const Pass& pass, int j) {
  return 2 * j - pass.d + (kDirection == Direction::Reverse ? pass.delta : 0);
}

// Where the path of entry j starts, from the row before. Forward: the
// insertion from diagonal k + 1 unless the deletion from k - 1 reaches at
// least as far. Reverse: the deletion from c + 1 unless the insertion from
// c - 1 reaches at least as far back.
template <Direction kDirection>
inline int StartOf(const int16_t* in, int j) {
  if constexpr (kDirection == Direction::Forward) {
    return std::max(in[j] + 1, static_cast<int>(in[j + 1]));
  } else {
    return std::min(in[j + 1] - 1, static_cast<int>(in[j]));
  }
}

// Whether a path that reached x meets the other direction's path, which
// reached `other` on the same diagonal.
template <Direction kDirection>
inline bool Meets(int other, int x) {
  return kDirection == Direction::Forward ? other <= x : other >= x;
}

// The class of line index of a stretch, or the stand-in outside it.
inline int16_t ClassOrNone(const LineClass* lines, int index, int count, LineClass none) {
  return index >= 0 && index < count ? lines[index] : none;
}

// Follows the diagonal from (x, y) while the next lines of both stretches are
// equal; x and y need not lie inside the rectangle.
inline int SlideForward(const LineClass* a, int n, const LineClass* b, int m, int x, int y) {
  while (x < n && y < m && a[x] == b[y]) {
    ++x;
    ++y;
  }
  return x;
}

inline int SlideBack(const LineClass* a, const LineClass* b, int x, int y) {
  while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) {
    --x;
    --y;
  }
  return x;
}

#define OSPREL_AVX2 __attribute__((target("avx2")))

// The pass over 16 diagonals at a time (edit_search_avx2.cpp); only when the
// tuning's vectorPasses is set. `check`: whether the pass looks for a meeting.
template <Direction kDirection>
OSPREL_AVX2 Meeting VectorPass(const Pass& pass, bool check);

bool ProcessorHasAvx2();
