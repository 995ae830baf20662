// The search of files too large for 16-bit classes and diagonals: the same
// linear-space middle-snake search as edit_search.cpp, on 32-bit classes and
// 32-bit rows, one diagonal at a time. It visits the diagonals, breaks the
// ties and splits the stretches exactly as the 16-bit search does without
// its shortcuts (which change none of those), so on any pair both give the
// same list and ask for the same dots.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

struct WideSearch {
  const WideLineClass* classOne;
  const WideLineClass* classTwo;
  // Per direction, the furthest x reached on each diagonal k, at entry
  // k + middle; every call uses the entries it wrote.
  int32_t* forward;
  int32_t* reverse;
  int64_t middle;
  SearchHooks hooks;
  int64_t editLimit;  // as EditSearch::editLimit
  EditNode* tail;
};

struct WideSnake {
  int64_t d;
  int x, y, u, v;
};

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

// One call: iteration d runs the forward pass over k = -d, -d + 2, .., d,
// testing for a meeting with the reverse row of d - 1 (odd delta), then the
// reverse pass over c = -d .. d (k = c + delta), testing against the forward
// row of d (even delta). The first meeting decides.
WideSnake FindWideMiddleSnake(WideSearch& search, const WideLineClass* a, int n,
                              const WideLineClass* b, int m) {
  const int64_t limit = WideIterationBound(search, n, m) / 2;
  const int delta = n - m;
  const bool odd = delta % 2 != 0;
  int32_t* forward = search.forward + search.middle;
  int32_t* reverse = search.reverse + search.middle;
  forward[-1] = kWideBelowAll;
  forward[1] = 0;
  reverse[-1] = kWideAboveAll;
  reverse[1] = n + 1;
  uint8_t progressCounter = 0;
  for (int64_t d = 0; d <= limit; ++d) {
    CountProgress(search.hooks, progressCounter);
    if (d > 0) {
      forward[-d - 1] = kWideBelowAll;
      forward[d + 1] = kWideBelowAll;
    }
    for (int64_t k = -d; k <= d; k += 2) {
      const int start = std::max(forward[k - 1] + 1, forward[k + 1]);
      const int x = SlideForward(a, n, b, m, start, static_cast<int>(start - k));
      forward[k] = x;
      const int64_t c = k - delta;
      if (odd && c >= -(d - 1) && c <= d - 1 && reverse[c] <= x) {
        return WideSnake{2 * d - 1, start, static_cast<int>(start - k), x, static_cast<int>(x - k)};
      }
    }
    if (d > 0) {
      reverse[-d - 1] = kWideAboveAll;
      reverse[d + 1] = kWideAboveAll;
    }
    for (int64_t c = -d; c <= d; c += 2) {
      const int64_t k = c + delta;
      const int start = std::min(reverse[c + 1] - 1, reverse[c - 1]);
      const int x = SlideBack(a, b, start, static_cast<int>(start - k));
      reverse[c] = x;
      if (!odd && k >= -d && k <= d && forward[k] >= x) {
        return WideSnake{2 * d, x, static_cast<int>(x - k), start, static_cast<int>(start - k)};
      }
    }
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
  search.tail = node;
}

// As SearchEdits (edit_search.cpp).
void SearchWideEdits(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                     int m) {
  if (n < 1 || m < 1) return;
  const WideSnake snake = FindWideMiddleSnake(search, a, n, b, m);
  if (snake.d > 1) {
    SearchWideEdits(search, a, snake.x, b, snake.y);
    if (snake.u > snake.x) AppendWideRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    SearchWideEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v);
  } else if (snake.d == 1) {
    const int prefix = n > m ? snake.y : snake.x;
    if (prefix > 0) AppendWideRun(search, a, b, 0, 0, prefix, prefix);
    if (snake.u > snake.x) AppendWideRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
  } else if (n > 1) {
    AppendWideRun(search, a, b, 1, 1, n, m);
  }
}

int32_t* NewWideVector(size_t entries) {
  return static_cast<int32_t*>(CheckedMalloc(sizeof(int32_t) * entries));
}

}  // namespace

EditNode* SearchWideEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                             int32_t maxEditDistance, const SearchHooks& hooks) {
  SelectCompareText();
  const WideLineClasses classes = BuildWideSearchClasses(one, n1, two, n2);
  // A call's rows reach the diagonals -(L + 1) .. L + 1 of its bound L, at
  // most (N1 + N2 + 1) / 2 + 1.
  const int64_t middle = (int64_t{n1} + n2 + 1) / 2 + 2;
  const size_t entries = static_cast<size_t>(2 * middle + 1);
  WideSearch search{.classOne = classes.one,
                    .classTwo = classes.two,
                    .forward = NewWideVector(entries),
                    .reverse = NewWideVector(entries),
                    .middle = middle,
                    .hooks = hooks,
                    .editLimit = maxEditDistance,
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode)))};
  EditNode* head = search.tail;
  hooks.searchBegins();
  ExceedsOnAnEmptySide(n1, n2, maxEditDistance, hooks);
  SearchWideEdits(search, classes.one, n1, classes.two, n2);
  *search.tail = EditNode{nullptr, n1, n2, n1, n2};
  std::free(search.forward);
  std::free(search.reverse);
  FreeLineClasses(classes);
  return head;
}
