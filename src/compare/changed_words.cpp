#include "compare/changed_words.h"

#include <algorithm>
#include <cstdlib>

#include "base/assert.h"
#include "base/characters.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/utf8.h"

namespace {

enum class WordKind : uint8_t { Blanks, Name, Other };

// A word of a line's full form: `length` bytes from `begin`; `solid` of them
// are not blanks. Blank runs compare by their length alone.
struct Word {
  int begin;
  int length;
  int solid;
  WordKind kind;
  uint32_t hash;
};

bool IsBlank(uint8_t byte) { return byte == ' ' || byte == kTab; }
bool IsNameByte(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_';
}
uint8_t Folded(uint8_t byte) {
  return settings.ignoreCase == 1 ? static_cast<uint8_t>(UpperLetter(byte)) : byte;
}

// A line cut into its words, in a buffer of its own.
struct LineWords {
  LineRef text;
  int indent;
  Word* words;
  int count;
  int solid;  // the bytes of the line that are not blanks
};

int LengthOfWordAt(const uint8_t* text, int at, int length) {
  const uint8_t first = text[at];
  int end = at + 1;
  if (IsBlank(first)) {
    while (end < length && IsBlank(text[end])) ++end;
  } else if (IsNameByte(first)) {
    while (end < length && IsNameByte(text[end])) ++end;
  } else if (first >= 0x80) {
    char32_t ch = 0;
    end = at + std::max(Utf8SequenceLength(text + at, length - at, ch), 1);
  }
  return end - at;
}

uint32_t HashOf(const uint8_t* bytes, int length) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < length; ++i) hash = (hash ^ Folded(bytes[i])) * 16777619u;
  return hash;
}

// The full form's leading blanks are one word (none under ignoreLeading),
// whether they were taken off into the indent or stayed in the text.
LineWords CutIntoWords(LineRef line) {
  const LineHeader header = HeaderOf(line);
  LineWords cut{line, header.indent, nullptr, 0, 0};
  cut.words = static_cast<Word*>(
      CheckedMalloc(sizeof(Word) * static_cast<size_t>(header.indent + header.length + 1)));
  int at = 0;
  while (at < header.length && IsBlank(line[at])) ++at;
  if (at + header.indent > 0 && settings.ignoreLeading == 0)
    cut.words[cut.count++] = Word{0, at + header.indent, 0, WordKind::Blanks, 0};
  while (at < header.length) {
    const int length = LengthOfWordAt(line, at, header.length);
    const WordKind kind = IsBlank(line[at])      ? WordKind::Blanks
                          : IsNameByte(line[at]) ? WordKind::Name
                                                 : WordKind::Other;
    const int solid = kind == WordKind::Blanks ? 0 : length;
    const uint32_t hash = kind == WordKind::Blanks ? 0 : HashOf(line + at, length);
    cut.words[cut.count++] = Word{header.indent + at, length, solid, kind, hash};
    cut.solid += solid;
    at += length;
  }
  return cut;
}

void FreeWords(const LineWords& cut) { std::free(cut.words); }

bool WordsEqual(const LineWords& one, const Word& a, const LineWords& two, const Word& b) {
  if (a.kind != b.kind || a.length != b.length || a.hash != b.hash) return false;
  if (a.kind == WordKind::Blanks) return true;
  const uint8_t* textOne = one.text + (a.begin - one.indent);
  const uint8_t* textTwo = two.text + (b.begin - two.indent);
  for (int i = 0; i < a.length; ++i)
    if (Folded(textOne[i]) != Folded(textTwo[i])) return false;
  return true;
}

// Myers' greedy O(ND) search over the words, keeping the furthest point of
// every diagonal after each edit so that the script can be read back; the
// words it deletes from `one` and inserts from `two` are flagged. Returns
// false when more than kMaxWordEdits edits would be needed; `work` grows by
// the steps taken.
struct WordScript {
  uint8_t* deletedOne;  // one flag per word of `one`
  uint8_t* insertedTwo;
};

int Snake(const LineWords& one, const LineWords& two, int x, int y) {
  while (x < one.count && y < two.count && WordsEqual(one, one.words[x], two, two.words[y])) {
    ++x;
    ++y;
  }
  return x;
}

// Rounds d = 0, 1, ... store the furthest x of diagonals -d..d at
// trace[d * d + d + k].
bool FindWordScript(const LineWords& one, const LineWords& two, WordScript& script,
                    long long& work) {
  const int n = one.count;
  const int m = two.count;
  const int limit = std::min(n + m, kMaxWordEdits);
  int rounds = std::min(limit + 1, 16);
  auto slotsFor = [](int count) { return sizeof(int) * static_cast<size_t>(count) * count; };
  int* trace = static_cast<int*>(CheckedMalloc(slotsFor(rounds)));
  auto at = [&trace](int d, int k) -> int& { return trace[d * d + d + k]; };
  int last = -1;
  for (int d = 0; d <= limit && last < 0; ++d) {
    if (d == rounds) {
      rounds = std::min(2 * rounds, limit + 1);
      trace = static_cast<int*>(CheckedRealloc(trace, slotsFor(rounds)));
    }
    for (int k = -d; k <= d; k += 2) {
      int x = 0;
      if (d > 0) {
        const bool down = k == -d || (k != d && at(d - 1, k - 1) < at(d - 1, k + 1));
        x = down ? at(d - 1, k + 1) : at(d - 1, k - 1) + 1;
      }
      if (x < 0 || x > n || x - k > m || x - k < 0) {
        at(d, k) = -1;
        continue;
      }
      x = Snake(one, two, x, x - k);
      at(d, k) = x;
      if (x == n && x - k == m) {
        last = d;
        break;
      }
    }
    work += n + m;
  }
  if (last >= 0) {
    int x = n;
    int y = m;
    for (int d = last; d > 0; --d) {
      const int k = x - y;
      const bool down = k == -d || (k != d && at(d - 1, k - 1) < at(d - 1, k + 1));
      const int previousK = down ? k + 1 : k - 1;
      const int previousX = at(d - 1, previousK);
      const int previousY = previousX - previousK;
      if (down) {
        script.insertedTwo[previousY] = 1;
      } else {
        script.deletedOne[previousX] = 1;
      }
      x = previousX;
      y = previousY;
    }
  }
  std::free(trace);
  return last >= 0;
}

// The words' flags in a buffer of their own.
struct ScriptOf {
  WordScript script;
  bool found;
};

ScriptOf ScriptBetween(const LineWords& one, const LineWords& two, long long& work) {
  auto* flags = static_cast<uint8_t*>(
      CheckedMalloc(static_cast<size_t>(one.count) + static_cast<size_t>(two.count) + 1));
  std::fill(flags, flags + one.count + two.count, 0);
  WordScript script{flags, flags + one.count};
  const bool found = FindWordScript(one, two, script, work);
  return ScriptOf{script, found};
}

void FreeScript(const ScriptOf& result) { std::free(result.script.deletedOne); }

// The text (bytes other than blanks) that the script keeps of `one`.
int SharedText(const LineWords& one, const WordScript& script) {
  int shared = 0;
  for (int i = 0; i < one.count; ++i)
    if (script.deletedOne[i] == 0) shared += one.words[i].solid;
  return shared;
}

bool HalfShared(int shared, int solidOne, int solidTwo) {
  return 2 * shared >= solidOne && 2 * shared >= solidTwo;
}

// Bytes other than blanks counted in 32 classes (a byte's low five bits,
// which a letter and its capital share): no two lines share more text than
// the sum over the classes of the smaller count.
struct TextProfile {
  uint16_t counts[32];
  int solid;
};

TextProfile ProfileOf(LineRef line) {
  TextProfile profile{};
  const int length = LineLength(line);
  for (int i = 0; i < length; ++i) {
    if (IsBlank(line[i])) continue;
    ++profile.counts[line[i] & 31];
    ++profile.solid;
  }
  return profile;
}

bool MayShareHalf(const TextProfile& one, const TextProfile& two) {
  if (2 * std::min(one.solid, two.solid) < std::max(one.solid, two.solid)) return false;
  int bound = 0;
  for (int i = 0; i < 32; ++i) bound += std::min(one.counts[i], two.counts[i]);
  return HalfShared(bound, one.solid, two.solid);
}

bool ResembleByScript(LineRef lineOne, LineRef lineTwo, long long& work) {
  const LineWords one = CutIntoWords(lineOne);
  const LineWords two = CutIntoWords(lineTwo);
  work += one.count + two.count;
  const ScriptOf result = ScriptBetween(one, two, work);
  const bool resemble =
      result.found && HalfShared(SharedText(one, result.script), one.solid, two.solid);
  FreeScript(result);
  FreeWords(one);
  FreeWords(two);
  return resemble;
}

// The words of a line other than blank runs, by hash: no script keeps more
// of two lines' text than the words their bags have in common.
struct BagEntry {
  uint32_t hash;
  int solid;
};
struct WordBag {
  BagEntry* entries;
  int count;
};

WordBag BagOf(LineRef line) {
  const LineWords cut = CutIntoWords(line);
  WordBag bag{
      static_cast<BagEntry*>(CheckedMalloc(sizeof(BagEntry) * static_cast<size_t>(cut.count + 1))),
      0};
  for (int i = 0; i < cut.count; ++i)
    if (cut.words[i].solid > 0) bag.entries[bag.count++] = {cut.words[i].hash, cut.words[i].solid};
  std::sort(bag.entries, bag.entries + bag.count,
            [](const BagEntry& a, const BagEntry& b) { return a.hash < b.hash; });
  FreeWords(cut);
  return bag;
}

int BagsShare(const WordBag& one, const WordBag& two) {
  int shared = 0;
  for (int i = 0, j = 0; i < one.count && j < two.count;) {
    if (one.entries[i].hash < two.entries[j].hash) {
      ++i;
    } else if (two.entries[j].hash < one.entries[i].hash) {
      ++j;
    } else {
      shared += std::min(one.entries[i++].solid, two.entries[j++].solid);
    }
  }
  return shared;
}

// One change's lines with their profiles, the bags of the block being
// paired (null outside one), and the work left for deciding whether two
// lines resemble.
struct PairingRun {
  const LineRef* deleted;
  const LineRef* inserted;
  const TextProfile* profilesOne;
  const TextProfile* profilesTwo;
  const WordBag* bagsOne;  // from the block's first deleted line
  const WordBag* bagsTwo;  // from the block's first inserted line
  int firstOne;
  int firstTwo;
  long long workLeft;
};

bool Resemble(PairingRun& run, int one, int two) {
  const TextProfile& profileOne = run.profilesOne[one];
  const TextProfile& profileTwo = run.profilesTwo[two];
  if (run.workLeft <= 0 || !MayShareHalf(profileOne, profileTwo)) return false;
  long long work = 32;
  bool resemble = true;
  if (run.bagsOne != nullptr) {
    const WordBag& bagOne = run.bagsOne[one - run.firstOne];
    const WordBag& bagTwo = run.bagsTwo[two - run.firstTwo];
    work += bagOne.count + bagTwo.count;
    resemble = HalfShared(BagsShare(bagOne, bagTwo), profileOne.solid, profileTwo.solid);
  }
  if (resemble) resemble = ResembleByScript(run.deleted[one], run.inserted[two], work);
  run.workLeft -= work;
  return resemble;
}

bool PairsOneToOne(PairingRun& run, int count) {
  for (int i = 0; i < count; ++i)
    if (!Resemble(run, i, i)) return false;
  return true;
}

// The most pairs of resembling lines among deleted lines firstOne to
// pastOne - 1 and inserted lines firstTwo to pastTwo - 1, by the longest
// common subsequence's table over "resembles"; written from `pairs` on.
int PairBlock(PairingRun& run, int firstOne, int pastOne, int firstTwo, int pastTwo,
              LinePair* pairs) {
  const int rows = pastOne - firstOne;
  const int columns = pastTwo - firstTwo;
  auto* bags =
      static_cast<WordBag*>(CheckedMalloc(sizeof(WordBag) * static_cast<size_t>(rows + columns)));
  for (int i = 0; i < rows; ++i) bags[i] = BagOf(run.deleted[firstOne + i]);
  for (int j = 0; j < columns; ++j) bags[rows + j] = BagOf(run.inserted[firstTwo + j]);
  run.bagsOne = bags;
  run.bagsTwo = bags + rows;
  run.firstOne = firstOne;
  run.firstTwo = firstTwo;
  const size_t width = static_cast<size_t>(columns) + 1;
  const size_t cells = (static_cast<size_t>(rows) + 1) * width;
  auto* best = static_cast<int*>(CheckedMalloc(sizeof(int) * cells));
  auto* match = static_cast<uint8_t*>(CheckedMalloc(cells));
  std::fill(best, best + cells, 0);
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) {
      const size_t cell = static_cast<size_t>(i) * width + static_cast<size_t>(j);
      const bool resemble = Resemble(run, firstOne + i - 1, firstTwo + j - 1);
      match[cell] = resemble ? 1 : 0;
      best[cell] =
          std::max({best[cell - width], best[cell - 1], resemble ? best[cell - width - 1] + 1 : 0});
    }
  }
  int count = best[cells - 1];
  const int found = count;
  for (int i = rows, j = columns; i > 0 && j > 0;) {
    const size_t cell = static_cast<size_t>(i) * width + static_cast<size_t>(j);
    if (match[cell] == 1 && best[cell] == best[cell - width - 1] + 1) {
      pairs[--count] = LinePair{firstOne + i - 1, firstTwo + j - 1};
      --i;
      --j;
    } else if (best[cell] == best[cell - width]) {
      --i;
    } else {
      --j;
    }
  }
  OSPREL_ASSERT(count == 0);
  for (int i = 0; i < rows + columns; ++i) std::free(bags[i].entries);
  std::free(bags);
  std::free(best);
  std::free(match);
  return found;
}

TextProfile* ProfilesOf(const LineRef* lines, int count) {
  auto* profiles = static_cast<TextProfile*>(
      CheckedMalloc(sizeof(TextProfile) * static_cast<size_t>(std::max(count, 1))));
  for (int i = 0; i < count; ++i) profiles[i] = ProfileOf(lines[i]);
  return profiles;
}

// Deciding which lines of one change resemble may take this many steps per
// byte of its lines, and a fixed allowance besides; two lines not yet
// decided when it is spent do not resemble.
constexpr long long kWorkPerByte = 64;
constexpr long long kWorkAllowance = 1 << 22;

long long WorkFor(const LineRef* lines, int count) {
  long long bytes = 0;
  for (int i = 0; i < count; ++i) bytes += LineIndent(lines[i]) + LineLength(lines[i]);
  return bytes;
}

}  // namespace

bool LinesResemble(LineRef lineOne, LineRef lineTwo) {
  long long work = 0;
  return MayShareHalf(ProfileOf(lineOne), ProfileOf(lineTwo)) &&
         ResembleByScript(lineOne, lineTwo, work);
}

int PairChangedLines(const LineRef* deleted, int deletedCount, const LineRef* inserted,
                     int insertedCount, LinePair* pairs) {
  if (deletedCount == 0 || insertedCount == 0) return 0;
  TextProfile* profilesOne = ProfilesOf(deleted, deletedCount);
  TextProfile* profilesTwo = ProfilesOf(inserted, insertedCount);
  PairingRun run{deleted,
                 inserted,
                 profilesOne,
                 profilesTwo,
                 nullptr,
                 nullptr,
                 0,
                 0,
                 kWorkAllowance + kWorkPerByte * (WorkFor(deleted, deletedCount) +
                                                  WorkFor(inserted, insertedCount))};
  int count = 0;
  if (deletedCount == insertedCount && PairsOneToOne(run, deletedCount)) {
    for (int i = 0; i < deletedCount; ++i) pairs[i] = LinePair{i, i};
    count = deletedCount;
  } else {
    const int longer = std::max(deletedCount, insertedCount);
    const int blocks = (longer + kPairingBlock - 1) / kPairingBlock;
    for (int block = 0; block < blocks; ++block) {
      auto cut = [block, blocks](int lines) {
        return static_cast<int>(static_cast<long long>(lines) * block / blocks);
      };
      auto end = [block, blocks](int lines) {
        return static_cast<int>(static_cast<long long>(lines) * (block + 1) / blocks);
      };
      count += PairBlock(run, cut(deletedCount), end(deletedCount), cut(insertedCount),
                         end(insertedCount), pairs + count);
    }
  }
  std::free(profilesOne);
  std::free(profilesTwo);
  return count;
}

namespace {

// The flagged words as spans, adjacent ones joined.
int SpansOf(const LineWords& cut, const uint8_t* flags, TextSpan* spans) {
  int count = 0;
  for (int i = 0; i < cut.count; ++i) {
    if (flags[i] == 0) continue;
    const Word& word = cut.words[i];
    if (count > 0 && spans[count - 1].end == word.begin) {
      spans[count - 1].end = word.begin + word.length;
    } else {
      spans[count++] = TextSpan{word.begin, word.begin + word.length};
    }
  }
  return count;
}

}  // namespace

bool MarkChangedWords(LineRef lineOne, LineRef lineTwo, WordMarks& marks) {
  const LineWords one = CutIntoWords(lineOne);
  const LineWords two = CutIntoWords(lineTwo);
  long long work = 0;
  const ScriptOf result = ScriptBetween(one, two, work);
  marks.oneCount = result.found ? SpansOf(one, result.script.deletedOne, marks.one) : 0;
  marks.twoCount = result.found ? SpansOf(two, result.script.insertedTwo, marks.two) : 0;
  FreeScript(result);
  FreeWords(one);
  FreeWords(two);
  return result.found;
}
