// Writes the benchmark's file pairs into a directory: <case>.one and
// <case>.two for every case, and a file `cases` naming them in table order.
// With --scale it writes the pairs at scale instead (100 000 and 1 000 000
// lines, and lines of 100 000 columns), named in `scale-cases`; they pass
// every old limit, which only the first set keeps.
//
// Every pair is accepted by osprelp: no line is longer than 2048 columns (no
// tabs are written, so columns are bytes), no file has more than 16368 lines,
// and the composite (file one's lines plus the inserted lines of a shortest
// script) stays within 16368 lines. The composite is bounded through a common
// subsequence that the pair is built with: inserted lines = N2 - LCS <=
// N2 - common, so N1 + N2 - common <= 16368 is checked for every pair.
//
// The output depends only on the fixed seeds below: the generator is its own
// (splitmix64), and no library distribution is used.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "random.h"

namespace {

constexpr int kMaxLines = 16368;
constexpr int kMaxComposite = 16368;
constexpr int kMaxColumns = 2048;

using Lines = std::vector<std::string>;

template <typename T>
void Shuffle(std::vector<T>& items, Random& random) {
  for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(i)]);
}

constexpr const char* kWords[] = {"count", "total", "index", "buffer", "length", "offset",
                                  "value", "limit", "state", "entry",  "node",   "flags",
                                  "width", "depth", "start", "result", "cursor", "block"};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// C-like functions: braces, blank lines, loop and return lines repeat often;
// declarations, calls and conditions carry numbers and are nearly unique.
class SourceText {
 public:
  explicit SourceText(uint64_t seed) : random_(seed) {}

  std::string Next() {
    if (next_ == pending_.size()) {
      pending_.clear();
      next_ = 0;
      WriteFunction();
    }
    return pending_[next_++];
  }

 private:
  std::string Word() { return kWords[random_.Below(kWordCount)]; }
  std::string Number(uint32_t bound) { return std::to_string(random_.Below(bound)); }
  void Add(int depth, const std::string& text) {
    pending_.push_back(text.empty() ? text : std::string(4 * depth, ' ') + text);
  }

  std::string Statement() {
    switch (random_.Below(4)) {
      case 0:
        return "int " + Word() + "_" + Number(1000) + " = " + Word() + "[" + Number(64) + "] + " +
               Number(100) + ";";
      case 1:
        return Word() + "_" + Number(1000) + "(" + Word() + ", " + Word() + ");";
      case 2:
        return Word() + " += " + Word() + "_" + Number(1000) + " * " + Number(16) + ";";
      default:
        return Word() + "->" + Word() + " = " + Word() + "_" + Number(1000) + ";";
    }
  }

  void WriteBlock(int depth) {
    if (random_.Chance(500)) {
      Add(depth, "for (int i = 0; i < " + Word() + "; ++i) {");
    } else {
      Add(depth, "if (" + Word() + "_" + Number(1000) + " > " + Number(100) + ") {");
    }
    int statements = 1 + static_cast<int>(random_.Below(3));
    for (int i = 0; i < statements; ++i) Add(depth + 1, Statement());
    if (random_.Chance(300)) Add(depth + 1, random_.Chance(500) ? "break;" : "continue;");
    Add(depth, "}");
  }

  void WriteFunction() {
    if (random_.Chance(250)) Add(0, "// " + Word() + " " + Word() + " " + Word() + ".");
    Add(0, "static int " + Word() + "_" + std::to_string(++serial_) + "(struct " + Word() + "* " +
               Word() + ", int n)");
    Add(0, "{");
    int groups = 2 + static_cast<int>(random_.Below(6));
    for (int group = 0; group < groups; ++group) {
      int statements = 1 + static_cast<int>(random_.Below(4));
      for (int i = 0; i < statements; ++i) Add(1, Statement());
      if (random_.Chance(600)) WriteBlock(1);
      if (group + 1 < groups && random_.Chance(400)) Add(0, "");
    }
    Add(1, random_.Chance(500) ? "return 0;" : "return " + Word() + ";");
    Add(0, "}");
    Add(0, "");
  }

  Random random_;
  Lines pending_;
  size_t next_ = 0;
  uint32_t serial_ = 0;
};

// Initialiser rows of 1984 to 2047 columns, or of `least` to least + 63.
class LongText {
 public:
  explicit LongText(uint64_t seed, size_t least = 1984) : random_(seed), least_(least) {}

  std::string Next() {
    size_t target = least_ + random_.Below(64);
    std::string line = "    " + std::string(kWords[random_.Below(kWordCount)]) + "_" +
                       std::to_string(random_.Below(100000)) + " = {";
    while (line.size() + 16 < target) {
      line += std::string(kWords[random_.Below(kWordCount)]) + std::to_string(random_.Below(1000));
      line += ", ";
    }
    line += std::to_string(random_.Below(10));
    line += "};";
    return line;
  }

 private:
  Random random_;
  size_t least_;
};

struct Pair {
  const char* name;
  Lines one;
  Lines two;
  size_t common = 0;  // length of a common subsequence the pair was built with
};

// A file-two line that equals no file-one line: no generated line carries
// this comment.
std::string Edited(const std::string& line) { return line + "  // edited"; }

// A line of the same length that differs from `line` only near its end.
std::string Touched(const std::string& line) {
  std::string touched = line;
  char& c = touched[touched.size() - 3];
  c = c == 'Q' ? 'R' : 'Q';
  return touched;
}

// File one from `base`; each of its lines is edited with the given chance:
// changed (a deletion and an insertion), deleted, or preceded in file two by
// a new line from `fresh`. Lines are taken until the composite bound is
// reached, or until file one has `lines` lines.
template <typename Base, typename Fresh>
Pair ScatteredEdits(const char* name, uint32_t perMille, Base base, Fresh fresh,
                    std::string (*change)(const std::string&), uint64_t seed, size_t lines = 0) {
  Random random(seed);
  Pair pair{name, {}, {}};
  size_t inserted = 0;
  while (lines > 0 ? pair.one.size() < lines : pair.one.size() + inserted + 2 <= kMaxComposite) {
    std::string line = base.Next();
    pair.one.push_back(line);
    if (!random.Chance(perMille)) {
      pair.two.push_back(line);
      ++pair.common;
      continue;
    }
    switch (random.Below(4)) {
      case 0:
      case 1:
        pair.two.push_back(change(line));
        ++inserted;
        break;
      case 2:
        break;
      default:
        pair.two.push_back(fresh.Next());
        pair.two.push_back(line);
        ++pair.common;
        ++inserted;
    }
  }
  return pair;
}

Lines Take(SourceText source, size_t count) {
  Lines lines;
  for (size_t i = 0; i < count; ++i) lines.push_back(source.Next());
  return lines;
}

Pair Identical() {
  Pair pair{"identical", Take(SourceText(11), kMaxLines), {}};
  pair.two = pair.one;
  pair.common = pair.one.size();
  return pair;
}

// Two halves of the composite limit, file two's lines all marked so that none
// equals a line of file one.
Pair NoCommon() {
  Pair pair{"nocommon", Take(SourceText(21), kMaxComposite / 2), {}};
  SourceText source(22);
  for (int i = 0; i < kMaxComposite / 2; ++i) pair.two.push_back(Edited(source.Next()));
  return pair;
}

// File two holds a random half of file one's lines in random order, mixed
// with as many new lines.
Pair HalfShared() {
  Random random(31);
  Pair pair{"halfshared", Take(SourceText(32), kMaxComposite / 2), {}};
  std::vector<size_t> order(pair.one.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  Shuffle(order, random);
  SourceText fresh(33);
  for (size_t i = 0; i < order.size(); ++i) {
    pair.two.push_back(i < order.size() / 2 ? pair.one[order[i]] : Edited(fresh.Next()));
  }
  Shuffle(pair.two, random);
  return pair;
}

// File one is an 8000-line block followed by the rest; file two has the rest
// first. The rest is as long as the composite limit allows: N + (N - 8000).
Pair BlockMoved() {
  constexpr size_t kBlock = 8000;
  constexpr size_t kLines = (kMaxComposite + kBlock) / 2;
  Pair pair{"blockmoved", Take(SourceText(41), kLines), {}};
  pair.two.assign(pair.one.begin() + kBlock, pair.one.end());
  pair.two.insert(pair.two.end(), pair.one.begin(), pair.one.begin() + kBlock);
  pair.common = kBlock;
  return pair;
}

// A third of file one, its first, moved to the end in file two.
Pair ThirdMoved(const char* name, size_t lines, uint64_t seed) {
  Pair pair{name, Take(SourceText(seed), lines), {}};
  const size_t third = lines / 3;
  pair.two.assign(pair.one.begin() + static_cast<std::ptrdiff_t>(third), pair.one.end());
  pair.two.insert(pair.two.end(), pair.one.begin(),
                  pair.one.begin() + static_cast<std::ptrdiff_t>(third));
  pair.common = lines - third;
  return pair;
}

void Fail(const char* name, const char* what) {
  std::fprintf(stderr, "gen: case %s: %s\n", name, what);
  std::exit(1);
}

void Check(const Pair& pair) {
  if (pair.one.size() > kMaxLines || pair.two.size() > kMaxLines) Fail(pair.name, "too many lines");
  if (pair.one.empty() || pair.two.empty()) Fail(pair.name, "empty file");
  if (pair.one.size() + pair.two.size() - pair.common > kMaxComposite) {
    Fail(pair.name, "composite may exceed its limit");
  }
  for (const Lines* lines : {&pair.one, &pair.two}) {
    for (const std::string& line : *lines) {
      if (line.size() > kMaxColumns) Fail(pair.name, "line too long");
      if (!line.empty() && line.back() == ' ') Fail(pair.name, "trailing blank");
      if (line.find_first_of("\t\r\n\x1a") != std::string::npos) Fail(pair.name, "control byte");
    }
  }
}

void WriteLines(const std::string& path, const Lines& lines) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
  }
  if (std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool scale = argc == 3 && std::string(argv[1]) == "--scale";
  if (argc != 2 && !scale) {
    std::fprintf(stderr, "usage: gen [--scale] DIRECTORY\n");
    return 1;
  }
  const std::string directory = argv[argc - 1];
  std::vector<Pair> pairs;
  if (scale) {
    for (size_t lines : {size_t{100000}, size_t{1000000}}) {
      const bool million = lines == 1000000;
      const uint64_t seed = million ? 200 : 100;
      pairs.push_back(ScatteredEdits(million ? "m-scatter0.1" : "k-scatter0.1", 1, SourceText(seed),
                                     SourceText(seed + 1), Edited, seed + 2, lines));
      pairs.push_back(ScatteredEdits(million ? "m-scatter1" : "k-scatter1", 10,
                                     SourceText(seed + 3), SourceText(seed + 4), Edited, seed + 5,
                                     lines));
      pairs.push_back(ScatteredEdits(million ? "m-scatter10" : "k-scatter10", 100,
                                     SourceText(seed + 6), SourceText(seed + 7), Edited, seed + 8,
                                     lines));
      pairs.push_back(ThirdMoved(million ? "m-moved" : "k-moved", lines, seed + 9));
    }
    pairs.push_back(ScatteredEdits("longline", 10, LongText(301, 100000), LongText(302, 100000),
                                   Touched, 303, 400));
  } else {
    pairs.push_back(ScatteredEdits("scatter1", 10, SourceText(1), SourceText(2), Edited, 3));
    pairs.push_back(ScatteredEdits("scatter10", 100, SourceText(4), SourceText(5), Edited, 6));
    pairs.push_back(ScatteredEdits("scatter30", 300, SourceText(7), SourceText(8), Edited, 9));
    pairs.push_back(NoCommon());
    pairs.push_back(HalfShared());
    pairs.push_back(BlockMoved());
    pairs.push_back(Identical());
    pairs.push_back(ScatteredEdits("longlines", 1, LongText(51), LongText(52), Touched, 53));
  }

  std::string cases;
  for (const Pair& pair : pairs) {
    if (!scale) Check(pair);
    WriteLines(directory + "/" + pair.name + ".one", pair.one);
    WriteLines(directory + "/" + pair.name + ".two", pair.two);
    cases += std::string(pair.name) + "\n";
    std::printf("%-10s %5zu %5zu lines, composite at most %zu\n", pair.name, pair.one.size(),
                pair.two.size(), pair.one.size() + pair.two.size() - pair.common);
  }
  std::FILE* list = std::fopen((directory + (scale ? "/scale-cases" : "/cases")).c_str(), "wb");
  if (list == nullptr || std::fputs(cases.c_str(), list) < 0 || std::fclose(list) != 0) {
    std::perror("cases");
    return 1;
  }
  return 0;
}
