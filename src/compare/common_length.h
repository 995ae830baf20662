// The length of a longest common subsequence of two stretches of line
// classes, 64 cells of its table in one word step: what a search call can
// know of its shortest script before its first pass (a script of stretches
// of n and m lines whose longest common subsequence has L lines deletes and
// inserts n + m - 2L of them), and, from any point, how many lines the rest
// of a path can still keep.
#pragma once

#include <cstdint>

#include "compare/line_equality.h"

inline constexpr int kNoCommonLength = -1;

// The length of a longest common subsequence of a (n lines) and b (m lines),
// every class of which lies in 0..classCount - 1; kNoCommonLength when the
// scratch memory (four words per class and a byte per line of a) is not to
// be had.
// About n * ceil(m / 64) word steps.
template <typename Class>
int CommonLength(const Class* a, int n, const Class* b, int m, int classCount);

// Which end of the stretches a grid counts from.
enum class CountFrom : uint8_t { Start, End };

// The table of L counted from one end of the stretches, kept on its grid
// lines: every 64th line of either stretch counted from that end, and the
// far ends. From the start the table is L(a[0..x), b[0..y)), the most lines
// a path from (0, 0) to (x, y) keeps; from the end L(a[x..n), b[y..m)), the
// most a path from (x, y) to (n, m) keeps. A bit per line and grid line:
// n * m / 32 bits in all.
struct CommonLengthGrid {
  CountFrom from;
  int n;
  int m;
  int length;             // L(a, b)
  int rowBlocks;          // ceil(n / 64)
  int columnWords;        // ceil(m / 64)
  uint64_t* columnRises;  // per grid column after the first, a bit per row: where L rises
  int32_t* columnCounts;  // per grid column after the first, L at every 64th row
  uint64_t* rowWords;     // per grid row after the first, a word per 64 columns: zero where L rises
};

// How a grid's word steps are taken: in strips of four words, row after
// row (the plain build), or on AVX2 in a wavefront over strips of sixteen,
// only where the processor has it (ProcessorHasVectorPasses). Both fill the
// same grid to the bit.
enum class GridBuild : uint8_t { Plain, Vector };

// Fills `grid` in the same word steps as CommonLength; false, having
// allocated nothing, when its memory is not to be had. FreeCommonLengthGrid
// releases it.
template <typename Class>
bool BuildCommonLengthGrid(const Class* a, int n, const Class* b, int m, int classCount,
                           CountFrom from, CommonLengthGrid& grid,
                           GridBuild build = GridBuild::Plain);
void FreeCommonLengthGrid(const CommonLengthGrid& grid);

// Both grids of a and b, from the start and from the end, as
// BuildCommonLengthGrid fills them, one after the other on the calling
// thread (a second thread would cost more to start and to share the
// memory's pages with than it saves), the second in the scratch the first
// released; false, having kept nothing, when the memory of either is not to
// be had.
template <typename Class>
bool BuildCommonLengthGrids(const Class* a, int n, const Class* b, int m, int classCount,
                            GridBuild build, CommonLengthGrid& fromStart,
                            CommonLengthGrid& fromEnd);

// At least the table's value at (x, y) (0 <= x <= n, 0 <= y <= m), and
// exactly it where x or y lies on a grid line; elsewhere the least value the
// grid lines around the point allow, as the table rises by at most one a line.
int MostKept(const CommonLengthGrid& grid, int x, int y);

// Whether MostKept(grid, x, y) >= least: it takes the grid's bounds one at a
// time and stops at the first that falls short, as a point far from every
// shortest script does. KeepsAtLeastCounting is the same on the processor's
// instruction that counts the set bits of a word (every processor with AVX2
// has it).
bool KeepsAtLeast(const CommonLengthGrid& grid, int x, int y, int least);
__attribute__((target("popcnt"))) bool KeepsAtLeastCounting(const CommonLengthGrid& grid, int x,
                                                            int y, int least);

// The fewest lines the table holds at (x, y): its exact value on the grid
// column or the grid row nearest before the point in the grid's order,
// whichever is more (the table only grows along a row and a column). Exact
// on a grid line and at the far lines.
int LeastKept(const CommonLengthGrid& grid, int x, int y);
