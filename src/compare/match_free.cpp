#include "compare/match_free.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Marks `classMark` as seen in `side` (1: a, 2: b) during the stretch whose
// tag is `tag`; whether both stretches have now been seen to carry it.
inline bool SeenInBoth(uint32_t& classMark, uint32_t tag, uint32_t side) {
  if ((classMark & ~3u) != tag) classMark = tag;
  classMark |= side;
  return classMark == (tag | 3u);
}

}  // namespace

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
  ++search.counts->matchFreeStretches;
  while (n >= 1 && m >= 1) {
    ++search.counts->matchFreeCalls;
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
