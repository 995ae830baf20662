// Writes the random pairs that bench/check-same runs both binaries on:
// c<number>.one and c<number>.two, and a file `checks` with one line per pair:
// its name, the configuration it runs under (plain, trailing: OSPREL.INI
// keeps trailing blanks, quiet: no progress dots) and its options.
//
//   check_gen DIRECTORY [SMALL [MEDIUM]]
//   check_gen --differential DIRECTORY COUNT
//
// The second form writes the pairs of bench/check-diff instead: d<number>.one
// and d<number>.two and a file `cases` naming them, of four kinds in turn:
// no line in common, a few lines in common, an edited copy, and a copy cut
// into blocks put in another order and edited. Lines in file two are now and
// then indented or in capitals, so that /I and /K change what is common.
//
// Small pairs (0 to 30 lines over a handful of distinct lines) reach the
// corners: empty files, one-line files, equal files, tabs, blank and
// all-blank lines, trailing blanks, capitals and bytes above 0x7F, CR LF, LF
// and lone CR ends, Ctrl-Z, NUL bytes, and limits /E around the distance.
// Medium pairs (100 to 3000 lines) run many iterations per call, so they
// carry progress dots past the first and every width of the diagonal passes.
// The output depends only on the fixed seed: the generator is splitmix64 and
// no library distribution is used.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "random.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kStems[] = {"a",     "b",    "c",    "Alpha", "alpha",  "ALPHA",
                                  "x y",   "x  y", "x\ty", "\x90",  "\x82",   "A\x90",
                                  "<NUL>", "d",    "beta", "BeTa",  "e",      "f",
                                  "zz",    "Z",    "{",    "}",     "return", "1234"};
constexpr uint32_t kStemCount = sizeof kStems / sizeof kStems[0];

// Letters a to z in capitals.
void Capitalise(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
}

// One distinct line: a stem with an indent of blanks or tabs, a case variant
// and trailing blanks, or a line of blanks only, or an empty line.
std::string PoolLine(Random& random) {
  if (random.Chance(60)) return "";
  if (random.Chance(40)) return std::string(1 + random.Below(5), random.Chance(500) ? ' ' : '\t');
  std::string stem = kStems[random.Below(kStemCount)];
  if (stem == "<NUL>") stem = std::string("a\0z", 3);
  std::string indent;
  switch (random.Below(5)) {
    case 0:
      indent = std::string(1 + random.Below(4), ' ');
      break;
    case 1:
      indent = "\t";
      break;
    case 2:
      indent = std::string(random.Below(3), ' ') + "\t" + std::string(random.Below(3), ' ');
      break;
    default:
      break;
  }
  if (random.Chance(200)) Capitalise(stem);
  std::string trailing = random.Chance(200) ? std::string(1 + random.Below(2), ' ') : "";
  return indent + stem + trailing;
}

Lines Pool(Random& random, uint32_t size) {
  Lines pool;
  for (uint32_t i = 0; i < size; ++i) pool.push_back(PoolLine(random));
  return pool;
}

Lines Draw(Random& random, const Lines& pool, uint32_t count) {
  Lines lines;
  for (uint32_t i = 0; i < count; ++i)
    lines.push_back(pool[random.Below(static_cast<uint32_t>(pool.size()))]);
  return lines;
}

// A copy of `base` with lines deleted, replaced and inserted at `perMille`.
Lines Edit(Random& random, const Lines& base, const Lines& pool, uint32_t perMille) {
  Lines lines;
  for (const std::string& line : base) {
    if (!random.Chance(perMille)) {
      lines.push_back(line);
      continue;
    }
    switch (random.Below(3)) {
      case 0:
        break;
      case 1:
        lines.push_back(pool[random.Below(static_cast<uint32_t>(pool.size()))]);
        break;
      default:
        lines.push_back(pool[random.Below(static_cast<uint32_t>(pool.size()))]);
        lines.push_back(line);
    }
  }
  return lines;
}

// The file's bytes: one line-end style per file (or mixed per line), the last
// end sometimes left off, sometimes a Ctrl-Z after the last line.
std::string Bytes(Random& random, const Lines& lines) {
  static constexpr const char* kEnds[] = {"\n", "\r\n", "\r"};
  uint32_t style = random.Below(5);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    bool last = i + 1 == lines.size();
    if (last && random.Chance(150)) break;
    bytes += kEnds[style < 3 ? style : random.Below(3)];
  }
  if (random.Chance(50)) bytes += '\x1a';
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

std::string Options(Random& random, size_t lines) {
  std::string options;
  if (random.Chance(300)) options += " /I";
  if (random.Chance(300)) options += " /K";
  if (random.Chance(100)) options += " /T" + std::to_string(2 + random.Below(63));
  if (random.Chance(250))
    options += " /E" + std::to_string(random.Below(static_cast<uint32_t>(2 * lines + 3)));
  return options;
}

const char* Configuration(Random& random) {
  uint32_t pick = random.Below(10);
  return pick < 7 ? "plain" : pick < 9 ? "trailing" : "quiet";
}

// A line of the differential pairs: a word and a number, from a pool of
// `distinct` lines that `family` keeps apart from other families.
std::string FamilyLine(Random& random, char family, uint32_t distinct) {
  static constexpr const char* kWords[] = {"int", "return", "value", "if (x)", "{", "}", "call"};
  uint32_t pick = random.Below(distinct);
  return std::string(kWords[pick % 7]) + " " + family + std::to_string(pick / 7);
}

Lines FamilyLines(Random& random, char family, uint32_t distinct, uint32_t count) {
  Lines lines;
  for (uint32_t i = 0; i < count; ++i) lines.push_back(FamilyLine(random, family, distinct));
  return lines;
}

// Now and then a line indented by a few blanks or put in capitals.
void Disguise(Random& random, Lines& lines, uint32_t perMille) {
  for (std::string& line : lines) {
    if (!random.Chance(perMille)) continue;
    if (random.Chance(500)) {
      line = std::string(1 + random.Below(4), ' ') + line;
    } else {
      Capitalise(line);
    }
  }
}

// 1 to 60 lines, 60 to 1500, or 1500 to 5000.
uint32_t DifferentialSize(Random& random) {
  uint32_t pick = random.Below(10);
  if (pick < 4) return 1 + random.Below(60);
  if (pick < 8) return 60 + random.Below(1441);
  return 1500 + random.Below(3501);
}

void WriteDifferentialPairs(const std::string& directory, int count) {
  Random random(20261222);
  std::string cases;
  for (int i = 0; i < count; ++i) {
    uint32_t distinct = 2 + random.Below(2000);
    Lines one;
    Lines two;
    switch (i % 4) {
      case 0:  // nothing in common, unless /K or /I finds it
        one = FamilyLines(random, 'a', distinct, DifferentialSize(random));
        two = FamilyLines(random, 'b', distinct, DifferentialSize(random));
        if (random.Chance(300)) {
          two = one;
          for (std::string& line : two) line.back() = 'z';
        }
        break;
      case 1: {  // a few lines in common
        one = FamilyLines(random, 'a', distinct, DifferentialSize(random));
        two = FamilyLines(random, 'b', distinct, DifferentialSize(random));
        uint32_t shared = 1 + random.Below(4);
        for (uint32_t k = 0; k < shared; ++k) {
          const std::string& line = one[random.Below(static_cast<uint32_t>(one.size()))];
          two.insert(two.begin() + random.Below(static_cast<uint32_t>(two.size()) + 1), line);
        }
        break;
      }
      case 2: {  // an edited copy
        one = FamilyLines(random, 'a', distinct, DifferentialSize(random));
        Lines pool = FamilyLines(random, random.Chance(500) ? 'a' : 'b', distinct, 50);
        two = Edit(random, one, pool, 1 + random.Below(400));
        break;
      }
      default: {  // blocks in another order, edited
        one = FamilyLines(random, 'a', distinct, DifferentialSize(random));
        std::vector<Lines> blocks(2 + random.Below(7));
        for (size_t k = 0; k < one.size(); ++k)
          blocks[random.Below(static_cast<uint32_t>(blocks.size()))].push_back(one[k]);
        for (size_t k = blocks.size(); k > 1; --k)
          std::swap(blocks[k - 1], blocks[random.Below(static_cast<uint32_t>(k))]);
        Lines moved;
        for (const Lines& block : blocks) moved.insert(moved.end(), block.begin(), block.end());
        Lines pool = FamilyLines(random, 'b', distinct, 50);
        two = Edit(random, moved, pool, random.Below(100));
        break;
      }
    }
    Disguise(random, two, random.Chance(500) ? 20 : 0);
    std::string name = "d" + std::to_string(i);
    WriteBytes(directory + "/" + name + ".one", Bytes(random, one));
    WriteBytes(directory + "/" + name + ".two", Bytes(random, two));
    cases += name + "\n";
  }
  WriteBytes(directory + "/cases", cases);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--differential") {
    WriteDifferentialPairs(argv[2], std::atoi(argv[3]));
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: check_gen DIRECTORY [SMALL [MEDIUM]]\n"
                 "       check_gen --differential DIRECTORY COUNT\n");
    return 1;
  }
  const std::string directory = argv[1];
  const int small = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int medium = argc > 3 ? std::atoi(argv[3]) : 200;
  Random random(20250101);
  std::string checks;
  for (int i = 0; i < small + medium; ++i) {
    bool isMedium = i >= small;
    uint32_t poolSize = isMedium ? 2 + random.Below(60) : 1 + random.Below(7);
    Lines pool = Pool(random, poolSize);
    uint32_t count = isMedium ? 100 + random.Below(2901) : random.Below(31);
    Lines one = Draw(random, pool, count);
    Lines two = random.Chance(600)
                    ? Edit(random, one, pool, 1 + random.Below(isMedium ? 400 : 1000))
                    : Draw(random, pool, isMedium ? 100 + random.Below(2901) : random.Below(31));
    if (random.Chance(20)) two = one;
    std::string name = "c" + std::to_string(i);
    WriteBytes(directory + "/" + name + ".one", Bytes(random, one));
    WriteBytes(directory + "/" + name + ".two", Bytes(random, two));
    checks += name + " " + Configuration(random) + Options(random, one.size() + two.size()) + "\n";
  }
  WriteBytes(directory + "/checks", checks);
  return 0;
}
