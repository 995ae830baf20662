// Bit-parallel count of a longest common subsequence. Row i of the table
// L(a[0..i), b[0..j)) rises by 0 or 1 from column j to j + 1; a word holds
// 64 of those rises of one row as zero bits (a zero: the row rises there).
// With M the columns whose line equals a[i], the next row is
//
//   V' = (V + (V & M)) | (V & ~M)
//
// (each run of ones ended by a match moves its lowest zero to the first match
// in it, and a match in no such run sets nothing), so a row costs one word
// step per 64 columns, the carry of the sum running from each word into the
// next one of the same row.
//
// The columns are taken in strips of a few words, each strip over every
// row, with the carry of each row kept from one strip to the next: the table
// of match words then holds a strip's words per class, for the strip's
// columns only, instead of a row of words per class of b.
#include "compare/common_length.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kWordBits = 64;
// The words of one strip: a row's step loads its match words from one place
// and keeps its carry in a register across them.
constexpr int kStripWords = 4;
constexpr int kStripColumns = kStripWords * kWordBits;

// The scratch of the strips: per class its match words in the current strip
// (zero outside it), per row of a its carry into the strip.
struct Strips {
  uint64_t* matches;  // kStripWords per class
  uint8_t* carries;
};

bool NewStrips(int classCount, int n, Strips& strips) {
  strips.matches = static_cast<uint64_t*>(
      std::calloc((static_cast<size_t>(classCount) + 1) * kStripWords, sizeof(uint64_t)));
  strips.carries = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n) + 1, 1));
  if (strips.matches != nullptr && strips.carries != nullptr) return true;
  std::free(strips.matches);
  std::free(strips.carries);
  return false;
}

void FreeStrips(const Strips& strips) {
  std::free(strips.matches);
  std::free(strips.carries);
}

// Where a strip pass keeps the grid (null fields: nothing kept). In the
// order the pass takes rows and columns, after `steps` rows the table's
// value at column 64 c rises by the carry into word c; after every 64th row
// and the last, the row is a grid row.
struct GridTarget {
  uint64_t* columnRises;  // (c - 1) * rowBlocks + steps / 64: the carries into word c
  uint64_t* rowWords;     // (grid row - 1) * columnWords + word
  int rowBlocks;
  int columnWords;
};

// One strip over every row, its first word the row's word `firstWord`:
// leaves the strip's last row in `row` (its zero bits are where L(a, b)
// rises) and each row's carry out of the strip in strips.carries. The bits
// past b's last column match nothing and so stay set (row - matched keeps
// them), and a carry into them runs through and out: the carry out of word
// c - 1 is the rise of the table at column min(64 c, m). Counting from the
// end takes the rows and the columns in reverse, which counts the reversed
// stretches from their start: L(a[x..n), b[y..m)) of the reversed ones.
template <CountFrom kFrom, bool kGrid, typename Class>
void RunStrip(const Class* a, int n, const Strips& strips, uint64_t* row, const GridTarget& grid,
              int firstWord) {
  uint64_t rises[kStripWords] = {};
  // The strip's words inside the row (the last strip may run past its end).
  const int words = kGrid ? std::min(kStripWords, grid.columnWords - firstWord) : 0;
  for (int w = 0; w < kStripWords; ++w) row[w] = ~uint64_t{0};
  for (int step = 0; step < n; ++step) {
    const int i = kFrom == CountFrom::Start ? step : n - 1 - step;
    const uint64_t* match = strips.matches + static_cast<size_t>(a[i]) * kStripWords;
    uint64_t carry = strips.carries[i];
    for (int w = 0; w < kStripWords; ++w) {
      const uint64_t matched = row[w] & match[w];
      const uint64_t sum = row[w] + matched;
      const uint64_t total = sum + carry;
      carry = static_cast<uint64_t>((sum < row[w]) | (total < sum));
      row[w] = total | (row[w] - matched);
      if constexpr (kGrid) rises[w] |= carry << (step % kWordBits);
    }
    strips.carries[i] = static_cast<uint8_t>(carry);
    if constexpr (kGrid) {
      if (step % kWordBits == kWordBits - 1 || step == n - 1) {
        const int block = step / kWordBits;
        for (int w = 0; w < words; ++w) {
          grid.columnRises[static_cast<size_t>(firstWord + w) * grid.rowBlocks + block] = rises[w];
          rises[w] = 0;
          grid.rowWords[static_cast<size_t>(block) * grid.columnWords + firstWord + w] = row[w];
        }
      }
    }
  }
}

// Every strip of b's m columns, in the order kFrom takes them: the length
// L(a, b), and the grid where kGrid.
template <CountFrom kFrom, bool kGrid, typename Class>
int RunStrips(const Class* a, int n, const Class* b, int m, const Strips& strips,
              const GridTarget& grid) {
  int total = 0;
  for (int first = 0; first < m; first += kStripColumns) {
    const int width = std::min(kStripColumns, m - first);
    // Column `first + t` of the strip is b's line `first + t`, or counted
    // from the end b's line m - 1 - first - t.
    auto matchOf = [&](int t) -> uint64_t& {
      const int line = kFrom == CountFrom::Start ? first + t : m - 1 - first - t;
      return strips.matches[static_cast<size_t>(b[line]) * kStripWords + t / kWordBits];
    };
    for (int t = 0; t < width; ++t) matchOf(t) |= uint64_t{1} << (t % kWordBits);
    uint64_t last[kStripWords];
    RunStrip<kFrom, kGrid>(a, n, strips, last, grid, first / kWordBits);
    for (int t = 0; t < width; ++t) matchOf(t) = 0;
    for (int w = 0; w < kStripWords; ++w) total += std::popcount(~last[w]);
  }
  return total;
}

// The set bits of `word`: inlined into MostKept's two kinds, it becomes the
// processor's instruction in the one built for it.
[[gnu::always_inline]] inline int SetBits(uint64_t word) { return __builtin_popcountll(word); }

// The set bits among the low `bits` of `word`.
[[gnu::always_inline]] inline int CountLow(uint64_t word, int bits) {
  return bits == 0 ? 0 : SetBits(word & (~uint64_t{0} >> (kWordBits - bits)));
}

// The table at grid column c (column min(64 c, m) in the grid's order) after
// `steps` rows.
[[gnu::always_inline]] inline int ColumnValue(const CommonLengthGrid& grid, int c, int steps) {
  if (c == 0) return 0;
  const size_t column = static_cast<size_t>(c - 1);
  const int block = steps / kWordBits;
  int value = grid.columnCounts[column * (grid.rowBlocks + 1) + block];
  if (steps % kWordBits != 0)
    value += CountLow(grid.columnRises[column * grid.rowBlocks + block], steps % kWordBits);
  return value;
}

// The table at grid row r (after min(64 r, n) rows) and column `taken`.
[[gnu::always_inline]] inline int RowValue(const CommonLengthGrid& grid, int r, int taken) {
  if (r == 0) return 0;
  const int word = taken / kWordBits;
  int value = ColumnValue(grid, word, std::min(r * kWordBits, grid.n));
  if (taken % kWordBits != 0) {
    const uint64_t row = grid.rowWords[static_cast<size_t>(r - 1) * grid.columnWords + word];
    value += CountLow(~row, taken % kWordBits);
  }
  return value;
}

// In the grid's order the point is (s, t) of its table T, which rises by at
// most one from a line to the next: between the grid rows s0 <= s < s1 and
// columns t0 <= t < t1, T(s, t) is at most T(s, t1), T(s1, t), T(s, t0) + t - t0
// and T(s0, t) + s - s0, the last two exact on a grid line. The far lines
// have no grid line past them.
[[gnu::always_inline]] inline int MostKeptOf(const CommonLengthGrid& grid, int x, int y) {
  const bool start = grid.from == CountFrom::Start;
  const int steps = start ? x : grid.n - x;
  const int taken = start ? y : grid.m - y;
  const int column = taken / kWordBits;
  const int row = steps / kWordBits;
  if (taken == grid.m) return ColumnValue(grid, grid.columnWords, steps);
  if (steps == grid.n) return RowValue(grid, grid.rowBlocks, taken);
  return std::min({ColumnValue(grid, column + 1, steps), RowValue(grid, row + 1, taken),
                   ColumnValue(grid, column, steps) + taken - column * kWordBits,
                   RowValue(grid, row, taken) + steps - row * kWordBits});
}

// MostKeptOf(grid, x, y) >= least, its four bounds between the grid lines
// in the order they cost: a grid column's value first.
[[gnu::always_inline]] inline bool KeepsAtLeastOf(const CommonLengthGrid& grid, int x, int y,
                                                  int least) {
  const bool start = grid.from == CountFrom::Start;
  const int steps = start ? x : grid.n - x;
  const int taken = start ? y : grid.m - y;
  const int column = taken / kWordBits;
  const int row = steps / kWordBits;
  if (taken == grid.m) return ColumnValue(grid, grid.columnWords, steps) >= least;
  if (steps == grid.n) return RowValue(grid, grid.rowBlocks, taken) >= least;
  return ColumnValue(grid, column, steps) + taken - column * kWordBits >= least &&
         ColumnValue(grid, column + 1, steps) >= least &&
         RowValue(grid, row, taken) + steps - row * kWordBits >= least &&
         RowValue(grid, row + 1, taken) >= least;
}

}  // namespace

template <typename Class>
int CommonLength(const Class* a, int n, const Class* b, int m, int classCount) {
  Strips strips{};
  if (!NewStrips(classCount, n, strips)) return kNoCommonLength;
  const int length = RunStrips<CountFrom::Start, false>(a, n, b, m, strips, GridTarget{});
  FreeStrips(strips);
  return length;
}

template <typename Class>
bool BuildCommonLengthGrid(const Class* a, int n, const Class* b, int m, int classCount,
                           CountFrom from, CommonLengthGrid& grid) {
  const int rowBlocks = (n + kWordBits - 1) / kWordBits;
  const int columnWords = (m + kWordBits - 1) / kWordBits;
  const size_t cells = static_cast<size_t>(rowBlocks) * columnWords;
  // The column rises, then the row words.
  auto* words = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * (2 * cells + 1)));
  auto* counts = static_cast<int32_t*>(
      std::malloc(sizeof(int32_t) * (static_cast<size_t>(rowBlocks + 1) * columnWords + 1)));
  Strips strips{};
  if (words == nullptr || counts == nullptr || !NewStrips(classCount, n, strips)) {
    std::free(words);
    std::free(counts);
    return false;
  }
  const GridTarget target{words, words + cells, rowBlocks, columnWords};
  const int length = from == CountFrom::Start
                         ? RunStrips<CountFrom::Start, true>(a, n, b, m, strips, target)
                         : RunStrips<CountFrom::End, true>(a, n, b, m, strips, target);
  FreeStrips(strips);
  // Per grid column, the table at every 64th row: the rises before it.
  for (int c = 0; c < columnWords; ++c) {
    int32_t* column = counts + static_cast<size_t>(c) * (rowBlocks + 1);
    const uint64_t* rises = words + static_cast<size_t>(c) * rowBlocks;
    column[0] = 0;
    for (int k = 0; k < rowBlocks; ++k) column[k + 1] = column[k] + std::popcount(rises[k]);
  }
  grid = CommonLengthGrid{.from = from,
                          .n = n,
                          .m = m,
                          .length = length,
                          .rowBlocks = rowBlocks,
                          .columnWords = columnWords,
                          .columnRises = words,
                          .columnCounts = counts,
                          .rowWords = words + cells};
  return true;
}

void FreeCommonLengthGrid(const CommonLengthGrid& grid) {
  std::free(grid.columnRises);  // the row words' block too
  std::free(grid.columnCounts);
}

int MostKept(const CommonLengthGrid& grid, int x, int y) { return MostKeptOf(grid, x, y); }

__attribute__((target("popcnt"))) int MostKeptCounting(const CommonLengthGrid& grid, int x, int y) {
  return MostKeptOf(grid, x, y);
}

bool KeepsAtLeast(const CommonLengthGrid& grid, int x, int y, int least) {
  return KeepsAtLeastOf(grid, x, y, least);
}

__attribute__((target("popcnt"))) bool KeepsAtLeastCounting(const CommonLengthGrid& grid, int x,
                                                            int y, int least) {
  return KeepsAtLeastOf(grid, x, y, least);
}

template int CommonLength(const LineClass* a, int n, const LineClass* b, int m, int classCount);
template int CommonLength(const WideLineClass* a, int n, const WideLineClass* b, int m,
                          int classCount);
template bool BuildCommonLengthGrid(const LineClass* a, int n, const LineClass* b, int m,
                                    int classCount, CountFrom from, CommonLengthGrid& grid);
template bool BuildCommonLengthGrid(const WideLineClass* a, int n, const WideLineClass* b, int m,
                                    int classCount, CountFrom from, CommonLengthGrid& grid);
