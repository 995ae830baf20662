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

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The vector build takes the same steps in another order: a wavefront over
// the words of a wider strip, word w of the strip on row step - w, so that
// the carry into each word comes from the word before it one step earlier
// and the words of a step are independent of each other. Four words to a
// register, kVectorRegisters registers side by side.
constexpr int kVectorRegisters = 4;
constexpr int kVectorWords = 4 * kVectorRegisters;
constexpr int kVectorColumns = kVectorWords * kWordBits;
static_assert(kVectorWords <= 16, "a step keeps its carries out in 16 bits");

// The scratch of the vector strips. A strip numbers the classes of its
// columns from 1 (slots; 0: a class none of its columns has) and keeps
// kVectorWords match words per slot, so that the words a step gathers lie
// close together. `stream` holds per row, in the reverse of the order the
// rows are taken, its class's slot times kVectorWords, with kVectorWords
// zeros on both sides for the words before their first row and past their
// last; `carries`, per row in the order taken, the carry into the strip,
// kVectorWords entries past either end; `outs`, per step of a strip, the
// carries out of its words, a bit each (the bit of register q's lane j is
// 4q + j), with room past the last step for a block's 64.
struct VectorStrips {
  uint64_t* matches;  // (kVectorColumns + 1) * kVectorWords
  int32_t* slots;     // per class
  int32_t* stream;    // n + 2 * kVectorWords
  uint64_t* carries;  // n + 2 * kVectorWords
  uint16_t* outs;     // n + kVectorWords + 2 * kWordBits
};

// All in one block, the words first.
bool NewVectorStrips(int classCount, int n, VectorStrips& strips) {
  const size_t padded = static_cast<size_t>(n) + 2 * kVectorWords;
  const size_t matchWords = static_cast<size_t>(kVectorColumns + 1) * kVectorWords;
  const size_t slots = static_cast<size_t>(classCount) + 1;
  const size_t outs = static_cast<size_t>(n) + kVectorWords + 2 * kWordBits;
  const size_t bytes = sizeof(uint64_t) * (matchWords + padded) +
                       sizeof(int32_t) * (slots + padded) + sizeof(uint16_t) * outs;
  auto* block = static_cast<uint64_t*>(std::calloc(bytes, 1));
  if (block == nullptr) return false;
  strips.matches = block;
  strips.carries = block + matchWords;
  strips.slots = reinterpret_cast<int32_t*>(strips.carries + padded);
  strips.stream = strips.slots + slots;
  strips.outs = reinterpret_cast<uint16_t*>(strips.stream + padded);
  return true;
}

void FreeVectorStrips(const VectorStrips& strips) { std::free(strips.matches); }

// Bit `bit` of each of the 64 masks at `masks`, the first lowest: each
// mask's bit moved to its top, which the packing into bytes keeps (as the
// sign) and the byte mask gathers.
[[gnu::target("avx2")]] uint64_t Collect(const uint16_t* masks, int bit) {
  const __m128i shift = _mm_cvtsi32_si128(15 - bit);
  uint64_t word = 0;
  for (int half = 0; half < 2; ++half) {
    const auto* from = reinterpret_cast<const __m256i*>(masks + 32 * half);
    const __m256i low = _mm256_sll_epi16(_mm256_loadu_si256(from), shift);
    const __m256i high = _mm256_sll_epi16(_mm256_loadu_si256(from + 1), shift);
    // The packing interleaves the two registers' halves: put them in order.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8);
    word |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(bytes)))
            << (32 * half);
  }
  return word;
}

// The four words, one to a lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Words(const uint64_t* w0,
                                                                 const uint64_t* w1,
                                                                 const uint64_t* w2,
                                                                 const uint64_t* w3) {
  const __m128d low = _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(w0)),
                                   reinterpret_cast<const double*>(w1));
  const __m128d high = _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(w2)),
                                    reinterpret_cast<const double*>(w3));
  return _mm256_castpd_si256(_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1));
}

// One vector strip over every row, its first word the row's word
// `firstWord`: what RunStrip does for its strip. At step t word w takes row
// t - w (in the order taken); a word before its first row or past its last
// loads the zero words of slot 0 and takes a zero carry, which leaves it as
// it is and carries nothing out. Register q holds the words
// kVectorRegisters j + q, j = 0..3, so that the carry into a word comes
// from the same lane of the register before, but for the first register,
// whose lanes take theirs from the last register's lane before. A word's
// row goes to the grid at the step it ends a block of 64 rows (or the last
// row); its rises, after the strip, from the masks of the steps.
[[gnu::target("avx2")]] void RunVectorStrip(int n, const VectorStrips& strips, uint64_t* last,
                                            const GridTarget& grid, int firstWord) {
  constexpr int kRegisters = kVectorRegisters;
  const int words = std::min(kVectorWords, grid.columnWords - firstWord);
  uint64_t* carries = strips.carries + kVectorWords;  // row t's carry in, in the order taken
  __m256i row[kRegisters];
  __m256i carry[kRegisters];
  for (int q = 0; q < kRegisters; ++q) {
    row[q] = _mm256_set1_epi64x(-1);
    carry[q] = _mm256_setzero_si256();
  }
  carry[0] = _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(carries)));
  // Word w at step t reads stream[n + kVectorWords - t + w].
  const int32_t* stream = strips.stream + n + kVectorWords;
  const int steps = n + kVectorWords - 1;
  for (int t = 0; t < steps; ++t) {
    __m256i out[kRegisters];
    int outMask = 0;
    for (int q = 0; q < kRegisters; ++q) {
      // Its four words, each of its row's slot, by four loads (a gather
      // costs more, and so do four words set from scalars, which the
      // compiler passes through memory).
      const int32_t* slots = stream - t + q;
      const uint64_t* matches = strips.matches + q;
      constexpr int kR = kRegisters;
      const __m256i match =
          Words(matches + slots[0], matches + slots[kR] + kR, matches + slots[2 * kR] + 2 * kR,
                matches + slots[3 * kR] + 3 * kR);
      const __m256i matched = _mm256_and_si256(row[q], match);
      const __m256i total = _mm256_add_epi64(_mm256_add_epi64(row[q], matched), carry[q]);
      // matched lies within row, so the sum carries out where the top bit of
      // matched | (row & ~total) is set.
      const __m256i outBits = _mm256_or_si256(matched, _mm256_andnot_si256(total, row[q]));
      out[q] = _mm256_srli_epi64(outBits, kWordBits - 1);
      row[q] = _mm256_or_si256(total, _mm256_andnot_si256(matched, row[q]));
      outMask |= _mm256_movemask_pd(_mm256_castsi256_pd(outBits)) << (4 * q);
    }
    strips.outs[t] = static_cast<uint16_t>(outMask);
    // Each word's carry out moves to the next word, the last word's out of
    // the strip, and the first word takes the next row's carry in.
    const __m256i moved = _mm256_permute4x64_epi64(out[kRegisters - 1], 0x93);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(carries + t - (kVectorWords - 1)),
                     _mm256_castsi256_si128(moved));
    carry[0] = _mm256_blend_epi32(
        moved,
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(carries + t + 1))),
        0x03);
    for (int q = 1; q < kRegisters; ++q) carry[q] = out[q - 1];
    // The words that end a block of 64 rows at this step, and the one that
    // ends the last row.
    const int blockEnd = (t + 1) % kWordBits;
    const int lastEnd = t - (n - 1);
    const bool endsBlock = blockEnd < words && t >= blockEnd && t - blockEnd < n;
    const bool endsLast = lastEnd >= 0 && lastEnd < words && lastEnd != blockEnd;
    if (endsBlock || endsLast) {
      alignas(32) uint64_t rowLanes[kVectorWords];
      for (int q = 0; q < kRegisters; ++q)
        _mm256_store_si256(reinterpret_cast<__m256i*>(rowLanes + 4 * q), row[q]);
      for (const int w : {endsBlock ? blockEnd : -1, endsLast ? lastEnd : -1}) {
        if (w < 0) continue;
        const int block = (t - w) / kWordBits;
        grid.rowWords[static_cast<size_t>(block) * grid.columnWords + firstWord + w] =
            rowLanes[w % kRegisters * 4 + w / kRegisters];
      }
    }
  }
  for (int q = 0; q < kRegisters; ++q)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(last + 4 * q), row[q]);
  // Word w's carries out of the rows of block k, at the steps 64 k + w on;
  // the last block's past the last row are dropped.
  for (int w = 0; w < words; ++w) {
    const int bit = w % kRegisters * 4 + w / kRegisters;
    uint64_t* rises = grid.columnRises + static_cast<size_t>(firstWord + w) * grid.rowBlocks;
    for (int block = 0; block < grid.rowBlocks; ++block) {
      const int count = std::min(kWordBits, n - block * kWordBits);
      rises[block] =
          Collect(strips.outs + block * kWordBits + w, bit) & (~uint64_t{0} >> (kWordBits - count));
    }
  }
}

// Every vector strip of b's m columns, in the order kFrom takes them: what
// RunStrips gives with its grid.
template <CountFrom kFrom, typename Class>
int RunVectorStrips(const Class* a, int n, const Class* b, int m, const VectorStrips& strips,
                    const GridTarget& grid) {
  int total = 0;
  for (int first = 0; first < m; first += kVectorColumns) {
    const int width = std::min(kVectorColumns, m - first);
    auto lineOf = [&](int t) { return kFrom == CountFrom::Start ? first + t : m - 1 - first - t; };
    int slotCount = 0;
    for (int t = 0; t < width; ++t) {
      int32_t& slot = strips.slots[b[lineOf(t)]];
      if (slot == 0) slot = ++slotCount;
      strips.matches[static_cast<size_t>(slot) * kVectorWords + t / kWordBits] |=
          uint64_t{1} << (t % kWordBits);
    }
    // Row r (in the order taken) at stream[n + kVectorWords - r].
    int32_t* stream = strips.stream + n + kVectorWords;
    for (int r = 0; r < n; ++r) {
      const int i = kFrom == CountFrom::Start ? r : n - 1 - r;
      stream[-r] = strips.slots[a[i]] * kVectorWords;
    }
    uint64_t last[kVectorWords];
    RunVectorStrip(n, strips, last, grid, first / kWordBits);
    for (int t = 0; t < width; ++t) strips.slots[b[lineOf(t)]] = 0;
    std::memset(strips.matches + kVectorWords, 0,
                sizeof(uint64_t) * kVectorWords * static_cast<size_t>(slotCount));
    for (uint64_t word : last) total += std::popcount(~word);
  }
  return total;
}

// Per grid column, the table at every 64th row: the rises before it.
[[gnu::always_inline]] inline void CountColumnsOf(const uint64_t* rises, int rowBlocks,
                                                  int columnWords, int32_t* counts) {
  for (int c = 0; c < columnWords; ++c) {
    int32_t* column = counts + static_cast<size_t>(c) * (rowBlocks + 1);
    const uint64_t* columnRises = rises + static_cast<size_t>(c) * rowBlocks;
    column[0] = 0;
    for (int k = 0; k < rowBlocks; ++k)
      column[k + 1] = column[k] + __builtin_popcountll(columnRises[k]);
  }
}

void CountColumns(const uint64_t* rises, int rowBlocks, int columnWords, int32_t* counts) {
  CountColumnsOf(rises, rowBlocks, columnWords, counts);
}

// CountColumns on the processor's instruction that counts set bits, which
// every processor of the vector build has.
[[gnu::target("popcnt")]] void CountColumnsCounting(const uint64_t* rises, int rowBlocks,
                                                    int columnWords, int32_t* counts) {
  CountColumnsOf(rises, rowBlocks, columnWords, counts);
}

// The set bits of `word`: inlined into MostKept's two kinds, it becomes the
// processor's instruction in the one built for it.
[[gnu::always_inline]] inline int SetBits(uint64_t word) { return __builtin_popcountll(word); }

// The set bits among the low `bits` (0..63) of `word`: shifted out of the
// top, the others are gone.
[[gnu::always_inline]] inline int CountLow(uint64_t word, unsigned bits) {
  return bits == 0 ? 0 : SetBits(word << (kWordBits - bits));
}

// The table at grid column c (column min(64 c, m) in the grid's order) after
// `steps` rows. Lines and counts are never negative: unsigned, they divide
// by 64 in a shift. The rises' word is read even where none of its bits
// counts: after a last row that ends a block of 64 it is the next column's
// first, or the first row word, inside the grid's block all the same.
[[gnu::always_inline]] inline int ColumnValue(const CommonLengthGrid& grid, unsigned c,
                                              unsigned steps) {
  if (c == 0) return 0;
  const size_t column = c - 1;
  const unsigned block = steps / kWordBits;
  const int value = grid.columnCounts[column * (static_cast<unsigned>(grid.rowBlocks) + 1) + block];
  return value + CountLow(grid.columnRises[column * static_cast<unsigned>(grid.rowBlocks) + block],
                          steps % kWordBits);
}

// The table at grid row r (after min(64 r, n) rows) and column `taken`.
[[gnu::always_inline]] inline int RowValue(const CommonLengthGrid& grid, unsigned r,
                                           unsigned taken) {
  if (r == 0) return 0;
  const unsigned word = taken / kWordBits;
  const int value = ColumnValue(grid, word, std::min(r * kWordBits, static_cast<unsigned>(grid.n)));
  const uint64_t row =
      grid.rowWords[static_cast<size_t>(r - 1) * static_cast<unsigned>(grid.columnWords) + word];
  return value + CountLow(~row, taken % kWordBits);
}

// In the grid's order the point is (s, t) of its table T, which rises by at
// most one from a line to the next: between the grid rows s0 <= s < s1 and
// columns t0 <= t < t1, T(s, t) is at most T(s, t1), T(s1, t), T(s, t0) + t - t0
// and T(s0, t) + s - s0, the last two exact on a grid line. The far lines
// have no grid line past them.
[[gnu::always_inline]] inline int MostKeptOf(const CommonLengthGrid& grid, int x, int y) {
  const bool start = grid.from == CountFrom::Start;
  const unsigned steps = start ? x : grid.n - x;
  const unsigned taken = start ? y : grid.m - y;
  const unsigned column = taken / kWordBits;
  const unsigned row = steps / kWordBits;
  if (taken == static_cast<unsigned>(grid.m)) return ColumnValue(grid, grid.columnWords, steps);
  if (steps == static_cast<unsigned>(grid.n)) return RowValue(grid, grid.rowBlocks, taken);
  return std::min({ColumnValue(grid, column + 1, steps), RowValue(grid, row + 1, taken),
                   ColumnValue(grid, column, steps) + static_cast<int>(taken % kWordBits),
                   RowValue(grid, row, taken) + static_cast<int>(steps % kWordBits)});
}

// MostKeptOf(grid, x, y) >= least, its four bounds between the grid lines
// in the order they cost: a grid column's value first.
[[gnu::always_inline]] inline bool KeepsAtLeastOf(const CommonLengthGrid& grid, int x, int y,
                                                  int least) {
  const bool start = grid.from == CountFrom::Start;
  const unsigned steps = start ? x : grid.n - x;
  const unsigned taken = start ? y : grid.m - y;
  const unsigned column = taken / kWordBits;
  const unsigned row = steps / kWordBits;
  if (taken == static_cast<unsigned>(grid.m))
    return ColumnValue(grid, grid.columnWords, steps) >= least;
  if (steps == static_cast<unsigned>(grid.n)) return RowValue(grid, grid.rowBlocks, taken) >= least;
  return ColumnValue(grid, column, steps) + static_cast<int>(taken % kWordBits) >= least &&
         ColumnValue(grid, column + 1, steps) >= least &&
         RowValue(grid, row, taken) + static_cast<int>(steps % kWordBits) >= least &&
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

namespace {

// A grid's memory and its build's scratch, all had before the first step.
struct GridWork {
  CountFrom from;
  GridBuild build;
  int rowBlocks;
  int columnWords;
  uint64_t* words;  // the column rises, then the row words
  int32_t* counts;
  Strips strips;
  VectorStrips vectorStrips;
};

// False, having allocated nothing, when the memory is not to be had.
bool NewGridWork(int n, int m, int classCount, CountFrom from, GridBuild build, GridWork& work) {
  work = GridWork{.from = from,
                  .build = build,
                  .rowBlocks = (n + kWordBits - 1) / kWordBits,
                  .columnWords = (m + kWordBits - 1) / kWordBits,
                  .words = nullptr,
                  .counts = nullptr,
                  .strips = {},
                  .vectorStrips = {}};
  const size_t cells = static_cast<size_t>(work.rowBlocks) * work.columnWords;
  work.words = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * (2 * cells + 1)));
  work.counts = static_cast<int32_t*>(std::malloc(
      sizeof(int32_t) * (static_cast<size_t>(work.rowBlocks + 1) * work.columnWords + 1)));
  const bool scratch = build == GridBuild::Vector
                           ? NewVectorStrips(classCount, n, work.vectorStrips)
                           : NewStrips(classCount, n, work.strips);
  if (work.words != nullptr && work.counts != nullptr && scratch) return true;
  std::free(work.words);
  std::free(work.counts);
  if (scratch)
    build == GridBuild::Vector ? FreeVectorStrips(work.vectorStrips) : FreeStrips(work.strips);
  return false;
}

void FreeScratch(const GridWork& work) {
  if (work.build == GridBuild::Vector) {
    FreeVectorStrips(work.vectorStrips);
  } else {
    FreeStrips(work.strips);
  }
}

// The word steps into the work's memory; allocates and frees nothing.
template <typename Class>
void FillGrid(const Class* a, int n, const Class* b, int m, const GridWork& work,
              CommonLengthGrid& grid) {
  const size_t cells = static_cast<size_t>(work.rowBlocks) * work.columnWords;
  const GridTarget target{work.words, work.words + cells, work.rowBlocks, work.columnWords};
  const bool start = work.from == CountFrom::Start;
  int length = 0;
  if (work.build == GridBuild::Vector) {
    length = start ? RunVectorStrips<CountFrom::Start>(a, n, b, m, work.vectorStrips, target)
                   : RunVectorStrips<CountFrom::End>(a, n, b, m, work.vectorStrips, target);
    CountColumnsCounting(work.words, work.rowBlocks, work.columnWords, work.counts);
  } else {
    length = start ? RunStrips<CountFrom::Start, true>(a, n, b, m, work.strips, target)
                   : RunStrips<CountFrom::End, true>(a, n, b, m, work.strips, target);
    CountColumns(work.words, work.rowBlocks, work.columnWords, work.counts);
  }
  grid = CommonLengthGrid{.from = work.from,
                          .n = n,
                          .m = m,
                          .length = length,
                          .rowBlocks = work.rowBlocks,
                          .columnWords = work.columnWords,
                          .columnRises = work.words,
                          .columnCounts = work.counts,
                          .rowWords = work.words + cells};
}

}  // namespace

template <typename Class>
bool BuildCommonLengthGrid(const Class* a, int n, const Class* b, int m, int classCount,
                           CountFrom from, CommonLengthGrid& grid, GridBuild build) {
  GridWork work{};
  if (!NewGridWork(n, m, classCount, from, build, work)) return false;
  FillGrid(a, n, b, m, work, grid);
  FreeScratch(work);
  return true;
}

void FreeCommonLengthGrid(const CommonLengthGrid& grid) {
  std::free(grid.columnRises);  // the row words' block too
  std::free(grid.columnCounts);
}

template <typename Class>
bool BuildCommonLengthGrids(const Class* a, int n, const Class* b, int m, int classCount,
                            GridBuild build, CommonLengthGrid& fromStart,
                            CommonLengthGrid& fromEnd) {
  // One after the other, so that the second build's scratch is the memory
  // the first one's left: fresh pages cost a fault each.
  if (!BuildCommonLengthGrid(a, n, b, m, classCount, CountFrom::Start, fromStart, build))
    return false;
  if (!BuildCommonLengthGrid(a, n, b, m, classCount, CountFrom::End, fromEnd, build)) {
    FreeCommonLengthGrid(fromStart);
    return false;
  }
  return true;
}

int MostKept(const CommonLengthGrid& grid, int x, int y) { return MostKeptOf(grid, x, y); }

int LeastKept(const CommonLengthGrid& grid, int x, int y) {
  const bool start = grid.from == CountFrom::Start;
  const unsigned steps = start ? x : grid.n - x;
  const unsigned taken = start ? y : grid.m - y;
  if (taken == static_cast<unsigned>(grid.m)) return ColumnValue(grid, grid.columnWords, steps);
  if (steps == static_cast<unsigned>(grid.n)) return RowValue(grid, grid.rowBlocks, taken);
  return std::max(ColumnValue(grid, taken / kWordBits, steps),
                  RowValue(grid, steps / kWordBits, taken));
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
                                    int classCount, CountFrom from, CommonLengthGrid& grid,
                                    GridBuild build);
template bool BuildCommonLengthGrid(const WideLineClass* a, int n, const WideLineClass* b, int m,
                                    int classCount, CountFrom from, CommonLengthGrid& grid,
                                    GridBuild build);
template bool BuildCommonLengthGrids(const LineClass* a, int n, const LineClass* b, int m,
                                     int classCount, GridBuild build, CommonLengthGrid& fromStart,
                                     CommonLengthGrid& fromEnd);
template bool BuildCommonLengthGrids(const WideLineClass* a, int n, const WideLineClass* b, int m,
                                     int classCount, GridBuild build, CommonLengthGrid& fromStart,
                                     CommonLengthGrid& fromEnd);
