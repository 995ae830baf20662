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
  for (int j = 0; j <= pass.d; ++j) {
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

template <Direction kDirection>
Meeting RunPass(const Pass& pass, bool check) {
  if (vectorPasses) return VectorPass<kDirection>(pass, check);
  return check ? ScalarPass<kDirection, true>(pass) : ScalarPass<kDirection, false>(pass);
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
// list, in file order.
void SearchEdits(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m) {
  if (n < 1 || m < 1) return;
  if (n + m >= matchFreeMinimum && search.marks != nullptr && NothingInCommon(search, a, n, b, m)) {
    SolveMatchFree(search, n, m);
    return;
  }
  MiddleSnake snake = FindMiddleSnake(search, a, n, b, m);
  if (snake.d > 1) {
    SearchEdits(search, a, snake.x, b, snake.y);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    SearchEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v);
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

int16_t* NewSearchVector(int n1, int n2) {
  return static_cast<int16_t*>(
      CheckedMalloc(sizeof(int16_t) * static_cast<size_t>(SearchVectorSize(n1, n2))));
}

}  // namespace

bool vectorPasses = ProcessorHasAvx2();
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
                            int m) {
  int delta = n - m;
  bool oddDelta = delta % 2 != 0;
  int limit = IterationBound(search, n, m) / 2;
  Diagonals forward = DiagonalsOf(search.forwardVector, limit);
  Diagonals reverse = DiagonalsOf(search.reverseVector, limit);
  StartDiagonals(forward, reverse, a, n, b, m);
  uint8_t progressCounter = 0;

  for (int d = 0; d <= limit; ++d) {
    CountProgress(search.hooks, progressCounter);
    if (d > 0) {
      forward.reach(d + 1) = kBelowAll;
      reverse.reach(d + 1) = kAboveAll;
    }
    forward.reach(-d - 1) = kBelowAll;
    reverse.reach(-d - 1) = kAboveAll;

    // Forward diagonal k = 2j - d meets reverse diagonal k - delta, written
    // in the iteration before, when |k - delta| <= d - 1.
    Pass pass{.classes = search.classes,
              .noLineTwo = static_cast<int>(search.classTwo - 1 - search.classes),
              .a = a,
              .n = n,
              .b = b,
              .m = m,
              .d = d,
              .delta = delta,
              .in = forward.row(-d - 1),
              .out = forward.row(-d),
              .other = nullptr,
              .checkFirst = std::max((delta + 1) / 2, 0),
              .checkLast = std::min(d + (delta - 1) / 2, d)};
    if (oddDelta && pass.checkFirst <= pass.checkLast) {
      pass.other = &reverse.reach(2 * pass.checkFirst - d - delta);
    }
    Meeting meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr);
    if (meeting.j >= 0) {
      int k = DiagonalOf<Direction::Forward>(pass, meeting.j);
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
    meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr);
    if (meeting.j >= 0) {
      int k = DiagonalOf<Direction::Reverse>(pass, meeting.j);
      int x = pass.out.planes[Reach][meeting.j];
      return MiddleSnake{2 * d, x, x - k, meeting.start, meeting.start - k};
    }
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
                    .mark = 0};
  EditNode* head = search.tail;
  // Every class is below n1 + n2.
  if (n1 + n2 >= matchFreeMinimum) {
    search.marks =
        static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * static_cast<size_t>(n1 + n2)));
    std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  }

  hooks.searchBegins();
  SearchEdits(search, lineClassOne, n1, lineClassTwo, n2);
  *search.tail = EditNode{nullptr, static_cast<int16_t>(n1), static_cast<int16_t>(n2),
                          static_cast<int16_t>(n1), static_cast<int16_t>(n2)};
  std::free(search.marks);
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
