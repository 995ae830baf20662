#include "compare/line_equality.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/characters.h"
#include "base/memory.h"
#include "base/settings.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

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
  if (count >= 2)
    return LoadQuarterWord(bytes) | LoadQuarterWord(bytes + count - 2) << (8 * (count - 2));
  return bytes[0];
}

// Only the 26 ASCII capitals fold; bytes above 0x7F stay as they are.
inline uint8_t FoldCapital(uint8_t byte) { return LowerLetter(byte); }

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

__extension__ typedef unsigned __int128 WideProduct;

// Both halves of the 128-bit product folded together: every bit of either
// factor reaches the result.
inline uint64_t Mix(uint64_t one, uint64_t two) {
  WideProduct product = static_cast<WideProduct>(one) * two;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kSecrets[4] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
                                  0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};

// A hash of the line's compared form: its length, its indent unless
// ignoreLeading, and its text, folded unless the comparison is exact. Lines
// that LinesEqual calls equal always get the same hash. Sixteen bytes at a
// time, in four independent chains from 64 bytes on; the last 16 bytes (or
// the whole of a shorter line) are read as two words that may overlap, so
// nothing past the text is read.
template <bool kFolded>
uint64_t HashLine(LineRef line, bool withIndent) {
  LineHeader header = HeaderOf(line);
  int count = header.length;
  auto word = [](const uint8_t* bytes) {
    return kFolded ? FoldWord(LoadWord(bytes)) : LoadWord(bytes);
  };
  uint64_t seed = kSecrets[0] ^ static_cast<uint64_t>(count) << 32 ^
                  (withIndent ? static_cast<uint64_t>(header.indent) + 1 : 0);
  const uint8_t* bytes = line;
  uint64_t first;
  uint64_t second;
  if (count <= 16) {
    if (count >= 8) {
      first = word(bytes);
      second = word(bytes + count - 8);
    } else {
      uint64_t partial = count > 0 ? LoadPartialWord(bytes, count) : 0;
      first = kFolded ? FoldWord(partial) : partial;
      second = 0;
    }
  } else {
    if (count > 64) {
      uint64_t seeds[3] = {seed ^ kSecrets[1], seed ^ kSecrets[2], seed ^ kSecrets[3]};
      do {
        seed = Mix(word(bytes) ^ kSecrets[1], word(bytes + 8) ^ seed);
        for (int lane = 0; lane < 3; ++lane) {
          seeds[lane] = Mix(word(bytes + 16 * lane + 16) ^ kSecrets[lane + 1],
                            word(bytes + 16 * lane + 24) ^ seeds[lane]);
        }
        bytes += 64;
        count -= 64;
      } while (count > 64);
      seed ^= seeds[0] ^ seeds[1] ^ seeds[2];
    }
    for (; count > 16; bytes += 16, count -= 16)
      seed = Mix(word(bytes) ^ kSecrets[1], word(bytes + 8) ^ seed);
    first = word(bytes + count - 16);
    second = word(bytes + count - 8);
  }
  return Mix(first ^ kSecrets[1], second ^ seed);
}

// The class table: open addressing over at least twice as many entries as
// lines. An entry holds the high bits of a line's hash and its class + 1,
// 0 for a free entry: the class + 1 in the low `classBits` bits, as many as
// the most classes the files can have need (16 for 16-bit classes), and the
// hash's bits in the others. 32-bit entries do while that leaves them 8 bits
// of the hash, 64-bit ones beyond. A candidate whose hash bits agree is
// confirmed with LinesEqual against the first line of its class, so a
// collision never joins unequal lines.
template <typename Class, typename Entry>
struct ClassTable {
  Entry* entries;
  uint64_t mask;
  int classBits;
  Entry classMask;
  LineRef* representatives;  // the first line of every class
  // Per class, its line in file one (from 0) when it is the only one there;
  // -1 when file one has it twice or more, or not at all.
  Class* onlyPlace;
  int count;
  const LineRef* one;  // the two files' line tables
  const LineRef* two;
  Class* classOne;  // where the classes of each file go
  Class* classTwo;
};

// The class of `line`, whose hash is `hash`; a new class when no line met so
// far is equal. `place` is the line's index in file one, -1 for file two.
template <typename Class, typename Entry>
inline Class ClassOf(ClassTable<Class, Entry>& table, LineRef line, uint64_t hash, int place) {
  const int tagBits = 8 * static_cast<int>(sizeof(Entry)) - table.classBits;
  const Entry tag = static_cast<Entry>(hash >> (64 - tagBits)) << table.classBits;
  for (uint64_t index = hash & table.mask;; index = (index + 1) & table.mask) {
    Entry entry = table.entries[index];
    if (entry == 0) {
      table.entries[index] = tag | static_cast<Entry>(table.count + 1);
      table.representatives[table.count] = line;
      table.onlyPlace[table.count] = static_cast<Class>(place);
      return static_cast<Class>(table.count++);
    }
    int lineClass = static_cast<int>(entry & table.classMask) - 1;
    if ((entry & ~table.classMask) == tag && LinesEqual(table.representatives[lineClass], line)) {
      if (place >= 0) table.onlyPlace[lineClass] = -1;
      return static_cast<Class>(lineClass);
    }
  }
}

// Lines are hashed a batch at a time and their entries fetched ahead, so that
// the table's cache misses overlap.
inline constexpr int kClassBatch = 16;

template <bool kFolded, typename Class, typename Entry>
void ClassFileOne(ClassTable<Class, Entry>& table, int n1, bool withIndent) {
  for (int first = 0; first < n1; first += kClassBatch) {
    int count = std::min(kClassBatch, n1 - first);
    uint64_t hashes[kClassBatch];
    for (int k = 0; k < count; ++k) {
      hashes[k] = HashLine<kFolded>(table.one[first + k], withIndent);
      __builtin_prefetch(&table.entries[hashes[k] & table.mask]);
    }
    for (int k = 0; k < count; ++k) {
      table.classOne[first + k] = ClassOf(table, table.one[first + k], hashes[k], first + k);
    }
  }
}

// A line of file two is first tried against the file-one line where the
// diagonal of the last match leads; where the files mostly agree most lines
// find their class there, with no hashing. The others go through the table,
// and one whose class has a single line in file one puts the diagonal
// through that line (a line repeated in file one could put it anywhere).
// Equal lines share a class, so a wrong diagonal costs time, never a class.
// A line of file two that took the record of the line of file one it is
// tried against is that line, and is not compared.
template <bool kFolded, typename Class, typename Entry>
void ClassFileTwo(ClassTable<Class, Entry>& table, int n1, int n2, bool withIndent) {
  int offset = 0;  // line i of file two is first tried against line i + offset of file one
  for (int i = 0; i < n2; ++i) {
    int guess = i + offset;
    if (guess >= 0 && guess < n1 &&
        (table.one[guess] == table.two[i] || LinesEqual(table.one[guess], table.two[i]))) {
      table.classTwo[i] = table.classOne[guess];
      continue;
    }
    Class lineClass = ClassOf(table, table.two[i], HashLine<kFolded>(table.two[i], withIndent), -1);
    table.classTwo[i] = lineClass;
    if (table.onlyPlace[lineClass] >= 0) offset = table.onlyPlace[lineClass] - i;
  }
}

template <bool kFolded, typename Class, typename Entry>
void ClassBothFiles(ClassTable<Class, Entry>& table, int n1, int n2, bool withIndent) {
  ClassFileOne<kFolded>(table, n1, withIndent);
  ClassFileTwo<kFolded>(table, n1, n2, withIndent);
}

// The block of n1 + n2 + 3 classes with its three stand-ins in place.
template <typename Classes>
Classes NewLineClasses(int n1, int n2) {
  using Class = std::remove_pointer_t<decltype(Classes::block)>;
  Classes classes{};
  classes.block = static_cast<Class*>(
      CheckedMalloc(sizeof(Class) * (static_cast<size_t>(n1) + static_cast<size_t>(n2) + 3)));
  classes.one = classes.block + 1;
  classes.two = classes.one + n1 + 1;
  classes.one[-1] = kNoLineOne;
  classes.two[-1] = kNoLineTwo;
  classes.two[n2] = kNoLineTwo;
  return classes;
}

// Classes the lines of both files into `classes` through a table of
// `capacity` entries of type Entry, `classBits` of each holding a class.
template <typename Class, typename Entry>
int ClassLines(Class* classOne, Class* classTwo, const LineRef* one, int n1, const LineRef* two,
               int n2, uint64_t capacity, int classBits) {
  using Table = ClassTable<Class, Entry>;
  const size_t lines = static_cast<size_t>(n1) + static_cast<size_t>(n2);
  Table table;
  // Cleared by writing rather than calloc: a fresh page read first and
  // written after would fault twice.
  table.entries = static_cast<Entry*>(CheckedMalloc(sizeof(Entry) * capacity));
  std::memset(table.entries, 0, sizeof(Entry) * capacity);
  table.mask = capacity - 1;
  table.classBits = classBits;
  table.classMask = static_cast<Entry>((Entry{1} << classBits) - 1);
  table.onlyPlace = static_cast<Class*>(CheckedMalloc(sizeof(Class) * lines));
  table.representatives = static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * lines));
  table.count = 0;
  table.one = one;
  table.two = two;
  table.classOne = classOne;
  table.classTwo = classTwo;
  // Folding the hash is safe under any comparison; skipping it only under the
  // exact one.
  bool withIndent = settings.ignoreLeading == 0;
  if (CompareText == CompareExact) {
    ClassBothFiles<false>(table, n1, n2, withIndent);
  } else {
    ClassBothFiles<true>(table, n1, n2, withIndent);
  }
  std::free(table.entries);
  std::free(table.onlyPlace);
  std::free(table.representatives);
  return table.count;
}

// The exact classes of both files, in a block of `Classes`.
template <typename Classes>
Classes BuildClassesOf(const LineRef* one, int n1, const LineRef* two, int n2) {
  using Class = std::remove_pointer_t<decltype(Classes::block)>;
  const size_t lines = static_cast<size_t>(n1) + static_cast<size_t>(n2);
  uint64_t capacity = 16;
  while (capacity < 2 * static_cast<uint64_t>(lines)) capacity *= 2;
  // A class + 1 is at most lines + 1.
  const int classBits = sizeof(Class) == 2 ? 16 : std::bit_width(static_cast<uint64_t>(lines) + 1);
  const bool narrowEntries = classBits <= 24;
  const size_t entryBytes = narrowEntries ? sizeof(uint32_t) : sizeof(uint64_t);
  PrefaultHeap(sizeof(Class) * (lines + 3) + entryBytes * capacity);
  Classes classes = NewLineClasses<Classes>(n1, n2);
  if (narrowEntries) {
    classes.count = ClassLines<Class, uint32_t>(classes.one, classes.two, one, n1, two, n2,
                                                capacity, classBits);
  } else {
    classes.count =
        ClassLines<Class, uint64_t>(classes.one, classes.two, one, n1, two, n2, capacity, 32);
  }
  return classes;
}

// BuildSearchClasses in a block of `Classes`.
template <typename Classes>
Classes BuildSearchClassesOf(const LineRef* one, int n1, const LineRef* two, int n2) {
  using Class = std::remove_pointer_t<decltype(Classes::block)>;
  if (!LinesAgreeInOrder(one, n1, two, n2)) return BuildClassesOf<Classes>(one, n1, two, n2);
  Classes classes = NewLineClasses<Classes>(n1, n1);
  for (int i = 0; i < n1; ++i) classes.one[i] = classes.two[i] = static_cast<Class>(i);
  classes.count = n1;
  return classes;
}

}  // namespace

CompareTextFunction CompareText = CompareExact;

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

LineClasses BuildLineClasses(const LineRef* one, int n1, const LineRef* two, int n2) {
  return BuildClassesOf<LineClasses>(one, n1, two, n2);
}

// File two's lines that share file one's records agree by their LineRefs,
// and all of them when the table is file one's.
// Other lines that lie back to back in both files' data areas are compared as
// one piece of records, headers included; bytes that agree make the lines
// equal under any comparison. A piece that differs somewhere is gone through
// line by line, since folding or leading blanks may still make its lines equal.
bool LinesAgreeInOrder(const LineRef* one, int n1, const LineRef* two, int n2) {
  if (n1 != n2) return false;
  if (one == two) return true;
  int i = 0;
  while (i < n1) {
    if (one[i] == two[i]) {
      ++i;
      continue;
    }
    int first = i;
    const uint8_t* pieceOne = one[i] - sizeof(LineHeader);
    const uint8_t* pieceTwo = two[i] - sizeof(LineHeader);
    size_t size = 0;
    do {
      int32_t length = LineLength(one[i]);
      if (length != LineLength(two[i])) return false;
      size += sizeof(LineHeader) + static_cast<size_t>(length);
      ++i;
    } while (i < n1 && one[i] == pieceOne + size + sizeof(LineHeader) &&
             two[i] == pieceTwo + size + sizeof(LineHeader));
    if (std::memcmp(pieceOne, pieceTwo, size) == 0) continue;
    for (int k = first; k < i; ++k) {
      if (!LinesEqual(one[k], two[k])) return false;
    }
  }
  return true;
}

LineClasses BuildSearchClasses(const LineRef* one, int n1, const LineRef* two, int n2) {
  return BuildSearchClassesOf<LineClasses>(one, n1, two, n2);
}

WideLineClasses BuildWideSearchClasses(const LineRef* one, int n1, const LineRef* two, int n2) {
  return BuildSearchClassesOf<WideLineClasses>(one, n1, two, n2);
}

WideLineClasses BuildWideLineClasses(const LineRef* one, int n1, const LineRef* two, int n2) {
  return BuildClassesOf<WideLineClasses>(one, n1, two, n2);
}

void FreeLineClasses(const LineClasses& classes) { std::free(classes.block); }
void FreeLineClasses(const WideLineClasses& classes) { std::free(classes.block); }
