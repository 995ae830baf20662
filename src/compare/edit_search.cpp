// Linear-space variant of Myers' O(ND) search with the middle snake: each
// subproblem is searched from both corners at once until the two furthest-
// reaching paths meet; the snake where they meet is kept and the parts before
// and after it are solved the same way.
#include "compare/edit_search.h"

#include <cstdlib>

#include "compare/line_equality.h"
#include "driver/settings.h"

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

// Follows the diagonal from (x, y) while the next lines of both stretches are
// equal; x and y need not lie inside the rectangle.
int SlideForward(const LineRef* a, int n, const LineRef* b, int m, int x, int y) {
  while (x < n && y < m && LinesEqual(a[x], b[y])) {
    ++x;
    ++y;
  }
  return x;
}

int SlideBack(const LineRef* a, const LineRef* b, int x, int y) {
  while (x > 0 && y > 0 && LinesEqual(a[x - 1], b[y - 1])) {
    --x;
    --y;
  }
  return x;
}

}  // namespace

SearchHooks searchHooks = {NoProgressDot, AbortSearch, OutOfMemory};
EditNode* editTail = nullptr;
uint8_t boundPending = 1;
int16_t* forwardVector = nullptr;
int16_t* reverseVector = nullptr;

// A call of bound L writes diagonals up to L at index 2L, and 2L can be the
// whole bound N1 + N2 + 1; one entry more than that keeps every index inside
// the vector without depending on the search ending before it gets there.
int SearchVectorSize(int n1, int n2) { return n1 + n2 + 2; }

// Iteration D extends the furthest-reaching D-paths on diagonals k = x - y
// from (0, 0) and on reverse diagonals c (k = c + delta) from (n, m). A
// forward D-path meeting a reverse (D-1)-path gives 2D - 1 edits (odd delta);
// a reverse D-path meeting a forward D-path gives 2D (even delta). The first
// meeting in the order below decides the snake, and with it every common run
// the search keeps: ties take the deletion, diagonals are visited from -D up.
// Indices are diagonal + L with |diagonal| <= L, so they run from 0 to 2L,
// and 2L <= bound <= N1 + N2 + 1 < SearchVectorSize.
MiddleSnake FindMiddleSnake(const LineRef* a, int n, const LineRef* b, int m) {
  int delta = n - m;
  bool oddDelta = delta % 2 != 0;
  int limit = IterationBound(n, m) / 2;
  int16_t* forward = forwardVector + limit;
  int16_t* reverse = reverseVector + limit;
  forward[1] = 0;
  reverse[1] = static_cast<int16_t>(n + 1);
  uint8_t progressCounter = 0;

  for (int d = 0; d <= limit; ++d) {
    CountProgress(progressCounter);
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && forward[k - 1] < forward[k + 1])) ? forward[k + 1]
                                                                       : forward[k - 1] + 1;
      int xStart = x;
      int yStart = x - k;
      x = SlideForward(a, n, b, m, x, yStart);
      forward[k] = static_cast<int16_t>(x);
      int c = k - delta;
      if (oddDelta && -(d - 1) <= c && c <= d - 1 && reverse[c] <= x) {
        return MiddleSnake{2 * d - 1, xStart, yStart, x, x - k};
      }
    }
    for (int c = -d; c <= d; c += 2) {
      int x = (c == -d || (c != d && reverse[c + 1] <= reverse[c - 1])) ? reverse[c + 1] - 1
                                                                        : reverse[c - 1];
      int xEnd = x;
      int yEnd = x - c - delta;
      x = SlideBack(a, b, x, yEnd);
      reverse[c] = static_cast<int16_t>(x);
      int k = c + delta;
      if (!oddDelta && -d <= k && k <= d && forward[k] >= x) {
        return MiddleSnake{2 * d, x, x - k, xEnd, yEnd};
      }
    }
  }
  searchHooks.boundExceeded();
  std::abort();  // the hook ends the process
}

void SearchEdits(const LineRef* a, int n, const LineRef* b, int m) {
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

void AppendCommonRun(const LineRef* a, const LineRef* b, int x, int y, int u, int v) {
  int baseOne = static_cast<int>(a - lineTableOne);
  int baseTwo = static_cast<int>(b - lineTableTwo);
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
