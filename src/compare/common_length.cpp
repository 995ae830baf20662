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
#include <cstring>

namespace {

constexpr int kWordBits = 64;
// The words of one strip: a row's step loads its match words from one place
// and adds its rises to its count once per strip.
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

// One strip over every row: leaves the strip's last row in `row` (its zero
// bits within `valid` are where L(a, b) rises) and each row's carry out of
// the strip in strips.carries. The bits past the valid ones stay set, so
// that a carry into them runs through and out: after the last strip, the
// carry of row i is L(a[0..i + 1), b) - L(a[0..i), b). Counting from the end
// takes the rows and the columns in reverse, which counts the reversed
// stretches from their start: L(a[x..n), b[y..m)) of the reversed ones.
template <CountFrom kFrom, typename Class>
void RunStrip(const Class* a, int n, const Strips& strips, const uint64_t* valid, uint64_t* row) {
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
      row[w] = total | (row[w] - matched) | ~valid[w];
    }
    strips.carries[i] = static_cast<uint8_t>(carry);
  }
}

// Every strip of b's m columns, in the order kFrom takes them: the length
// L(a, b); byLineTwo (null: not counted) filled from each strip's last row.
template <CountFrom kFrom, typename Class>
int RunStrips(const Class* a, int n, const Class* b, int m, const Strips& strips,
              int32_t* byLineTwo) {
  int total = 0;
  for (int first = 0; first < m; first += kStripColumns) {
    const int width = std::min(kStripColumns, m - first);
    // Column `first + t` of the strip is b's line `first + t`, or counted
    // from the end b's line m - 1 - first - t.
    auto lineOf = [&](int t) { return kFrom == CountFrom::Start ? first + t : m - 1 - first - t; };
    auto matchOf = [&](int t) -> uint64_t& {
      return strips.matches[static_cast<size_t>(b[lineOf(t)]) * kStripWords + t / kWordBits];
    };
    for (int t = 0; t < width; ++t) matchOf(t) |= uint64_t{1} << (t % kWordBits);
    uint64_t valid[kStripWords];
    for (int w = 0; w < kStripWords; ++w) {
      const int bits = std::clamp(width - w * kWordBits, 0, kWordBits);
      valid[w] = bits == kWordBits ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    }
    uint64_t last[kStripWords];
    RunStrip<kFrom>(a, n, strips, valid, last);
    for (int t = 0; t < width; ++t) {
      matchOf(t) = 0;
      if (byLineTwo == nullptr) continue;
      const int rise = static_cast<int>((~last[t / kWordBits] >> (t % kWordBits)) & 1u);
      const int line = lineOf(t);
      byLineTwo[kFrom == CountFrom::Start ? line + 1 : line] =
          byLineTwo[kFrom == CountFrom::Start ? line : line + 1] + rise;
    }
    for (int w = 0; w < kStripWords; ++w) total += std::popcount(~last[w]);
  }
  return total;
}

}  // namespace

template <typename Class>
int CommonLength(const Class* a, int n, const Class* b, int m, int classCount) {
  if (n == 0 || m == 0) return 0;
  Strips strips{};
  if (!NewStrips(classCount, n, strips)) return kNoCommonLength;
  const int length = RunStrips<CountFrom::Start>(a, n, b, m, strips, nullptr);
  FreeStrips(strips);
  return length;
}

template <typename Class>
bool CountCommonLengths(const Class* a, int n, const Class* b, int m, int classCount,
                        CountFrom from, const CommonLengths& lengths) {
  Strips strips{};
  if (!NewStrips(classCount, n, strips)) return false;
  std::memset(lengths.byLineOne, 0, sizeof(int32_t) * (static_cast<size_t>(n) + 1));
  std::memset(lengths.byLineTwo, 0, sizeof(int32_t) * (static_cast<size_t>(m) + 1));
  // Each row's last carry is the rise of L(a[..], b) that its line adds.
  int32_t* one = lengths.byLineOne;
  if (from == CountFrom::Start) {
    RunStrips<CountFrom::Start>(a, n, b, m, strips, lengths.byLineTwo);
    for (int i = 0; i < n; ++i) one[i + 1] = one[i] + strips.carries[i];
  } else {
    RunStrips<CountFrom::End>(a, n, b, m, strips, lengths.byLineTwo);
    for (int i = n - 1; i >= 0; --i) one[i] = one[i + 1] + strips.carries[i];
  }
  FreeStrips(strips);
  return true;
}

template int CommonLength(const LineClass* a, int n, const LineClass* b, int m, int classCount);
template int CommonLength(const WideLineClass* a, int n, const WideLineClass* b, int m,
                          int classCount);
template bool CountCommonLengths(const LineClass* a, int n, const LineClass* b, int m,
                                 int classCount, CountFrom from, const CommonLengths& lengths);
template bool CountCommonLengths(const WideLineClass* a, int n, const WideLineClass* b, int m,
                                 int classCount, CountFrom from, const CommonLengths& lengths);
