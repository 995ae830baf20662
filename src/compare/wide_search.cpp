// The search of files too large for 16-bit classes and diagonals: the same
// linear-space middle-snake search as edit_search.cpp, on 32-bit classes and
// 32-bit rows, one diagonal at a time. It visits the diagonals, breaks the
// ties and splits the stretches exactly as the 16-bit search does without
// its shortcuts (which change none of those), so on any pair both give the
// same list and ask for the same dots. Its work is bounded by a budget of
// steps (SearchTuning::stepBudget); past it the files are cut at anchors and
// the stretches between them solved within what is left.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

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
  // Steps left of the budget: every diagonal a pass visits is one, and every
  // line its slide passes; below 0 the exact search gives up.
  int64_t stepsLeft;
};

// d is kBudgetSpent when the budget ran out before the paths met.
struct WideSnake {
  int64_t d;
  int x, y, u, v;
};
constexpr int64_t kBudgetSpent = -1;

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
      search.stepsLeft -= 1 + x - start;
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
      search.stepsLeft -= 1 + start - x;
      if (!odd && k >= -d && k <= d && forward[k] >= x) {
        return WideSnake{2 * d, x, static_cast<int>(x - k), start, static_cast<int>(start - k)};
      }
    }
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
  search.tail = node;
}

// As SearchEdits (edit_search.cpp); false when the budget ran out, the list
// then holding part of the runs.
bool SearchWideEdits(WideSearch& search, const WideLineClass* a, int n, const WideLineClass* b,
                     int m) {
  if (n < 1 || m < 1) return true;
  const WideSnake snake = FindWideMiddleSnake(search, a, n, b, m);
  if (snake.d == kBudgetSpent) return false;
  if (snake.d > 1) {
    if (!SearchWideEdits(search, a, snake.x, b, snake.y)) return false;
    if (snake.u > snake.x) AppendWideRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    return SearchWideEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v);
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
// is open again.
void DropRunsAfter(WideSearch& search, EditNode* mark) {
  FreeEditList(mark->next);
  *mark = EditNode{nullptr, 0, 0, 0, 0};
  search.tail = mark;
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
  if (front > 0) AppendWideRun(search, a, b, 0, 0, front, front);
  if (search.stepsLeft >= 0) {
    EditNode* mark = search.tail;
    search.editLimit = kNoEditLimit;
    if (!SearchWideEdits(search, a + front, n - front - back, b + front, m - front - back)) {
      DropRunsAfter(search, mark);
    }
  }
  if (back > 0) AppendWideRun(search, a, b, n - back, m - back, n, m);
}

// A longest chain of lines that each file holds once, in the same order in
// both: file one's places of its lines, in order. Each candidate extends
// the best chain whose last line lies before it in file two (the chains are
// kept by the smallest place of file two that ends one of each length).
std::vector<std::pair<int, int>> LongestHeldOnceChain(const WideLineClasses& classes, int n1,
                                                      int n2) {
  // Per class: how often each file holds it (two for more), and its place
  // in file two.
  std::vector<uint8_t> inOne(static_cast<size_t>(classes.count)),
      inTwo(static_cast<size_t>(classes.count));
  std::vector<int> placeTwo(static_cast<size_t>(classes.count));
  for (int i = 0; i < n1; ++i) {
    uint8_t& held = inOne[static_cast<size_t>(classes.one[i])];
    held = static_cast<uint8_t>(std::min(held + 1, 2));
  }
  for (int j = 0; j < n2; ++j) {
    const auto lineClass = static_cast<size_t>(classes.two[j]);
    inTwo[lineClass] = static_cast<uint8_t>(std::min(inTwo[lineClass] + 1, 2));
    placeTwo[lineClass] = j;
  }
  std::vector<std::pair<int, int>> candidates;
  for (int i = 0; i < n1; ++i) {
    const auto lineClass = static_cast<size_t>(classes.one[i]);
    if (inOne[lineClass] == 1 && inTwo[lineClass] == 1)
      candidates.emplace_back(i, placeTwo[lineClass]);
  }
  std::vector<int> ends;  // ends[l]: the candidate that ends the best chain of l + 1
  std::vector<int> previous(candidates.size(), -1);
  for (size_t c = 0; c < candidates.size(); ++c) {
    const int place = candidates[c].second;
    const auto at = std::lower_bound(ends.begin(), ends.end(), place, [&](int end, int value) {
      return candidates[static_cast<size_t>(end)].second < value;
    });
    if (at != ends.begin()) previous[c] = *(at - 1);
    if (at == ends.end()) {
      ends.push_back(static_cast<int>(c));
    } else {
      *at = static_cast<int>(c);
    }
  }
  std::vector<std::pair<int, int>> chain(ends.size());
  for (int c = ends.empty() ? -1 : ends.back(), l = static_cast<int>(ends.size()) - 1; c >= 0;
       c = previous[static_cast<size_t>(c)], --l) {
    chain[static_cast<size_t>(l)] = candidates[static_cast<size_t>(c)];
  }
  return chain;
}

// The bounded solution once the budget ran out: the anchors kept, each
// stretch between them solved by SolveStretch.
void SolveByAnchors(WideSearch& search, const WideLineClasses& classes, int n1, int n2) {
  int x = 0;
  int y = 0;
  for (const auto& [one, two] : LongestHeldOnceChain(classes, n1, n2)) {
    SolveStretch(search, classes.one + x, one - x, classes.two + y, two - y);
    AppendWideRun(search, classes.one, classes.two, one, two, one + 1, two + 1);
    x = one + 1;
    y = two + 1;
  }
  SolveStretch(search, classes.one + x, n1 - x, classes.two + y, n2 - y);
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
                             int64_t stepBudget) {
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
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode))),
                    .stepsLeft = stepBudget / 2};
  EditNode* head = search.tail;
  *head = EditNode{nullptr, 0, 0, 0, 0};
  hooks.searchBegins();
  ExceedsOnAnEmptySide(n1, n2, maxEditDistance, hooks);
  // Half of the budget for the whole files, the other half, should that
  // not do, for the stretches between the anchors.
  if (!SearchWideEdits(search, classes.one, n1, classes.two, n2)) {
    hooks.budgetSpent();
    DropRunsAfter(search, head);
    search.stepsLeft = stepBudget - stepBudget / 2;
    SolveByAnchors(search, classes, n1, n2);
    // The limit holds for the whole script, however it was found.
    if (maxEditDistance != kNoEditLimit && EditsOf(head, n1, n2) > maxEditDistance) {
      hooks.boundExceeded();
      std::abort();  // the hook ends the process
    }
  }
  *search.tail = EditNode{nullptr, n1, n2, n1, n2};
  std::free(search.forward);
  std::free(search.reverse);
  FreeLineClasses(classes);
  return head;
}
