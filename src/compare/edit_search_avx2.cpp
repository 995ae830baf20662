// The AVX2 passes: what the scalar passes of search_call.h do one diagonal
// at a time, for 16 diagonals at once, in both directions from one template.
// A diagonal's first comparison needs no lookup: its two classes come with
// the neighbour it starts from. Of the four classes it hands on, three are
// known the same way and one is looked up: file one's next line after a
// deletion, file two's after an insertion. Only diagonals whose first lines
// match slide on, one by one, and look their four classes up where the slide
// stops. The lanes past the end of a row compute values that no one reads.
#include <immintrin.h>
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

#include <algorithm>

#include "compare/search_pass.h"

namespace {

constexpr bool IsForward(Direction direction) { return direction == Direction::Forward; }

OSPREL_AVX2 inline __m256i Load(const int16_t* entries) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries));
}

OSPREL_AVX2 inline void Store(int16_t* entries, __m256i values) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries), values);
}

// Two bits per 16-bit lane.
OSPREL_AVX2 inline unsigned LaneBits(__m256i lanes) {
  return static_cast<unsigned>(_mm256_movemask_epi8(lanes));
}

OSPREL_AVX2 inline __m256i LaneNumbers() {
  return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

OSPREL_AVX2 inline __m256i Splat(int value) {
  return _mm256_set1_epi16(static_cast<int16_t>(value));
}

// Lanes whose j lies in first..last.
OSPREL_AVX2 inline __m256i LanesWithin(__m256i j, int first, int last) {
  return _mm256_andnot_si256(_mm256_cmpgt_epi16(Splat(first), j),
                             _mm256_cmpgt_epi16(Splat(last + 1), j));
}

OSPREL_AVX2 inline __m256i Select(__m256i whenClear, __m256i whenSet, __m256i mask) {
  return _mm256_blendv_epi8(whenClear, whenSet, mask);
}

// classes[index] for 4, 8 and 16 indices. Scalar loads inserted into the
// vector beat the gather instruction; the four-lane pieces keep the chains of
// inserts short.
OSPREL_AVX2 inline __m128i LookUpFour(const LineClass* classes, uint64_t indices) {
  __m128i found = _mm_cvtsi32_si128(static_cast<uint16_t>(classes[indices & 0xFFFF]));
  found = _mm_insert_epi16(found, classes[(indices >> 16) & 0xFFFF], 1);
  found = _mm_insert_epi16(found, classes[(indices >> 32) & 0xFFFF], 2);
  return _mm_insert_epi16(found, classes[indices >> 48], 3);
}

OSPREL_AVX2 inline __m128i LookUpEight(const LineClass* classes, __m128i indices) {
  __m128i low = LookUpFour(classes, static_cast<uint64_t>(_mm_cvtsi128_si64(indices)));
  __m128i high = LookUpFour(classes, static_cast<uint64_t>(_mm_extract_epi64(indices, 1)));
  return _mm_unpacklo_epi64(low, high);
}

OSPREL_AVX2 inline __m256i LookUpClasses(const LineClass* classes, __m256i indices) {
  __m128i low = LookUpEight(classes, _mm256_castsi256_si128(indices));
  __m128i high = LookUpEight(classes, _mm256_extracti128_si256(indices, 1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// SlideForward and SlideBack, 16 lines at a time while that many remain.
OSPREL_AVX2 int SlideForwardAvx2(const LineClass* a, int n, const LineClass* b, int m, int x,
                                 int y) {
  while (std::min(n - x, m - y) >= 16) {
    unsigned equal = LaneBits(_mm256_cmpeq_epi16(Load(a + x), Load(b + y)));
    if (equal != 0xFFFFFFFFu) return x + __builtin_ctz(~equal) / 2;
    x += 16;
    y += 16;
  }
  return SlideForward(a, n, b, m, x, y);
}

OSPREL_AVX2 int SlideBackAvx2(const LineClass* a, const LineClass* b, int x, int y) {
  while (std::min(x, y) >= 16) {
    unsigned equal = LaneBits(_mm256_cmpeq_epi16(Load(a + x - 16), Load(b + y - 16)));
    if (equal != 0xFFFFFFFFu) return x - __builtin_clz(~equal) / 2;
    x -= 16;
    y -= 16;
  }
  return SlideBack(a, b, x, y);
}

// Slides diagonal j of the row on from the end of its first matching pair
// and writes where it stops with the four classes from there. From that end
// the next pair the slide would compare is lines p and q of the stretches
// (from 0): forward (x, y), reverse (x - 1, y - 1). A deletion first compares
// lines p + step and q, an insertion lines p and q + step, step being the
// direction's: 1 forward, -1 reverse.
template <Direction kDirection>
OSPREL_AVX2 void SlideLane(const Pass& pass, int j) {
  constexpr int kStep = IsForward(kDirection) ? 1 : -1;
  int k = DiagonalOf<kDirection>(pass, j);
  int x = pass.out.planes[Reach][j] + kStep;
  if constexpr (IsForward(kDirection)) {
    x = SlideForwardAvx2(pass.a, pass.n, pass.b, pass.m, x, x - k);
  } else {
    x = SlideBackAvx2(pass.a, pass.b, x, x - k);
  }
  int p = IsForward(kDirection) ? x : x - 1;
  int q = p - k;
  pass.out.planes[Reach][j] = static_cast<int16_t>(x);
  pass.out.planes[DeletionOne][j] = ClassOrNone(pass.a, p + kStep, pass.n, kNoLineOne);
  pass.out.planes[DeletionTwo][j] = ClassOrNone(pass.b, q, pass.m, kNoLineTwo);
  pass.out.planes[InsertionOne][j] = ClassOrNone(pass.a, p, pass.n, kNoLineOne);
  pass.out.planes[InsertionTwo][j] = ClassOrNone(pass.b, q + kStep, pass.m, kNoLineTwo);
}

// The first lane of `bits` (LaneBits) that is set, counted from j0; the bits
// without that lane's two.
inline int FirstLane(int j0, unsigned bits) { return j0 + __builtin_ctz(bits) / 2; }
inline unsigned WithoutFirstLane(unsigned bits) {
  bits &= bits - 1;
  return bits & (bits - 1);
}

// StartOf for 16 diagonals, `below` and `above` being the reach of k - 1 and
// k + 1 (c - 1 and c + 1).
template <Direction kDirection>
OSPREL_AVX2 inline __m256i StartLanes(__m256i below, __m256i above) {
  if constexpr (IsForward(kDirection)) {
    return _mm256_max_epi16(_mm256_add_epi16(below, Splat(1)), above);
  } else {
    return _mm256_min_epi16(_mm256_sub_epi16(above, Splat(1)), below);
  }
}

// Lanes whose end (x, y) leaves lines to compare in the pass's direction:
// x < n and y < m forward, x > 0 and y > 0 reverse.
template <Direction kDirection>
OSPREL_AVX2 inline __m256i LanesWithLinesLeft(__m256i x, __m256i y, __m256i n, __m256i m) {
  if constexpr (IsForward(kDirection)) {
    return _mm256_and_si256(_mm256_cmpgt_epi16(n, x), _mm256_cmpgt_epi16(m, y));
  } else {
    __m256i zero = _mm256_setzero_si256();
    return _mm256_and_si256(_mm256_cmpgt_epi16(x, zero), _mm256_cmpgt_epi16(y, zero));
  }
}

// Lanes whose line lies before the end of a stretch of `count` lines in the
// pass's direction: below `count` forward, above -1 in reverse.
template <Direction kDirection>
OSPREL_AVX2 inline __m256i LanesBeforeEnd(__m256i line, __m256i count) {
  if constexpr (IsForward(kDirection)) {
    return _mm256_cmpgt_epi16(count, line);
  } else {
    return _mm256_cmpgt_epi16(line, Splat(-1));
  }
}

// Lanes whose path falls short of the other direction's on the same
// diagonal (Meets fails): other > x forward, x > other in reverse.
template <Direction kDirection>
OSPREL_AVX2 inline __m256i LanesShortOfOther(__m256i other, __m256i x) {
  if constexpr (IsForward(kDirection)) {
    return _mm256_cmpgt_epi16(other, x);
  } else {
    return _mm256_cmpgt_epi16(x, other);
  }
}

template <Direction kDirection, bool kCheck>
OSPREL_AVX2 Meeting VectorPassOf(const Pass& pass) {
  constexpr bool kForward = IsForward(kDirection);
  // Entry j of the row before is diagonal k - 1 (below), entry j + 1 is
  // k + 1 (above). A deletion steps from below forward and from above in
  // reverse; an insertion the other way.
  constexpr int kDeletionFrom = kForward ? 0 : 1;
  constexpr int kInsertionFrom = 1 - kDeletionFrom;
  // The lines a lookup reads lie one past the end forward, two before it in
  // reverse (SlideLane's p + step and q + step).
  constexpr int kLookOffset = kForward ? 1 : -2;
  // Local copies: the stores below could otherwise alias `pass`.
  const Row in = pass.in;
  const Row out = pass.out;
  const LineClass* classes = pass.classes;
  const __m256i lanes = LaneNumbers();
  const __m256i n = Splat(pass.n);
  const __m256i m = Splat(pass.m);
  const __m256i firstOfA = Splat(static_cast<int>(pass.a - classes));
  const __m256i firstOfB = Splat(static_cast<int>(pass.b - classes));
  const __m256i noLineTwo = Splat(pass.noLineTwo);
  const int last = pass.last;
  const __m256i rowEnd = Splat(last + 1);
  const __m256i firstDiagonal = Splat(DiagonalOf<kDirection>(pass, 0));
  for (int j0 = pass.first; j0 <= last; j0 += 16) {
    __m256i j = _mm256_add_epi16(Splat(j0), lanes);
    __m256i inRow = _mm256_cmpgt_epi16(rowEnd, j);
    __m256i k = _mm256_add_epi16(_mm256_add_epi16(j, j), firstDiagonal);
    __m256i below = Load(in.planes[Reach] + j0);
    __m256i above = Load(in.planes[Reach] + j0 + 1);
    __m256i insertion = _mm256_cmpgt_epi16(above, below);
    __m256i x = StartLanes<kDirection>(below, above);
    __m256i lookX = _mm256_add_epi16(x, Splat(kLookOffset));
    __m256i lookY = _mm256_sub_epi16(lookX, k);
    // Past the rectangle's end forward, or before its start in reverse, a
    // diagonal compares no lines, nor do those that start from it later: a
    // group with no diagonal inside keeps only its x. Its classes are left as
    // they were, so only diagonals inside may slide on the classes they took
    // from their neighbours.
    __m256i y = _mm256_sub_epi16(x, k);
    __m256i inside = _mm256_and_si256(LanesWithLinesLeft<kDirection>(x, y, n, m), inRow);
    if (LaneBits(inside) == 0) {
      Store(out.planes[Reach] + j0, x);
    } else {
      __m256i firstOne = Select(Load(in.planes[DeletionOne] + j0 + kDeletionFrom),
                                Load(in.planes[InsertionOne] + j0 + kInsertionFrom), insertion);
      __m256i firstTwo = Select(Load(in.planes[DeletionTwo] + j0 + kDeletionFrom),
                                Load(in.planes[InsertionTwo] + j0 + kInsertionFrom), insertion);
      // Index 0 is the kNoLineOne before file one.
      __m256i lookOne =
          _mm256_and_si256(_mm256_add_epi16(firstOfA, lookX), LanesBeforeEnd<kDirection>(lookX, n));
      __m256i lookTwo = Select(noLineTwo, _mm256_add_epi16(firstOfB, lookY),
                               LanesBeforeEnd<kDirection>(lookY, m));
      __m256i looked =
          LookUpClasses(classes, _mm256_and_si256(Select(lookOne, lookTwo, insertion), inRow));
      Store(out.planes[Reach] + j0, x);
      Store(out.planes[DeletionOne] + j0,
            Select(looked, Load(in.planes[DeletionOne] + j0 + kInsertionFrom), insertion));
      Store(out.planes[DeletionTwo] + j0, firstTwo);
      Store(out.planes[InsertionOne] + j0, firstOne);
      Store(out.planes[InsertionTwo] + j0,
            Select(Load(in.planes[InsertionTwo] + j0 + kDeletionFrom), looked, insertion));
      unsigned sliding = LaneBits(_mm256_and_si256(_mm256_cmpeq_epi16(firstOne, firstTwo), inside));
      if (sliding != 0) {
        for (unsigned rest = sliding; rest != 0; rest = WithoutFirstLane(rest)) {
          SlideLane<kDirection>(pass, FirstLane(j0, rest));
        }
        x = Load(out.planes[Reach] + j0);
      }
    }
    if (kCheck && j0 + 15 >= pass.checkFirst && j0 <= pass.checkLast) {
      __m256i other = Load(pass.other + (j0 - pass.checkFirst));
      __m256i met = _mm256_andnot_si256(LanesShortOfOther<kDirection>(other, x),
                                        LanesWithin(j, pass.checkFirst, pass.checkLast));
      unsigned meetings = LaneBits(met);
      if (meetings != 0) {
        int lane = FirstLane(j0, meetings);
        return Meeting{lane, StartOf<kDirection>(in.planes[Reach], lane)};
      }
    }
  }
  return kNoMeeting;
}

}  // namespace

template <Direction kDirection>
OSPREL_AVX2 Meeting VectorPass(const Pass& pass, bool check) {
  return check ? VectorPassOf<kDirection, true>(pass) : VectorPassOf<kDirection, false>(pass);
}

template Meeting VectorPass<Direction::Forward>(const Pass& pass, bool check);
template Meeting VectorPass<Direction::Reverse>(const Pass& pass, bool check);

// glibc has asked the processor already (for its own string functions);
// elsewhere, and under clang, which does not take that C header as C++, the
// compiler's runtime asks it.
bool ProcessorHasAvx2() {
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#endif
}
