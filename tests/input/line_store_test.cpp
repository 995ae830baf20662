#include "input/line_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "input/input_file.h"
#include "input/loader.h"
#include "support/run_binary.h"

namespace {

using namespace std::string_literals;
using ::testing::ExitedWithCode;

// Owns a copy of the text, so it can be compared after the data areas are freed.
struct Line {
  int indent;
  std::string text;
  bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out) {
  *out << "{" << line.indent << ", \"" << line.text << "\"}";
}

struct Loaded {
  std::vector<Line> lines;
  std::vector<size_t> used;      // of each data area, in chain order
  std::vector<size_t> capacity;  // what each data area holds after trimming
};

std::vector<Line> LinesOf(const std::vector<LineRef>& table) {
  std::vector<Line> lines;
  for (LineRef line : table) {
    // The length comes from the record and not from a terminator, so NUL bytes in a line survive.
    lines.push_back({LineIndent(line), std::string(reinterpret_cast<const char*>(line),
                                                   static_cast<size_t>(LineLength(line)))});
  }
  return lines;
}

// Loads the file, builds its table and checks that the records lie back to
// back from the start of each data area, none crossing an area's end; then
// frees the data areas.
Loaded LoadOnce(const std::string& path) {
  TextBlock* first = NewTextBlock();
  int count = LoadFile(path.c_str(), "in.txt", first);
  Loaded loaded;
  std::vector<uint8_t*> areas;
  for (TextBlock* block = first; block != nullptr; block = block->next) {
    areas.push_back(block->data);
    loaded.used.push_back(block->used);
    loaded.capacity.push_back(malloc_usable_size(block->data));
  }
  std::vector<LineRef> table(static_cast<size_t>(count));
  BuildLineTable(table.data(), count, first);

  size_t area = 0;
  size_t offset = 0;
  for (LineRef line : table) {
    if (offset == loaded.used[area]) {
      if (++area == areas.size()) {
        ADD_FAILURE() << "more lines than records";
        break;
      }
      offset = 0;
    }
    EXPECT_EQ(line, areas[area] + offset + sizeof(LineHeader));
    offset += sizeof(LineHeader) + static_cast<size_t>(LineLength(line));
    EXPECT_LE(offset, loaded.used[area]);
  }
  loaded.lines = LinesOf(table);
  EXPECT_EQ(area + 1, areas.size());
  EXPECT_EQ(offset, loaded.used.back());
  // BuildLineTable frees an area that holds nothing (an empty file's).
  for (size_t i = 0; i < areas.size(); ++i)
    if (loaded.used[i] > 0) std::free(areas[i]);
  return loaded;
}

// The file read in chunks and mapped whole: both must store the same.
Loaded LoadPath(const std::string& path) {
  mapInputFiles = false;
  Loaded read = LoadOnce(path);
  mapInputFiles = true;
  Loaded mapped = LoadOnce(path);
  EXPECT_EQ(mapped.lines, read.lines);
  EXPECT_EQ(mapped.used, read.used);
  return mapped;
}

// Both ways of reading end the run with `message`.
void ExpectLoadEnds(const std::string& path, const std::string& message) {
  for (bool mapped : {false, true}) {
    mapInputFiles = mapped;
    EXPECT_EXIT(LoadOnce(path), ExitedWithCode(2), message) << (mapped ? "mapped" : "read");
  }
  // Back to the value SetUp gives, for loads later in the same test.
  mapInputFiles = true;
}

std::vector<Line> LoadBytes(const std::string& bytes) {
  TempDir dir;
  return LoadPath(dir.Write("in.txt", bytes)).lines;
}

// Lines without indent.
std::vector<Line> Plain(const std::vector<std::string>& texts) {
  std::vector<Line> lines;
  for (const std::string& text : texts) lines.push_back({0, text});
  return lines;
}

class LineStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    mapInputFiles = true;
  }
  TempDir dir;
};

TEST_F(LineStoreTest, LineEndsAndCtrlZ) {
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // LF CR counts as two line ends, hence the empty line in "a\n\rb". Blanks before Ctrl-Z still
  // form a line, stored empty. The literals with Ctrl-Z are split because a hex escape would take
  // the letters d, e and f after it as digits, and the s suffix keeps the NUL bytes.
  const Row rows[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb\r", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\r\n", {"", ""}},
      {"abc\x1a"
       "def",
       {"abc"}},
      {"abc\r\n\x1a", {"abc"}},
      {"abc\r\x1a\r\nxyz", {"abc"}},
      {"a\n\x1a\nb", {"a"}},
      {"a\n   \x1a", {"a", ""}},
      {"a\0b\xff\x80\x7f\r\n\0"s, {"a\0b\xff\x80\x7f"s, "\0"s}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(LoadBytes(row.bytes), Plain(row.lines));
  }
}

// The last byte of the first chunk and the first of the second straddle the
// chunk boundary: lines of x, then a line of z that ends the chunk.
TEST_F(LineStoreTest, LineEndsAcrossTheChunkBoundary) {
  // One line of 100 bytes fewer than would fit, which leaves 100 to 199 characters for z: never
  // none, and far below the column limit.
  constexpr int kLinesOfX = (kChunkSize - 1) / 100 - 1;
  std::string head;
  for (int i = 0; i < kLinesOfX; ++i) head += std::string(99, 'x') + "\n";
  const std::string z(kChunkSize - 1 - head.size(), 'z');
  head += z;
  ASSERT_EQ(head.size(), size_t{kChunkSize - 1});
  struct Row {
    std::string tail;
    std::vector<std::string> lines;  // after the lines of x
  };
  // The first byte of each tail is the last of the chunk, so "\r\n" is split between two chunks.
  // For the tab, z starts its line and its size is the column reached; a z that ends on a tab stop
  // gets a full 8 blanks.
  const Row rows[] = {
      {"\r\nend", {z, "end"}},
      {"\r\n", {z}},
      {"\r", {z}},
      {"\r\rend", {z, "", "end"}},
      {"\n\nend", {z, "", "end"}},
      {"\n\x1a"
       "end",
       {z}},
      {"y\r\nend", {z + "y", "end"}},
      {"y\x1a", {z + "y"}},
      {"\tend", {z + std::string(8 - z.size() % 8, ' ') + "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.tail));
    std::vector<Line> expected = Plain(std::vector<std::string>(kLinesOfX, std::string(99, 'x')));
    for (const Line& line : Plain(row.lines)) expected.push_back(line);
    EXPECT_EQ(LoadBytes(head + row.tail), expected);
  }
}

// A file of no lines unless LIMITS YES refuses it.
TEST_F(LineStoreTest, EmptyFile) {
  for (const std::string& bytes : {""s, "\x1a"s, "\x1a\r\nabc"s}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::string path = dir.Write("in.txt", bytes);
    EXPECT_EQ(LoadPath(path).lines, std::vector<Line>{});
    settings.limits = 1;
    ExpectLoadEnds(path, "^File in.txt is empty\n$");
    settings.limits = 0;
  }
}

TEST_F(LineStoreTest, TabsAndBlanks) {
  struct Row {
    int tabWidth, stripTrailing;
    std::string bytes;
    Line line;
  };
  // In " \t x" the blank takes column 0, the tab fills up to column 8 and the next blank makes the
  // indent 9. At width 3 a tab adds one blank after "ab" and three after "abc". Blanks made by a
  // tab are stripped like typed ones, and a line of nothing but blanks has indent 0 even when
  // trailing blanks are kept.
  const Row rows[] = {
      {8, 1, "a\tb", {0, "a       b"}}, {8, 1, "\tx", {8, "x"}},
      {8, 1, " \t x", {9, "x"}},        {3, 1, "ab\tc", {0, "ab c"}},
      {3, 1, "abc\tx", {0, "abc   x"}}, {8, 1, "   x   ", {3, "x"}},
      {8, 0, "   x   ", {3, "x   "}},   {8, 1, "x\t", {0, "x"}},
      {8, 0, "x\t", {0, "x       "}},   {8, 1, " a b ", {1, "a b"}},
      {8, 1, "     ", {0, ""}},         {8, 0, "     ", {0, ""}},
      {8, 0, "\t\t", {0, ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes) + " tab " + std::to_string(row.tabWidth) +
                 " strip " + std::to_string(row.stripTrailing));
    settings.tabWidth = static_cast<int16_t>(row.tabWidth);
    settings.stripTrailing = static_cast<uint8_t>(row.stripTrailing);
    EXPECT_EQ(LoadBytes(row.bytes + "\r\n"), std::vector<Line>{row.line});
  }
}

TEST_F(LineStoreTest, LinesUpTo2048ColumnsAreAccepted) {
  // Keeps the blank that the tab adds below: at column 2047 it is a single one and fills column
  // 2048 exactly.
  settings.stripTrailing = 0;
  std::string full(kMaxColumns, 'a');
  EXPECT_EQ(LoadBytes(full + "\r\n" + full), Plain({full, full}));
  EXPECT_EQ(LoadBytes(std::string(2047, 'a') + "\t"), Plain({std::string(2047, 'a') + " "}));
  EXPECT_EQ(LoadBytes(std::string(kMaxColumns, ' ') + "\nx"), Plain({"", "x"}));
}

TEST_F(LineStoreTest, LongerLinesEndTheRun) {
  struct Row {
    int tabWidth;
    std::string line;
  };
  const Row rows[] = {
      {8, std::string(2049, 'a')},
      {8, std::string(kMaxColumns, 'a') + "\t"},
      {3, std::string(2046, 'a') + "\t"},
      {8, "\t" + std::string(2041, 'a')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line.size());
    settings.tabWidth = static_cast<int16_t>(row.tabWidth);
    std::string path = dir.Write("in.txt", "one\r\n\ttwo\r\n" + row.line + "\r\nfour\r\n");
    settings.limits = 1;
    ExpectLoadEnds(path, "^Line 3 in file in.txt exceeds 2048 characters\n$");
    settings.limits = 0;
    EXPECT_EQ(LoadPath(path).lines.size(), size_t{4});
  }
}

// Without the limits a line may pass a chunk and a data area many times
// over, and keeps its tabs' columns: read in chunks and mapped alike.
TEST_F(LineStoreTest, LinesOfAnyLength) {
  settings.stripTrailing = 0;
  const std::string longText = std::string(100000, 'a') + "\tb" + std::string(70000, 'c');
  auto expanded = [](int blanks) {
    return std::string(100000, 'a') + std::string(static_cast<size_t>(blanks), ' ') + "b" +
           std::string(70000, 'c');
  };
  const std::string path = dir.Write("in.txt", "x\n  " + longText + "\r\n\tz\n" + longText);
  // Indented by two, the tab stands at column 100002.
  const std::vector<Line> expected = {{0, "x"}, {2, expanded(6)}, {8, "z"}, {0, expanded(8)}};
  EXPECT_TRUE(LoadPath(path).lines == expected);
}

TEST_F(LineStoreTest, LineCountLimit) {
  std::string full;
  for (int i = 0; i < kMaxLines; ++i) full += "\r\n";
  settings.limits = 1;
  EXPECT_EQ(LoadBytes(full).size(), size_t{kMaxLines});
  EXPECT_EQ(LoadBytes(full + "\x1a" + "x").size(), size_t{kMaxLines});
  for (const std::string& more : {"\r\n"s, "x"s}) {
    std::string path = dir.Write("in.txt", full + more);
    ExpectLoadEnds(path, "^File in.txt contains more than 16368 lines\n$");
  }
  settings.limits = 0;
  std::string many;
  for (int i = 0; i < 100000; ++i) many += std::to_string(i) + "\n";
  std::vector<Line> lines = LoadBytes(many);
  ASSERT_EQ(lines.size(), size_t{100000});
  EXPECT_EQ(lines.back().text, "99999");
}

// Makes lines that can be told apart: Numbered(3, 5) is "3dddd". A length shorter than the number
// cuts it, so Numbered(300, 1) is "3".
std::string Numbered(int number, int length) {
  std::string line = std::to_string(number);
  line.resize(static_cast<size_t>(length), static_cast<char>('a' + number % 26));
  return line;
}

TEST_F(LineStoreTest, RecordsFillSeveralDataAreas) {
  constexpr int kFullRecord = 8 + kMaxColumns;
  // Seven full records leave room for exactly one of 1920 characters; a
  // record longer than an area gets one of its own.
  std::vector<std::string> texts;
  for (int i = 0; i < 7; ++i) texts.push_back(Numbered(i, kMaxColumns));
  texts.push_back(Numbered(7, kBlockSize - 7 * kFullRecord - 8));
  for (int i = 8; i < 21; ++i) texts.push_back(Numbered(i, kMaxColumns));
  texts.push_back("last");
  texts.push_back(Numbered(22, 2 * kBlockSize));
  texts.push_back("after");
  std::string bytes;
  for (const std::string& text : texts) bytes += text + "\r\n";

  Loaded loaded = LoadPath(dir.Write("in.txt", bytes));
  EXPECT_EQ(loaded.lines, Plain(texts));
  EXPECT_EQ(loaded.used, (std::vector<size_t>{kBlockSize, 7 * kFullRecord, 6 * kFullRecord + 12,
                                              8 + 2 * kBlockSize, 8 + 5}));
  // Each area is trimmed to what it uses, give or take the allocator's rounding.
  for (size_t i = 0; i < loaded.used.size(); ++i) {
    EXPECT_LT(loaded.capacity[i], loaded.used[i] + 64);
  }
}

TEST_F(LineStoreTest, RecordsOfMixedLengthsAcrossAreas) {
  std::vector<Line> expected;
  std::string bytes;
  for (int i = 0; i < 400; ++i) {
    int indent = i % 5;
    // 37 and 300 have no common factor, so the first 300 lines take each length from 1 to 300
    // once.
    std::string text = Numbered(i, 1 + (i * 37) % 300);
    expected.push_back({indent, text});
    bytes += std::string(static_cast<size_t>(indent), ' ') + text + "\n";
  }
  Loaded loaded = LoadPath(dir.Write("in.txt", bytes));
  EXPECT_EQ(loaded.lines, expected);
  EXPECT_GT(loaded.used.size(), size_t{3});
}

// File one loaded for sharing, then file two with it, as the run loads them.
struct LoadedPair {
  std::vector<Line> one, two;
  int sharedLines = 0;
  int reusedLines = 0;  // lines after the shared ones that take a record of file one
  int reusedRuns = 0;   // the runs of file one's lines they were handed over as
  size_t bytesTwo = 0;  // of file two's data areas
};

// The data areas of a chain that hold records, to be freed once its lines
// are read (BuildLineTable frees one that holds none).
std::vector<uint8_t*> AreasOf(const TextBlock* first) {
  std::vector<uint8_t*> areas;
  for (const TextBlock* block = first; block != nullptr; block = block->next) {
    // Listing an area without records would free it a second time in LoadShared.
    if (block->used > 0) areas.push_back(block->data);
  }
  return areas;
}

LoadedPair LoadShared(const std::string& pathOne, const std::string& pathTwo) {
  PrefixSharing sharing;
  TextBlock* first = NewTextBlock();
  int count = LoadFile(pathOne.c_str(), "one.txt", first, &sharing);
  std::vector<uint8_t*> areas = AreasOf(first);
  std::vector<LineRef> tableOne(static_cast<size_t>(count));
  BuildLineTable(tableOne.data(), count, first, &sharing);
  sharing.tableOne = tableOne.data();
  sharing.countOne = count;
  first = NewTextBlock();
  count = LoadFile(pathTwo.c_str(), "two.txt", first, &sharing);
  EXPECT_EQ(sharing.bytesOne.data, nullptr) << "file one's bytes stay mapped";
  size_t bytesTwo = 0;
  for (const TextBlock* block = first; block != nullptr; block = block->next)
    bytesTwo += block->used;
  for (uint8_t* area : AreasOf(first)) areas.push_back(area);
  std::vector<LineRef> tableTwo(static_cast<size_t>(count));
  const int runs = sharing.runCount;
  BuildLineTable(tableTwo.data(), count, first, &sharing);
  EXPECT_TRUE(sharing.runs == nullptr && sharing.runCount == 0) << "the runs stay handed over";
  for (int i = 0; i < sharing.sharedLines; ++i) EXPECT_EQ(tableTwo[i], tableOne[i]) << i;
  const std::set<LineRef> recordsOne(tableOne.begin(), tableOne.end());
  int reused = 0;
  for (int i = sharing.sharedLines; i < count; ++i) reused += recordsOne.count(tableTwo[i]) > 0;
  LoadedPair loaded{LinesOf(tableOne), LinesOf(tableTwo), sharing.sharedLines, reused, runs,
                    bytesTwo};
  for (uint8_t* area : areas) std::free(area);
  return loaded;
}

struct SharingCase {
  std::string one, two;
  int sharedLines;
};

// File two stores what it would store alone, and shares its lines that end
// where both files' bytes still agree; a CR at the last common byte might
// begin a CR LF in one file only, so its line is read anew. Files that agree
// to their last byte share every line.
TEST_F(LineStoreTest, FileTwoSharesTheLinesOfTheCommonStart) {
  const SharingCase cases[] = {
      {"a\nb\n", "a\nb\n", 2},
      {"a\nb", "a\nb", 2},
      {"a\nb", "a\nbc", 1},
      {"a\r", "a\r", 1},
      {"a\r", "a\r\n", 0},
      {"a\nb\n", "a\nb\nc\n", 2},
      {"a\nb\nc\n", "a\nb\n", 2},
      {"abc\nxyz\n", "abc\nxyQ\n", 1},
      {"x\n", "y\n", 0},
      {"a\rb\n", "a\r\nb\n", 0},
      {"a\r\nx\n", "a\r\ny\n", 1},
      {"a\rb\rc", "a\rb\rd", 1},
      {"a\n\x1a"
       "b\n",
       "a\n\x1a"
       "b\n",
       1},
      {"\tx  \n y\t\n", "\tx  \n y\t\n", 2},
      {"a\n", "\x1a", 0},
      // File two's first own line is longer than a data area.
      {"a\n" + std::string(kBlockSize, 'l') + "\n", "a\n" + std::string(kBlockSize, 'l') + "z\n",
       1},
  };
  for (const SharingCase& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.one) + " / " + testing::PrintToString(test.two));
    std::string pathOne = dir.Write("one.txt", test.one);
    std::string pathTwo = dir.Write("two.txt", test.two);
    if (test.two == "\x1a") {
      settings.limits = 1;
      EXPECT_EXIT(LoadShared(pathOne, pathTwo), ExitedWithCode(2), "^File two.txt is empty\n$");
      settings.limits = 0;
    }
    LoadedPair loaded = LoadShared(pathOne, pathTwo);
    EXPECT_EQ(loaded.two, LoadBytes(test.two));
    EXPECT_EQ(loaded.sharedLines, test.sharedLines);
  }
}

// Random files of line ends, blanks, tabs and Ctrl-Z, file two beginning as
// file one does for a random length: file two's lines are those it has alone.
TEST_F(LineStoreTest, SharedLinesAreTheLinesFileTwoHasAlone) {
  // The fixed seed repeats the same rounds on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '\n', '\x1a'};
  auto text = [&](size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
    return bytes;
  };
  for (int round = 0; round < 400; ++round) {
    // The leading "a" keeps file one from being empty, which would end the process; the test two
    // lines down skips such a file two.
    std::string one = "a" + text(random() % 40);
    // The cut may fall at the very end and the tail may be empty, so file two can also equal file
    // one.
    std::string two = one.substr(0, random() % (one.size() + 1)) + text(random() % 6);
    if (two.empty() || two[0] == '\x1a') continue;
    SCOPED_TRACE(testing::PrintToString(one) + " / " + testing::PrintToString(two));
    LoadedPair loaded = LoadShared(dir.Write("one.txt", one), dir.Write("two.txt", two));
    EXPECT_EQ(loaded.two, LoadBytes(two));
    if (one == two) {
      EXPECT_EQ(loaded.sharedLines, static_cast<int>(loaded.two.size()));
    }
  }
}

struct ReuseCase {
  const char* what;
  std::string two;
  int sharedWhenMapped;
  int reusedAtLeast;  // of file two's lines after the shared ones
  int storedAtMost;   // lines file two stores itself
  int runsAtMost;     // of reused lines
};

// File two's lines that equal a line of file one take its record, found
// past changes, deletions, insertions and a block moved, whether the files
// are mapped (and share their common start) or read in chunks. A line that
// differs only in its indent is stored again; one whose tab expands to file
// one's blanks is not.
TEST_F(LineStoreTest, FileTwoTakesTheRecordsOfLinesFileOneHas) {
  std::vector<std::string> lines;
  for (int i = 0; i < 600; ++i)
    lines.push_back("line " + std::to_string(i) + " of file one's text");
  lines[300] = "        " + lines[300];
  auto join = [&](int first, int last) {
    std::string text;
    for (int i = first; i < last; ++i) text += lines[static_cast<size_t>(i)] + "\n";
    return text;
  };
  const std::string one = join(0, 600);
  std::string edited = join(0, 10) + "changed\n" + join(11, 50) + join(51, 100) + "new\n" +
                       join(100, 200) + " " + lines[200] + "\n" + join(201, 300) + "\t" +
                       lines[300].substr(8) + "\n" + join(301, 600);
  std::string alternating;
  for (int i = 0; i < 600; ++i) {
    alternating += i % 3 == 0 ? std::string(90, 'z') + std::to_string(i) : lines[i];
    alternating += "\n";
  }
  const ReuseCase cases[] = {
      {"scattered edits", edited, 10, 597, 3, 6},
      {"a third moved to the end", join(200, 600) + join(0, 200), 0, 500, 100, 8},
      {"every third line changed, over several data areas", alternating, 0, 400, 200, 200},
  };
  const std::string pathOne = dir.Write("one.txt", one);
  for (const ReuseCase& test : cases) {
    for (bool mapped : {true, false}) {
      SCOPED_TRACE(std::string(test.what) + (mapped ? ", mapped" : ", read"));
      mapInputFiles = mapped;
      LoadedPair loaded = LoadShared(pathOne, dir.Write("two.txt", test.two));
      mapInputFiles = true;
      EXPECT_EQ(loaded.two, LoadBytes(test.two));
      const int own = static_cast<int>(loaded.two.size()) - loaded.sharedLines - loaded.reusedLines;
      EXPECT_EQ(loaded.sharedLines, mapped ? test.sharedWhenMapped : 0);
      EXPECT_GE(loaded.sharedLines + loaded.reusedLines, test.reusedAtLeast);
      EXPECT_LE(own, test.storedAtMost);
      // Lines that follow on in both files make one run.
      EXPECT_LE(loaded.reusedRuns, test.runsAtMost + (mapped ? 0 : 1));
      // The data areas hold only the lines file two stores itself.
      EXPECT_LT(loaded.bytesTwo, (static_cast<size_t>(own) + 8) * 112);
    }
  }
}

TEST_F(LineStoreTest, FileTwoCountsItsSharedLinesInItsMessages) {
  settings.limits = 1;
  std::string lines;
  for (int i = 0; i < kMaxLines; ++i) lines += "x\n";
  std::string pathOne = dir.Write("one.txt", lines);
  EXPECT_EXIT(LoadShared(pathOne, dir.Write("two.txt", lines + "y\n")), ExitedWithCode(2),
              "^File two.txt contains more than 16368 lines\n$");
  pathOne = dir.Write("one.txt", "a\nb\n");
  EXPECT_EXIT(LoadShared(pathOne, dir.Write("two.txt", "a\nb\n" + std::string(2049, 'c'))),
              ExitedWithCode(2), "^Line 3 in file two.txt exceeds 2048 characters\n$");
}

}  // namespace
