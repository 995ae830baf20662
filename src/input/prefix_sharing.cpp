// File two's load taking file one's records for the lines the two files
// begin with in common.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "input/loader.h"
#include "input/loader_internal.h"

namespace {

// The length of the bytes two mapped files begin with in common.
size_t CommonPrefixLength(const MappedBytes& one, const MappedBytes& two) {
  constexpr size_t kStep = 4096;
  size_t limit = std::min(one.size, two.size);
  size_t offset = 0;
  while (offset + kStep <= limit && std::memcmp(one.data + offset, two.data + offset, kStep) == 0)
    offset += kStep;
  while (offset < limit && one.data[offset] == two.data[offset]) ++offset;
  return offset;
}

// Whether the scanner ends a line at bytes[at], `common` bytes being known:
// at an LF, or at a CR whose next byte is known and no LF (a CR LF ends at
// its LF).
inline bool EndsLine(const uint8_t* bytes, size_t at, size_t common) {
  if (bytes[at] == kLineFeed) return true;
  return bytes[at] == kReturn && at + 1 < common && bytes[at + 1] != kLineFeed;
}

// The lines of `bytes` whose ends lie in its first `common` bytes, counted as
// the scanner ends lines (EndsLine): a CR counts only when the byte after it
// is among the common ones too, so that both files end the line at the same
// place; a Ctrl-Z ends the count, as it ends the file. Sets `rest` to the
// offset after the last end. Sixteen bytes at a time, where each byte that
// ends a line adds one to its lane of byte counters.
int CountCommonLines(const uint8_t* bytes, size_t common, size_t& rest) {
  const void* endOfFile = std::memchr(bytes, kEndOfFile, common);
  if (endOfFile != nullptr)
    common = static_cast<size_t>(static_cast<const uint8_t*>(endOfFile) - bytes);
  int lines = 0;
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
  const __m128i carriageReturn = _mm_set1_epi8(kReturn);
  // A block and the byte after it must be known; a byte counter takes at
  // most 255 blocks.
  while (at + 16 < common) {
    __m128i counters = _mm_setzero_si128();
    for (int blocks = 0; blocks < 255 && at + 16 < common; ++blocks, at += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      __m128i ends = _mm_or_si128(
          _mm_cmpeq_epi8(chunk, lineFeed),
          _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn)));
      counters = _mm_sub_epi8(counters, ends);
    }
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; at < common; ++at) lines += EndsLine(bytes, at, common);
  rest = 0;
  for (size_t last = common; last > 0; --last) {
    if (EndsLine(bytes, last - 1, common)) {
      rest = last;
      break;
    }
  }
  return lines;
}

}  // namespace

int TakeSharedLines(PrefixSharing& sharing, const MappedBytes& two, size_t& rest) {
  int shared = 0;
  rest = 0;
  if (two.data != nullptr && sharing.bytesOne.data != nullptr) {
    size_t common = CommonPrefixLength(sharing.bytesOne, two);
    rest = two.size;
    if (common == two.size && common == sharing.bytesOne.size) {
      shared = sharing.countOne;
    } else {
      shared = CountCommonLines(two.data, common, rest);
    }
  }
  UnmapBytes(sharing.bytesOne);
  sharing.sharedLines = shared;
  return shared;
}
