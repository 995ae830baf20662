#include "compare/line_equality.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/settings.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

inline uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline uint64_t LoadHalfWord(const uint8_t* bytes) {
  uint32_t half;
  std::memcpy(&half, bytes, sizeof half);
  return half;
}

inline uint64_t LoadQuarterWord(const uint8_t* bytes) {
  uint16_t quarter;
  std::memcpy(&quarter, bytes, sizeof quarter);
  return quarter;
}

// The first `count` bytes (1 to 7) in place, the rest zero, read without
// passing the last one: two reads that overlap in the middle.
inline uint64_t LoadPartialWord(const uint8_t* bytes, int count) {
  if (count >= 4) return LoadHalfWord(bytes) | LoadHalfWord(bytes + count - 4) << (8 * (count - 4));
  if (count >= 2) return LoadQuarterWord(bytes) | LoadQuarterWord(bytes + count - 2) << (8 * (count - 2));
  return bytes[0];
}

// Only the 26 ASCII capitals fold; bytes above 0x7F stay as they are.
inline uint8_t FoldCapital(uint8_t byte) {
  return (byte >= 0x41 && byte <= 0x5A) ? static_cast<uint8_t>(byte + 0x20) : byte;
}

// FoldCapital on each byte of a word. Adding to the low seven bits of a byte
// never carries into the next one, so the high bit of a sum says whether the
// byte reached 0x41, and whether it passed 0x5A; bytes with the high bit set
// are no capitals.
inline uint64_t FoldWord(uint64_t word) {
  uint64_t low = word & ~kHighBits;
  uint64_t fromA = low + (0x80 - 0x41) * kOnes;
  uint64_t pastZ = low + (0x80 - 0x5B) * kOnes;
  uint64_t capitals = fromA & ~pastZ & ~word & kHighBits;
  return word | (capitals >> 2);
}

inline uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

inline uint64_t Absorb(uint64_t state, uint64_t word) { return Rotate((state ^ word) * kMultiplier, 29); }

// A hash of the line's compared form: its length, its indent unless
// ignoreLeading, and its text, folded unless the comparison is exact. Lines
// that LinesEqual calls equal always get the same hash.
template <bool kFolded>
uint64_t HashLine(LineRef line, bool withIndent) {
  LineHeader header = HeaderOf(line);
  int length = header.length;
  uint64_t lanes[4] = {static_cast<uint64_t>(length) * kMultiplier,
                       withIndent ? static_cast<uint64_t>(header.indent) + 1 : 0, 0x243F6A8885A308D3ull,
                       0x13198A2E03707344ull};
  auto word = [](uint64_t value) { return kFolded ? FoldWord(value) : value; };
  int offset = 0;
  // Four independent lanes keep long lines from waiting on one multiply chain.
  for (; offset + 32 <= length; offset += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      lanes[lane] = Absorb(lanes[lane], word(LoadWord(line + offset + 8 * lane)));
    }
  }
  uint64_t hash = lanes[0] ^ Rotate(lanes[1], 16) ^ Rotate(lanes[2], 32) ^ Rotate(lanes[3], 48);
  for (; offset + 8 <= length; offset += 8) hash = Absorb(hash, word(LoadWord(line + offset)));
  if (offset < length) hash = Absorb(hash, word(LoadPartialWord(line + offset, length - offset)));
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 33);
}

// The class table: open addressing over at least twice as many entries as
// lines. An entry holds the high 16 bits of a line's hash and its class + 1,
// 0 for a free entry. A candidate whose hash bits agree is confirmed with
// LinesEqual against the first line of its class, so a collision never joins
// unequal lines.
struct ClassTable {
  uint32_t* entries;
  uint64_t mask;
  LineRef* representatives;  // the first line of every class
  int count;
};

// Lines are hashed a batch at a time and their entries fetched ahead, so that
// the table's cache misses overlap.
inline constexpr int kClassBatch = 16;

template <bool kFolded>
void ClassLines(ClassTable& table, const LineRef* lines, int n, LineClass* classes, bool withIndent) {
  for (int first = 0; first < n; first += kClassBatch) {
    int count = std::min(kClassBatch, n - first);
    uint64_t hashes[kClassBatch];
    for (int i = 0; i < count; ++i) {
      hashes[i] = HashLine<kFolded>(lines[first + i], withIndent);
      __builtin_prefetch(&table.entries[hashes[i] & table.mask]);
    }
    for (int i = 0; i < count; ++i) {
      LineRef line = lines[first + i];
      uint32_t tag = static_cast<uint32_t>(hashes[i] >> 48) << 16;
      for (uint64_t index = hashes[i] & table.mask;; index = (index + 1) & table.mask) {
        uint32_t entry = table.entries[index];
        if (entry == 0) {
          table.entries[index] = tag | static_cast<uint32_t>(table.count + 1);
          table.representatives[table.count] = line;
          classes[first + i] = static_cast<LineClass>(table.count++);
          break;
        }
        int lineClass = static_cast<int>(entry & 0xFFFF) - 1;
        if ((entry & 0xFFFF0000u) == tag && LinesEqual(table.representatives[lineClass], line)) {
          classes[first + i] = static_cast<LineClass>(lineClass);
          break;
        }
      }
    }
  }
}

}  // namespace

CompareTextFunction CompareText = CompareExact;
LineClass* lineClasses = nullptr;
LineClass* lineClassOne = nullptr;
LineClass* lineClassTwo = nullptr;

int16_t CompareExact(const uint8_t* textOne, const uint8_t* textTwo, int count) {
  int order = count > 0 ? std::memcmp(textOne, textTwo, static_cast<size_t>(count)) : 0;
  return static_cast<int16_t>((order > 0) - (order < 0));
}

// Eight bytes at a time while the folded words agree; the first unequal word
// holds the first unequal pair at its lowest differing byte (words are read
// little-endian).
int16_t CompareFolded(const uint8_t* textOne, const uint8_t* textTwo, int count) {
  int offset = 0;
  for (; offset + 8 <= count; offset += 8) {
    uint64_t one = LoadWord(textOne + offset);
    uint64_t two = LoadWord(textTwo + offset);
    if (one != two && FoldWord(one) != FoldWord(two)) break;
  }
  for (; offset < count; ++offset) {
    if (textOne[offset] == textTwo[offset]) continue;
    uint8_t foldedOne = FoldCapital(textOne[offset]);
    uint8_t foldedTwo = FoldCapital(textTwo[offset]);
    if (foldedOne != foldedTwo) return static_cast<int16_t>(foldedOne - foldedTwo);
  }
  return 0;
}

void SelectCompareText() { CompareText = settings.ignoreCase != 0 ? CompareFolded : CompareExact; }

// The headers reject most unequal lines before a byte is read; after them the
// lengths are equal, so the whole stored text of both lines is compared.
bool LinesEqual(LineRef lineOne, LineRef lineTwo) {
  LineHeader headerOne = HeaderOf(lineOne);
  LineHeader headerTwo = HeaderOf(lineTwo);
  if (headerOne.length != headerTwo.length) return false;
  if (settings.ignoreLeading == 0 && headerOne.indent != headerTwo.indent) return false;
  return CompareText(lineOne, lineTwo, headerOne.length) == 0;
}

int BuildLineClasses(int n1, int n2) {
  lineClasses = static_cast<LineClass*>(CheckedMalloc(sizeof(LineClass) * static_cast<size_t>(n1 + n2 + 3)));
  lineClassOne = lineClasses + 1;
  lineClassTwo = lineClassOne + n1 + 1;
  lineClassOne[-1] = kNoLineOne;
  lineClassTwo[-1] = kNoLineTwo;
  lineClassTwo[n2] = kNoLineTwo;
  uint64_t capacity = 16;
  while (capacity < 2 * static_cast<uint64_t>(n1 + n2)) capacity *= 2;
  ClassTable table;
  // Cleared by writing rather than calloc: a fresh page read first and
  // written after would fault twice.
  table.entries = static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * capacity));
  std::memset(table.entries, 0, sizeof(uint32_t) * capacity);
  table.mask = capacity - 1;
  table.representatives =
      static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * static_cast<size_t>(n1 + n2)));
  table.count = 0;
  // Folding the hash is safe under any comparison; skipping it only under the
  // exact one.
  bool withIndent = settings.ignoreLeading == 0;
  if (CompareText == CompareExact) {
    ClassLines<false>(table, lineTableOne, n1, lineClassOne, withIndent);
    ClassLines<false>(table, lineTableTwo, n2, lineClassTwo, withIndent);
  } else {
    ClassLines<true>(table, lineTableOne, n1, lineClassOne, withIndent);
    ClassLines<true>(table, lineTableTwo, n2, lineClassTwo, withIndent);
  }
  std::free(table.entries);
  std::free(table.representatives);
  return table.count;
}

void FreeLineClasses() {
  std::free(lineClasses);
  lineClasses = lineClassOne = lineClassTwo = nullptr;
}
