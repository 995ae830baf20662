// Linear-space variant of Myers' O(ND) search with the middle snake: each
// subproblem is searched from both corners at once until the two furthest-
// reaching paths meet; the snake where they meet is kept and the parts before
// and after it are solved the same way.
#include "compare/edit_search.h"

#include <immintrin.h>
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "base/fatal.h"
#include "base/settings.h"

namespace {

void NoProgressDot() {}
[[noreturn]] void AbortSearch() { std::abort(); }

inline constexpr int kIterationsPerDot = 160;

// One dot in iterations 0, 160, 320, ... of a call.
void CountProgress(uint8_t& progressCounter) {
  if (settings.showWorking != 1) return;
  ++progressCounter;
  if (progressCounter == 1) {
    searchHooks.progressDot();
  } else if (progressCounter == kIterationsPerDot) {
    progressCounter = 0;
  }
}

// The iteration bound of a call: the whole rectangle, or at the top level the
// limit, raised by one for an odd limit and an odd delta so that the last
// forward pass can reach a total equal to the limit.
int IterationBound(int n, int m) {
  int bound = n + m + 1;
  if (boundPending == 1) {
    int limit = settings.maxEditDistance;
    if (limit != kNoEditLimit && bound > limit) {
      bound = limit;
      if (limit % 2 != 0 && (n - m) % 2 != 0) ++bound;
    }
    boundPending = 0;
  }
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

// What a search vector keeps per diagonal, each in a plane of its own: the x
// reached, and the two classes that the first comparison after a deletion
// (a horizontal step) from the diagonal's end compares, and the two after an
// insertion (a vertical step). Forward, from (x, y) the deletion compares
// file one's line x + 2 with file two's line y + 1 and the insertion line
// x + 1 with line y + 2 (1-based); reverse, the deletion compares lines x - 1
// and y, the insertion lines x and y - 1. A line outside the stretch is
// kNoLineOne or kNoLineTwo. Only the vector passes keep the class planes.
enum Plane { Reach, DeletionOne, DeletionTwo, InsertionOne, InsertionTwo, kPlaneCount };

// Diagonals a call may touch beyond its bound on either side: the sentinels,
// and the lanes of a last group of 16 that run past a row's end (computed but
// never used).
inline constexpr int kDiagonalPadding = 40;

// A row of diagonals k, k + 2, k + 4, ...: entry j of each plane is diagonal
// k + 2j.
struct Row {
  int16_t* planes[kPlaneCount];
};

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

// The class of line index of a stretch, or the stand-in outside it.
inline int16_t ClassOrNone(const LineClass* lines, int index, int count, LineClass none) {
  return index >= 0 && index < count ? lines[index] : none;
}

// One pass of one iteration: the row of diagonals 2j - D, j = 0..D, written
// to `out` from the row of the other parity before it (`in`, whose entry j is
// diagonal 2j - D - 1). The other direction's row meets this one on the
// diagonals j = checkFirst..checkLast; `other` is its reach for checkFirst.
struct Pass {
  const LineClass* a;
  int n;
  const LineClass* b;
  int m;
  int d;
  int delta;
  Row in;
  Row out;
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

// Follows the diagonal from (x, y) while the next lines of both stretches are
// equal; x and y need not lie inside the rectangle.
int SlideForward(const LineClass* a, int n, const LineClass* b, int m, int x, int y) {
  while (x < n && y < m && a[x] == b[y]) {
    ++x;
    ++y;
  }
  return x;
}

int SlideBack(const LineClass* a, const LineClass* b, int x, int y) {
  while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) {
    --x;
    --y;
  }
  return x;
}

// Forward: the start is the insertion from diagonal k + 1 unless the deletion
// from k - 1 reaches at least as far; a forward path meets the reverse one
// when it reaches the reverse x on the same diagonal.
template <bool kCheck>
Meeting ForwardPassScalar(const Pass& pass) {
  const int16_t* in = pass.in.planes[Reach];
  int16_t* out = pass.out.planes[Reach];
  for (int j = 0; j <= pass.d; ++j) {
    int k = 2 * j - pass.d;
    int start = std::max(in[j] + 1, static_cast<int>(in[j + 1]));
    int x = SlideForward(pass.a, pass.n, pass.b, pass.m, start, start - k);
    out[j] = static_cast<int16_t>(x);
    if (kCheck && j >= pass.checkFirst && j <= pass.checkLast &&
        pass.other[j - pass.checkFirst] <= x) {
      return Meeting{j, start};
    }
  }
  return kNoMeeting;
}

// Reverse: the start is the deletion from c + 1 unless the insertion from
// c - 1 reaches at least as far back.
template <bool kCheck>
Meeting ReversePassScalar(const Pass& pass) {
  const int16_t* in = pass.in.planes[Reach];
  int16_t* out = pass.out.planes[Reach];
  for (int j = 0; j <= pass.d; ++j) {
    int c = 2 * j - pass.d;
    int start = std::min(in[j + 1] - 1, static_cast<int>(in[j]));
    int x = SlideBack(pass.a, pass.b, start, start - c - pass.delta);
    out[j] = static_cast<int16_t>(x);
    if (kCheck && j >= pass.checkFirst && j <= pass.checkLast &&
        pass.other[j - pass.checkFirst] >= x) {
      return Meeting{j, start};
    }
  }
  return kNoMeeting;
}

// The AVX2 passes do the same for 16 diagonals at once. A diagonal's first
// comparison needs no lookup: its two classes come with the neighbour it
// starts from. Of the four classes it hands on, three are known the same way
// and one is looked up: file one's next line after a deletion, file two's
// after an insertion. Only diagonals whose first lines match slide on, one by
// one, and look their four classes up where the slide stops. The lanes past
// the end of a row compute values that no one reads.

#define OSPREL_AVX2 __attribute__((target("avx2")))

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

// classes[index] for 16 indices. Scalar loads beat the gather instruction;
// the indices go through memory (the empty asm keeps the compiler from
// extracting them lane by lane, which costs more).
// classes[index] for 8 and for 16 indices. Scalar loads inserted into the
// vector beat the gather instruction; the four-lane halves keep the chains
// of inserts short.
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
// and writes where it stops with the four classes from there.
OSPREL_AVX2 void SlideForwardLane(const Pass& pass, int j) {
  int k = 2 * j - pass.d;
  int x = pass.out.planes[Reach][j] + 1;
  x = SlideForwardAvx2(pass.a, pass.n, pass.b, pass.m, x, x - k);
  int y = x - k;
  pass.out.planes[Reach][j] = static_cast<int16_t>(x);
  pass.out.planes[DeletionOne][j] = ClassOrNone(pass.a, x + 1, pass.n, kNoLineOne);
  pass.out.planes[DeletionTwo][j] = ClassOrNone(pass.b, y, pass.m, kNoLineTwo);
  pass.out.planes[InsertionOne][j] = ClassOrNone(pass.a, x, pass.n, kNoLineOne);
  pass.out.planes[InsertionTwo][j] = ClassOrNone(pass.b, y + 1, pass.m, kNoLineTwo);
}

OSPREL_AVX2 void SlideBackLane(const Pass& pass, int j) {
  int k = 2 * j - pass.d + pass.delta;
  int x = pass.out.planes[Reach][j] - 1;
  x = SlideBackAvx2(pass.a, pass.b, x, x - k);
  int y = x - k;
  pass.out.planes[Reach][j] = static_cast<int16_t>(x);
  pass.out.planes[DeletionOne][j] = ClassOrNone(pass.a, x - 2, pass.n, kNoLineOne);
  pass.out.planes[DeletionTwo][j] = ClassOrNone(pass.b, y - 1, pass.m, kNoLineTwo);
  pass.out.planes[InsertionOne][j] = ClassOrNone(pass.a, x - 1, pass.n, kNoLineOne);
  pass.out.planes[InsertionTwo][j] = ClassOrNone(pass.b, y - 2, pass.m, kNoLineTwo);
}

// The first lane of `bits` (LaneBits) that is set, counted from j0; the bits
// without that lane's two.
inline int FirstLane(int j0, unsigned bits) { return j0 + __builtin_ctz(bits) / 2; }
inline unsigned WithoutFirstLane(unsigned bits) {
  bits &= bits - 1;
  return bits & (bits - 1);
}

template <bool kCheck>
OSPREL_AVX2 Meeting ForwardPassAvx2(const Pass& pass) {
  // Local copies: the stores below could otherwise alias `pass`.
  const Row in = pass.in;
  const Row out = pass.out;
  const LineClass* classes = lineClasses;
  const __m256i lanes = LaneNumbers();
  const __m256i one = Splat(1);
  const __m256i n = Splat(pass.n);
  const __m256i m = Splat(pass.m);
  const __m256i firstOfA = Splat(static_cast<int>(pass.a - lineClasses));
  const __m256i firstOfB = Splat(static_cast<int>(pass.b - lineClasses));
  const __m256i noLineTwo = Splat(static_cast<int>(lineClassTwo - 1 - lineClasses));
  const __m256i rowEnd = Splat(pass.d + 1);
  for (int j0 = 0; j0 <= pass.d; j0 += 16) {
    __m256i j = _mm256_add_epi16(Splat(j0), lanes);
    __m256i inRow = _mm256_cmpgt_epi16(rowEnd, j);
    __m256i k = _mm256_sub_epi16(_mm256_add_epi16(j, j), Splat(pass.d));
    __m256i below = Load(in.planes[Reach] + j0);      // diagonal k - 1
    __m256i above = Load(in.planes[Reach] + j0 + 1);  // diagonal k + 1
    __m256i insertion = _mm256_cmpgt_epi16(above, below);
    __m256i x = _mm256_max_epi16(_mm256_add_epi16(below, one), above);
    __m256i nextX = _mm256_add_epi16(x, one);
    __m256i nextY = _mm256_sub_epi16(nextX, k);
    // Past the rectangle's end a diagonal compares no lines, nor do those
    // that start from it later: a group with no diagonal inside keeps only
    // its x. Its classes are left as they were, so only diagonals inside may
    // slide on the classes they took from their neighbours.
    __m256i y = _mm256_sub_epi16(x, k);
    __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi16(n, x), _mm256_cmpgt_epi16(m, y)), inRow);
    if (LaneBits(inside) == 0) {
      Store(out.planes[Reach] + j0, x);
    } else {
      __m256i firstOne = Select(Load(in.planes[DeletionOne] + j0),
                                Load(in.planes[InsertionOne] + j0 + 1), insertion);
      __m256i firstTwo = Select(Load(in.planes[DeletionTwo] + j0),
                                Load(in.planes[InsertionTwo] + j0 + 1), insertion);
      // Index 0 is the kNoLineOne before file one.
      __m256i lookOne =
          _mm256_and_si256(_mm256_add_epi16(firstOfA, nextX), _mm256_cmpgt_epi16(n, nextX));
      __m256i lookTwo =
          Select(noLineTwo, _mm256_add_epi16(firstOfB, nextY), _mm256_cmpgt_epi16(m, nextY));
      __m256i looked =
          LookUpClasses(classes, _mm256_and_si256(Select(lookOne, lookTwo, insertion), inRow));
      Store(out.planes[Reach] + j0, x);
      Store(out.planes[DeletionOne] + j0,
            Select(looked, Load(in.planes[DeletionOne] + j0 + 1), insertion));
      Store(out.planes[DeletionTwo] + j0, firstTwo);
      Store(out.planes[InsertionOne] + j0, firstOne);
      Store(out.planes[InsertionTwo] + j0,
            Select(Load(in.planes[InsertionTwo] + j0), looked, insertion));
      unsigned sliding = LaneBits(_mm256_and_si256(_mm256_cmpeq_epi16(firstOne, firstTwo), inside));
      if (sliding != 0) {
        for (unsigned rest = sliding; rest != 0; rest = WithoutFirstLane(rest)) {
          SlideForwardLane(pass, FirstLane(j0, rest));
        }
        x = Load(out.planes[Reach] + j0);
      }
    }
    if (kCheck && j0 + 15 >= pass.checkFirst && j0 <= pass.checkLast) {
      __m256i other = Load(pass.other + (j0 - pass.checkFirst));
      __m256i met = _mm256_andnot_si256(_mm256_cmpgt_epi16(other, x),
                                        LanesWithin(j, pass.checkFirst, pass.checkLast));
      unsigned meetings = LaneBits(met);
      if (meetings != 0) {
        int lane = FirstLane(j0, meetings);
        return Meeting{lane, std::max(in.planes[Reach][lane] + 1,
                                      static_cast<int>(in.planes[Reach][lane + 1]))};
      }
    }
  }
  return kNoMeeting;
}

template <bool kCheck>
OSPREL_AVX2 Meeting ReversePassAvx2(const Pass& pass) {
  // Local copies: the stores below could otherwise alias `pass`.
  const Row in = pass.in;
  const Row out = pass.out;
  const LineClass* classes = lineClasses;
  const __m256i lanes = LaneNumbers();
  const __m256i one = Splat(1);
  const __m256i two = Splat(2);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i none = Splat(-1);
  const __m256i firstOfA = Splat(static_cast<int>(pass.a - lineClasses));
  const __m256i firstOfB = Splat(static_cast<int>(pass.b - lineClasses));
  const __m256i noLineTwo = Splat(static_cast<int>(lineClassTwo - 1 - lineClasses));
  const __m256i rowEnd = Splat(pass.d + 1);
  for (int j0 = 0; j0 <= pass.d; j0 += 16) {
    __m256i j = _mm256_add_epi16(Splat(j0), lanes);
    __m256i inRow = _mm256_cmpgt_epi16(rowEnd, j);
    __m256i k = _mm256_sub_epi16(_mm256_add_epi16(j, j), Splat(pass.d - pass.delta));
    __m256i below = Load(in.planes[Reach] + j0);      // reverse diagonal c - 1
    __m256i above = Load(in.planes[Reach] + j0 + 1);  // reverse diagonal c + 1
    __m256i insertion = _mm256_cmpgt_epi16(above, below);
    __m256i x = _mm256_min_epi16(_mm256_sub_epi16(above, one), below);
    __m256i previousX = _mm256_sub_epi16(x, two);
    __m256i previousY = _mm256_sub_epi16(previousX, k);
    // Before the rectangle's start likewise.
    __m256i y = _mm256_sub_epi16(x, k);
    __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi16(x, zero), _mm256_cmpgt_epi16(y, zero)), inRow);
    if (LaneBits(inside) == 0) {
      Store(out.planes[Reach] + j0, x);
    } else {
      __m256i firstOne = Select(Load(in.planes[DeletionOne] + j0 + 1),
                                Load(in.planes[InsertionOne] + j0), insertion);
      __m256i firstTwo = Select(Load(in.planes[DeletionTwo] + j0 + 1),
                                Load(in.planes[InsertionTwo] + j0), insertion);
      __m256i lookOne = _mm256_and_si256(_mm256_add_epi16(firstOfA, previousX),
                                         _mm256_cmpgt_epi16(previousX, none));
      __m256i lookTwo = Select(noLineTwo, _mm256_add_epi16(firstOfB, previousY),
                               _mm256_cmpgt_epi16(previousY, none));
      __m256i looked =
          LookUpClasses(classes, _mm256_and_si256(Select(lookOne, lookTwo, insertion), inRow));
      Store(out.planes[Reach] + j0, x);
      Store(out.planes[DeletionOne] + j0,
            Select(looked, Load(in.planes[DeletionOne] + j0), insertion));
      Store(out.planes[DeletionTwo] + j0, firstTwo);
      Store(out.planes[InsertionOne] + j0, firstOne);
      Store(out.planes[InsertionTwo] + j0,
            Select(Load(in.planes[InsertionTwo] + j0 + 1), looked, insertion));
      unsigned sliding = LaneBits(_mm256_and_si256(_mm256_cmpeq_epi16(firstOne, firstTwo), inside));
      if (sliding != 0) {
        for (unsigned rest = sliding; rest != 0; rest = WithoutFirstLane(rest)) {
          SlideBackLane(pass, FirstLane(j0, rest));
        }
        x = Load(out.planes[Reach] + j0);
      }
    }
    if (kCheck && j0 + 15 >= pass.checkFirst && j0 <= pass.checkLast) {
      __m256i other = Load(pass.other + (j0 - pass.checkFirst));
      __m256i met = _mm256_andnot_si256(_mm256_cmpgt_epi16(x, other),
                                        LanesWithin(j, pass.checkFirst, pass.checkLast));
      unsigned meetings = LaneBits(met);
      if (meetings != 0) {
        int lane = FirstLane(j0, meetings);
        return Meeting{lane, std::min(in.planes[Reach][lane + 1] - 1,
                                      static_cast<int>(in.planes[Reach][lane]))};
      }
    }
  }
  return kNoMeeting;
}

Meeting ForwardPass(const Pass& pass, bool check) {
  if (vectorPasses) return check ? ForwardPassAvx2<true>(pass) : ForwardPassAvx2<false>(pass);
  return check ? ForwardPassScalar<true>(pass) : ForwardPassScalar<false>(pass);
}

Meeting ReversePass(const Pass& pass, bool check) {
  if (vectorPasses) return check ? ReversePassAvx2<true>(pass) : ReversePassAvx2<false>(pass);
  return check ? ReversePassScalar<true>(pass) : ReversePassScalar<false>(pass);
}

// The two diagonals a call starts from: forward (0, -1) on diagonal 1,
// reverse (n + 1, m) on reverse diagonal 1, with the classes their first
// steps compare.
void StartDiagonals(const Diagonals& forward, const Diagonals& reverse, const LineClass* a, int n,
                    const LineClass* b, int m) {
  forward.reach(1) = 0;
  *forward.entry(DeletionOne, 1) = ClassOrNone(a, 1, n, kNoLineOne);
  *forward.entry(DeletionTwo, 1) = kNoLineTwo;
  *forward.entry(InsertionOne, 1) = a[0];
  *forward.entry(InsertionTwo, 1) = b[0];
  reverse.reach(1) = static_cast<int16_t>(n + 1);
  *reverse.entry(DeletionOne, 1) = a[n - 1];
  *reverse.entry(DeletionTwo, 1) = b[m - 1];
  *reverse.entry(InsertionOne, 1) = kNoLineOne;
  *reverse.entry(InsertionTwo, 1) = ClassOrNone(b, m - 2, m, kNoLineTwo);
}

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

}  // namespace

SearchHooks searchHooks = {NoProgressDot, AbortSearch, OutOfMemory};
EditNode* editTail = nullptr;
uint8_t boundPending = 1;
int16_t* forwardVector = nullptr;
int16_t* reverseVector = nullptr;
bool vectorPasses = ProcessorHasAvx2();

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
MiddleSnake FindMiddleSnake(const LineClass* a, int n, const LineClass* b, int m) {
  int delta = n - m;
  bool oddDelta = delta % 2 != 0;
  int limit = IterationBound(n, m) / 2;
  Diagonals forward = DiagonalsOf(forwardVector, limit);
  Diagonals reverse = DiagonalsOf(reverseVector, limit);
  StartDiagonals(forward, reverse, a, n, b, m);
  uint8_t progressCounter = 0;

  for (int d = 0; d <= limit; ++d) {
    CountProgress(progressCounter);
    if (d > 0) {
      forward.reach(d + 1) = kBelowAll;
      reverse.reach(d + 1) = kAboveAll;
    }
    forward.reach(-d - 1) = kBelowAll;
    reverse.reach(-d - 1) = kAboveAll;

    // Forward diagonal k = 2j - d meets reverse diagonal k - delta, written
    // in the iteration before, when |k - delta| <= d - 1.
    Pass pass{a,
              n,
              b,
              m,
              d,
              delta,
              forward.row(-d - 1),
              forward.row(-d),
              nullptr,
              std::max((delta + 1) / 2, 0),
              std::min(d + (delta - 1) / 2, d)};
    if (oddDelta && pass.checkFirst <= pass.checkLast) {
      pass.other = &reverse.reach(2 * pass.checkFirst - d - delta);
    }
    Meeting meeting = ForwardPass(pass, pass.other != nullptr);
    if (meeting.j >= 0) {
      int k = 2 * meeting.j - d;
      int x = pass.out.planes[Reach][meeting.j];
      return MiddleSnake{2 * d - 1, meeting.start, meeting.start - k, x, x - k};
    }

    // Reverse diagonal c = 2j - d meets forward diagonal c + delta, written
    // in this iteration, when |c + delta| <= d.
    pass.in = reverse.row(-d - 1);
    pass.out = reverse.row(-d);
    pass.other = nullptr;
    pass.checkFirst = std::max(-delta / 2, 0);
    pass.checkLast = std::min(d - delta / 2, d);
    if (!oddDelta && pass.checkFirst <= pass.checkLast) {
      pass.other = &forward.reach(2 * pass.checkFirst - d + delta);
    }
    meeting = ReversePass(pass, pass.other != nullptr);
    if (meeting.j >= 0) {
      int k = 2 * meeting.j - d + delta;
      int x = pass.out.planes[Reach][meeting.j];
      return MiddleSnake{2 * d, x, x - k, meeting.start, meeting.start - k};
    }
  }
  searchHooks.boundExceeded();
  std::abort();  // the hook ends the process
}

void SearchEdits(const LineClass* a, int n, const LineClass* b, int m) {
  if (n < 1 || m < 1) return;
  MiddleSnake snake = FindMiddleSnake(a, n, b, m);
  if (snake.d > 1) {
    SearchEdits(a, snake.x, b, snake.y);
    if (snake.u > snake.x) AppendCommonRun(a, b, snake.x, snake.y, snake.u, snake.v);
    SearchEdits(a + snake.u, n - snake.u, b + snake.v, m - snake.v);
  } else if (snake.d == 1) {
    // The one edit lies just before the snake, which starts at (p + 1, p)
    // after a deletion and at (p, p + 1) after an insertion, p being the
    // length of the common prefix.
    int prefix = n > m ? snake.y : snake.x;
    if (prefix > 0) AppendCommonRun(a, b, 0, 0, prefix, prefix);
    if (snake.u > snake.x) AppendCommonRun(a, b, snake.x, snake.y, snake.u, snake.v);
  } else if (n > 1) {
    // Equal stretches, met only at the top level: the identical marker
    // (1, 1, N1, N2) rather than a run.
    AppendCommonRun(a, b, 1, 1, n, m);
  }
}

void AppendCommonRun(const LineClass* a, const LineClass* b, int x, int y, int u, int v) {
  int baseOne = static_cast<int>(a - lineClassOne);
  int baseTwo = static_cast<int>(b - lineClassTwo);
  editTail->startOne = static_cast<int16_t>(baseOne + x);
  editTail->startTwo = static_cast<int16_t>(baseTwo + y);
  editTail->endOne = static_cast<int16_t>(baseOne + u);
  editTail->endTwo = static_cast<int16_t>(baseTwo + v);
  EditNode* node = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  if (node == nullptr) {
    searchHooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  *node = EditNode{nullptr, 0, 0, 0, 0};
  editTail->next = node;
  editTail = node;
}
