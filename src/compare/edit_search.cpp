// Linear-space variant of Myers' O(ND) search with the middle snake: each
// subproblem is searched from both corners at once until the two furthest-
// reaching paths meet; the snake where they meet is kept and the parts before
// and after it are solved the same way.
//
// The search, from the top:
//   SearchEditList       the classes, the vectors, then SearchEdits on the
//                        whole files
//   SearchEdits          one stretch: solved in closed form when it has no
//                        line in common (match_free.cpp), else split at its
//                        middle snake and both sides searched
//   FindMiddleSnake      one call: iterations of a forward and a reverse
//                        pass (search_call.h) until the paths meet; bounded
//                        from some iteration on (cost_bounds.cpp), and a
//                        long call that stays wide shared with a second
//                        thread (shared_search.cpp)
#include "compare/edit_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/assert.h"
#include "base/memory.h"
#include "base/settings.h"
#include "compare/cost_bounds.h"
#include "compare/edit_search_internal.h"
#include "compare/match_free.h"
#include "compare/search_call.h"
#include "compare/search_pass.h"
#include "compare/shared_search.h"

namespace {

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

// Records the snake (x, y) -> (u, v) of the stretches a and b, in whole-file
// positions, in the open last node, and opens a new one behind it.
void AppendCommonRun(EditSearch& search, const LineClass* a, const LineClass* b, int x, int y,
                     int u, int v) {
  int baseOne = static_cast<int>(a - search.classOne);
  int baseTwo = static_cast<int>(b - search.classTwo);
  // Runs arrive in file order, each of at least one line, none past the
  // files' ends.
  OSPREL_ASSERT(u > x && u - x == v - y);
  OSPREL_ASSERT(baseOne + x >= search.runEndOne && baseTwo + y >= search.runEndTwo);
  OSPREL_ASSERT(baseOne + u <= search.lineCountOne && baseTwo + v <= search.lineCountTwo);
  search.runEndOne = baseOne + u;
  search.runEndTwo = baseTwo + v;
  EditNode* tail = search.tail;
  tail->startOne = baseOne + x;
  tail->startTwo = baseTwo + y;
  tail->endOne = baseOne + u;
  tail->endTwo = baseTwo + v;
  EditNode* node = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  if (node == nullptr) {
    EndWorker(search);
    search.hooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  *node = EditNode{nullptr, 0, 0, 0, 0};
  tail->next = node;
  search.tail = node;
}

// Whether `snake` can be the middle snake of a call on a (n lines) and b
// (m lines) of `distance`: it lies inside both stretches, on one diagonal,
// over equal lines, and its script is as long as the distance when that is
// known.
[[maybe_unused]] bool SnakeHolds(const MiddleSnake& snake, const LineClass* a, int n,
                                 const LineClass* b, int m, int distance) {
  if (snake.x < 0 || snake.y < 0 || snake.u < snake.x || snake.v < snake.y || snake.u > n ||
      snake.v > m || snake.u - snake.x != snake.v - snake.y) {
    return false;
  }
  if (distance != kUnknownDistance && snake.d != distance) return false;
  return std::equal(a + snake.x, a + snake.u, b + snake.y);
}

// Appends the common runs of the stretches a (n lines) and b (m lines) to the
// list, in file order; `distance` is the length of their shortest script, or
// kUnknownDistance. A middle snake of a script of length d leaves a shortest
// script of ceil(d / 2) before it and floor(d / 2) after it (the forward and
// the reverse path that met there).
//
// The equal lines at the ends of a stretch are deliberately not trimmed
// before its search. A shortest script keeps as many of them either way, but
// which of several equal lines it keeps, and where the middle snake and with
// it every later split falls, follow from how the paths from the stretch's
// two corners meet: a trimmed search would give another shortest script of
// repeated lines, and other output.
void SearchEdits(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                 int distance, int before) {
  if (n < 1 || m < 1) return;
  if (n + m >= search.tuning.matchFreeMinimum && search.marks != nullptr &&
      NothingInCommon(search, a, n, b, m)) {
    SolveMatchFree(search, n, m);
    return;
  }
  MiddleSnake snake = FindMiddleSnake(search, a, n, b, m, distance, before);
  OSPREL_ASSERT(SnakeHolds(snake, a, n, b, m, distance));
  if (snake.d > 1) {
    SearchEdits(search, a, snake.x, b, snake.y, (snake.d + 1) / 2, before);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    SearchEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v, snake.d / 2,
                before + (snake.d + 1) / 2);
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

// The most lines (of both stretches together) that SmallMiddleSnake takes.
constexpr int kSmallCallLines = 64;

// FindMiddleSnake's iterations for a call on short stretches that no bound
// or second thread would reach: the scalar passes' steps over diagonals k
// of one array per direction, k + kSmallCallLines + 2 its entry, with the
// same sentinels and the same meeting tests in the same order.
MiddleSnake SmallMiddleSnake(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                             int m, int limit) {
  constexpr int kMiddle = kSmallCallLines + 2;
  int forward[2 * kMiddle + 1];
  int reverse[2 * kMiddle + 1];
  int* f = forward + kMiddle;
  int* r = reverse + kMiddle;
  const int delta = n - m;
  f[-1] = kBelowAll;
  f[1] = 0;
  r[-1] = kAboveAll;
  r[1] = n + 1;
  // Forward diagonal k meets reverse diagonal k - delta of the iteration
  // before when |k - delta| <= d - 1 (odd delta only); reverse diagonal c
  // meets forward diagonal c + delta of the same iteration when
  // |c + delta| <= d (even delta only).
  const bool forwardMeets = delta % 2 != 0;
  uint8_t progressCounter = 0;
  for (int d = 0; d <= limit; ++d) {
    CountProgress(search.hooks, progressCounter);
    for (int k = -d; k <= d; k += 2) {
      const int start = std::max(f[k - 1] + 1, f[k + 1]);
      const int x = SlideForward(a, n, b, m, start, start - k);
      f[k] = x;
      if (forwardMeets && std::abs(k - delta) <= d - 1 && r[k - delta] <= x) {
        return MiddleSnake{2 * d - 1, start, start - k, x, x - k};
      }
    }
    f[-d - 2] = kBelowAll;
    f[d + 2] = kBelowAll;
    for (int c = -d; c <= d; c += 2) {
      const int start = std::min(r[c + 1] - 1, r[c - 1]);
      const int k = c + delta;
      const int x = SlideBack(a, b, start, start - k);
      r[c] = x;
      if (!forwardMeets && std::abs(k) <= d && f[k] >= x) {
        return MiddleSnake{2 * d, x, x - k, start, start - k};
      }
    }
    r[-d - 2] = kAboveAll;
    r[d + 2] = kAboveAll;
  }
  EndWorker(search);
  search.hooks.boundExceeded();
  std::abort();  // the hook ends the process
}

}  // namespace

// The iteration bound of a call: the whole rectangle, or at the top level the
// limit, raised by one for an odd limit and an odd delta so that the last
// forward pass can reach a total equal to the limit.
int IterationBound(EditSearch& search, int n, int m) {
  int bound = n + m + 1;
  const int32_t limit = search.editLimit;
  if (limit != kNoEditLimit && bound > limit) {
    bound = limit;
    if (limit % 2 != 0 && (n - m) % 2 != 0) ++bound;
  }
  search.editLimit = kNoEditLimit;
  return bound;
}

// A file of no lines leaves nothing to search: the script deletes or
// inserts every line of the other, which the limit still bounds.
void ExceedsOnAnEmptySide(int n1, int n2, int32_t maxEditDistance, const SearchHooks& hooks) {
  if ((n1 == 0 || n2 == 0) && int64_t{n1} + n2 > maxEditDistance) {
    hooks.boundExceeded();
    std::abort();  // the hook ends the process
  }
}

bool ProcessorHasVectorPasses() {
  static const bool hasVectorPasses = ProcessorHasAvx2();
  return hasVectorPasses;
}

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
                            int m, int distance, int before) {
  const int limit = IterationBound(search, n, m) / 2;
  const SearchTuning& tuning = search.tuning;
  // A call that meets within its first boundStartIteration iterations
  // gains nothing from a bound; the first that does not sets the search's
  // counts up. Once they are, a call on the stretches beside a middle snake
  // with a longer script is bounded from its first iteration on: counting
  // its unmatched lines costs little beside its passes. With the grids a
  // call drops so many more diagonals that shorter ones gain from it too.
  const bool boundAtOnce =
      search.unmatchedOne != nullptr &&
      (distance >= kBoundedDistance || (search.grids && distance >= tuning.gridBoundedDistance));
  const int boundFrom = boundAtOnce ? 0 : tuning.boundStartIteration;
  const int sharedFrom = tuning.sharedIterationMinimum;
  const bool vector = tuning.vectorPasses && n + m >= tuning.vectorCallMinimum;
  if (!vector && n + m <= std::min(kSmallCallLines, tuning.smallCallMaximum) && boundFrom > limit &&
      sharedFrom > limit) {
    ++search.counts->smallCalls;
    return SmallMiddleSnake(search, a, n, b, m, limit);
  }
  const Call call{.vector = vector,
                  .classes = search.classes,
                  .noLineTwo = static_cast<int>(search.classTwo - 1 - search.classes),
                  .a = a,
                  .n = n,
                  .b = b,
                  .m = m,
                  .delta = n - m,
                  .limit = limit,
                  .forward = DiagonalsOf(search.forwardVector, search.vectorSize, limit),
                  .reverse = DiagonalsOf(search.reverseVector, search.vectorSize, limit)};
  StartDiagonals(call.forward, call.reverse, a, n, b, m);
  CostBound costBound{};
  const CostBound* bound = nullptr;
  Pass pass = PassOf(call);
  Band forwardBand = WholeRow(-1);
  Band reverseBand = forwardBand;
  uint8_t progressCounter = 0;
  MiddleSnake snake{};

  for (int d = 0; d <= limit; ++d) {
    // A long call whose bands have not narrowed yet shares its passes.
    if (d == sharedFrom && call.vector && forwardBand.lo == 1 - d && forwardBand.hi == d - 1 &&
        reverseBand.lo == 1 - d && reverseBand.hi == d - 1 &&
        FindSharedMiddleSnake(search, call, d, progressCounter, snake)) {
      return snake;
    }
    CountProgress(search.hooks, progressCounter);
    if (d == boundFrom && SetUpBound(search, a, n, b, m, distance, before, costBound)) {
      bound = &costBound;
    }
    if (RunIteration(call, d, pass, forwardBand, reverseBand, bound, snake) != kNoStep) {
      return snake;
    }
  }
  EndWorker(search);
  search.hooks.boundExceeded();
  std::abort();  // the hook ends the process
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         int32_t maxEditDistance, const SearchHooks& hooks) {
  return SearchEditList(one, n1, two, n2, maxEditDistance, hooks, SearchSetup{});
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         int32_t maxEditDistance, const SearchHooks& hooks,
                         const SearchSetup& setup) {
  if (n1 > setup.tuning.narrowLines || n2 > setup.tuning.narrowLines) {
    return SearchWideEditList(one, n1, two, n2, maxEditDistance, hooks, setup.tuning, setup.counts);
  }
  // The classes first: the memory their table leaves behind serves the
  // vectors and the head node, allocated in that order.
  SelectCompareText();
  const LineClasses classes = setup.buildClasses(one, n1, two, n2);
  bool ownVectors = setup.forwardVector == nullptr;
  SearchCounts uncounted{};
  EditSearch search{.classes = classes.block,
                    .classOne = classes.one,
                    .classTwo = classes.two,
                    .forwardVector = ownVectors ? NewSearchVector(n1, n2) : setup.forwardVector,
                    .reverseVector = ownVectors ? NewSearchVector(n1, n2) : setup.reverseVector,
                    .hooks = hooks,
                    .editLimit = maxEditDistance,
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode))),
                    .marks = nullptr,
                    .mark = 0,
                    .tuning = setup.tuning,
                    .counts = setup.counts != nullptr ? setup.counts : &uncounted,
                    .lineCountOne = n1,
                    .lineCountTwo = n2,
                    .vectorSize = SearchVectorSize(n1, n2)};
  EditNode* head = search.tail;
  // Every class is below n1 + n2.
  if (n1 + n2 >= search.tuning.matchFreeMinimum) {
    search.marks =
        static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * static_cast<size_t>(n1 + n2)));
    std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  }

  hooks.searchBegins();
  ExceedsOnAnEmptySide(n1, n2, maxEditDistance, hooks);
  SearchEdits(search, classes.one, n1, classes.two, n2, kUnknownDistance, 0);
  *search.tail = EditNode{nullptr, n1, n2, n1, n2};
  EndWorker(search);
  std::free(search.marks);
  std::free(search.unmatchedOne);  // the block of both counts
  if (search.grids) {
    FreeCommonLengthGrid(search.fromStart);
    FreeCommonLengthGrid(search.fromEnd);
  }
  if (ownVectors) {
    std::free(search.forwardVector);
    std::free(search.reverseVector);
  }
  FreeLineClasses(classes);
  return head;
}

void FreeEditList(EditNode* head) {
  while (head != nullptr) {
    EditNode* next = head->next;
    std::free(head);
    head = next;
  }
}
