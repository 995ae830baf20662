// The length of a longest common subsequence of two stretches of line
// classes, 64 cells of its table in one word step: what a search call can
// know of its shortest script before its first pass (a script of stretches
// of n and m lines whose longest common subsequence has L lines deletes and
// inserts n + m - 2L of them), and, per line, how many lines the rest of a
// path can still keep.
#pragma once

#include <cstdint>

#include "compare/line_equality.h"

inline constexpr int kNoCommonLength = -1;

// The length of a longest common subsequence of a (n lines) and b (m lines),
// every class of which lies in 0..classCount - 1; kNoCommonLength when the
// scratch memory (a word per class and a byte per line of a) is not to be had.
// About n * ceil(m / 64) word steps.
template <typename Class>
int CommonLength(const Class* a, int n, const Class* b, int m, int classCount);

// Which end of the stretches CountCommonLengths counts from.
enum class CountFrom : uint8_t { Start, End };

// Per line of each stretch, the length of a longest common subsequence of
// one part of it with the whole other stretch. From the start:
// byLineOne[x] = L(a[0..x), b) and byLineTwo[y] = L(a, b[0..y)); from the
// end: byLineOne[x] = L(a[x..n), b) and byLineTwo[y] = L(a, b[y..m)).
// A path through (x, y) keeps at most min(byLineOne[x], byLineTwo[y]) lines
// on the side that was counted.
struct CommonLengths {
  int32_t* byLineOne;  // n + 1 entries
  int32_t* byLineTwo;  // m + 1 entries
};

// Fills `lengths` as above in the same word steps as CommonLength; false,
// having filled nothing, when the scratch memory is not to be had.
template <typename Class>
bool CountCommonLengths(const Class* a, int n, const Class* b, int m, int classCount,
                        CountFrom from, const CommonLengths& lengths);
