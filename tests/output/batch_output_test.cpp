/*
 * Checks byte for byte what the batch writers, the marker builder and the terminal form of a name
 * produce. Most cases hand Load a composite written out by hand, which puts it in the global
 * runTables, and then pass a writer to Capture, which returns the bytes it wrote to a memory
 * stream. The writers also read the global settings and file names, so SetUp sets these afresh and
 * TearDown clears them before the fixture's storage goes. One case builds its composites from
 * random edit lists instead, to compare two ways of writing the difference file. The MakeMarker
 * and NameForTerminal cases need no fixture, because they pass everything as arguments.
 */
#include "output/batch_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/settings.h"
#include "compare/composite.h"
#include "support/stored_lines.h"

namespace {

char nameOne[] = "c:\\work\\one.txt";
char nameTwo[] = "c:\\work\\two.txt";

struct Entry {
  Kind kind;
  // Counted in file one for common and deleted lines and in file two for inserted ones. In
  // kTwoBlocks the common line "e" is therefore 5, its place in file one, although it is the
  // fourth line of file two.
  int line;
  std::string text;  // the line's full form; leading blanks become its indent
};

constexpr Kind C = Kind::Common;
constexpr Kind I = Kind::Inserted;
constexpr Kind D = Kind::Deleted;

// Each line followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Both scripts begin with this, blank line included. The names are spelled out again here and in
// the markers below, so they must change together with nameOne and nameTwo.
const std::string kScriptHeader =
    Lines({"File one:  c:\\work\\one.txt", "File two:  c:\\work\\two.txt", ""});

// Sets the run's composite to a list of entries and captures what a writer
// puts on its stream.
class BatchOutput : public testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    fileOneName = nameOne;
    fileTwoName = nameTwo;
  }

  void TearDown() override {
    // The tables point into entries_ and stored_, which are destroyed with the fixture, so the
    // pointers are dropped first.
    runTables = RunTables{};
    fileOneName = nullptr;
    fileTwoName = nullptr;
    // The markers are heap strings, from MakeMarker or CopyString, and must be freed before
    // settings is overwritten. A case that set none leaves null pointers here, which free ignores.
    for (char* marker : {settings.oneStart, settings.oneEnd, settings.twoStart, settings.twoEnd}) {
      std::free(marker);
    }
    settings = Settings{};
  }

  // The fixture keeps ownership and runTables only borrows, so nothing loaded here may be freed
  // through the tables. A second call within a test replaces the first composite. Line numbers and
  // the entry count are narrowed to int16_t and must stay within 32767.
  void Load(const std::vector<Entry>& entries) {
    std::vector<std::string> texts;
    entries_.clear();
    for (const Entry& entry : entries) {
      entries_.push_back({entry.kind, static_cast<int16_t>(entry.line)});
      texts.push_back(entry.text);
    }
    stored_ = std::make_unique<StoredLines>(texts);
    // Taken only after the last push_back, since a growing vector may move its elements and leave
    // an earlier pointer dangling.
    runTables.compositeList = entries_.data();
    runTables.compositeCount = static_cast<int16_t>(entries_.size());
    runTables.compositeLines = stored_->table();
  }

  // Must run after SetUp has set the file names, which become part of the texts. A test that
  // writes a composite with changed lines calls this or sets its own four markers first; the
  // scripts and the difference file are also tested without any.
  void UseDefaultMarkers() {
    settings.oneStart = MakeMarker(nullptr, fileOneName, MarkerEnd::Start, true);
    settings.oneEnd = MakeMarker(nullptr, fileOneName, MarkerEnd::End, true);
    settings.twoStart = MakeMarker(nullptr, fileTwoName, MarkerEnd::Start, false);
    settings.twoEnd = MakeMarker(nullptr, fileTwoName, MarkerEnd::End, false);
  }

  static std::string Capture(void (*writer)(std::FILE*)) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    writer(stream);
    // The buffer and its size are only dependable once the stream is flushed or closed, so the
    // close comes before the string is built. Passing the size keeps bytes after a NUL, and the
    // buffer is the caller's to free.
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
  }

 private:
  std::vector<CompositeEntry> entries_;
  std::unique_ptr<StoredLines> stored_;
};

// File one a, b, c and file two a, x, c.
const std::vector<Entry> kOneChange = {{C, 1, "a"}, {D, 2, "b"}, {I, 2, "x"}, {C, 3, "c"}};

// File one a, b, c, d, e and file two a, x, c, e.
const std::vector<Entry> kTwoBlocks = {{C, 1, "a"}, {D, 2, "b"}, {I, 2, "x"},
                                       {C, 3, "c"}, {D, 4, "d"}, {C, 5, "e"}};

const std::string kOneStart = "$$$$$  c:\\work\\one.txt START  $$$$$";
const std::string kOneEnd = "$$$$$  c:\\work\\one.txt END  $$$$$";
const std::string kTwoStart = "$$$$$  c:\\work\\two.txt START  $$$$$";
const std::string kTwoEnd = "$$$$$  c:\\work\\two.txt END  $$$$$";

TEST_F(BatchOutput, OneChangedBlockInEveryFormat) {
  Load(kOneChange);
  UseDefaultMarkers();
  EXPECT_EQ(Capture(WriteEditScript),
            kScriptHeader + Lines({"Delete line 2:", "b", "Insert after line 2:", "x"}));
  EXPECT_EQ(Capture(WriteReverseEditScript),
            kScriptHeader + Lines({"Insert after line 2:", "x", "Delete line 2:", "b"}));
  EXPECT_EQ(Capture(WriteDifferenceFile), Lines({"1 1 1 1", "2 1 2 1"}));
  EXPECT_EQ(Capture(WriteCompositeFile), Lines({"1:     a", kOneStart, "2:     b", kOneEnd,
                                                kTwoStart, "2:     x", kTwoEnd, "3:     c"}));
}

TEST_F(BatchOutput, TwoChangedBlocks) {
  Load(kTwoBlocks);
  EXPECT_EQ(Capture(WriteDifferenceFile), Lines({"1 1 1 1", "2 1 2 1", "3 3 1 1"}));
  // The runs come last to first, yet keep the same line numbers as in the forward script. Those
  // numbers count file one's original lines, so edits made from the end upwards do not shift the
  // lines still to be changed.
  EXPECT_EQ(Capture(WriteReverseEditScript),
            kScriptHeader +
                Lines({"Delete line 4:", "d", "Insert after line 2:", "x", "Delete line 2:", "b"}));
  EXPECT_EQ(Capture(WriteEditScript),
            kScriptHeader +
                Lines({"Delete line 2:", "b", "Insert after line 2:", "x", "Delete line 4:", "d"}));
}

TEST_F(BatchOutput, InsertionBeforeTheFirstLine) {
  Load({{I, 1, "a"}, {C, 1, "b"}});
  // With no line of file one ahead of the insertion, its position is 0.
  EXPECT_EQ(Capture(WriteEditScript), kScriptHeader + Lines({"Insert after line 0:", "a"}));
  EXPECT_EQ(Capture(WriteDifferenceFile), Lines({"0 0 2 1"}));
}

TEST_F(BatchOutput, DeletionOfTheFirstLine) {
  Load({{D, 1, "a"}, {C, 2, "b"}});
  EXPECT_EQ(Capture(WriteEditScript), kScriptHeader + Lines({"Delete line 1:", "a"}));
  EXPECT_EQ(Capture(WriteDifferenceFile), Lines({"0 0 1 1"}));
}

TEST_F(BatchOutput, MultiLineRunsAreNamedByTheirRange) {
  // File one a, b, c, d, e and file two a, e, x, y.
  Load({{C, 1, "a"}, {D, 2, "b"}, {D, 3, "c"}, {D, 4, "d"}, {C, 5, "e"}, {I, 3, "x"}, {I, 4, "y"}});
  EXPECT_EQ(Capture(WriteEditScript), kScriptHeader + Lines({"Delete lines 2-4:", "b", "c", "d",
                                                             "Insert after line 5:", "x", "y"}));
  EXPECT_EQ(Capture(WriteReverseEditScript),
            kScriptHeader +
                Lines({"Insert after line 5:", "x", "y", "Delete lines 2-4:", "b", "c", "d"}));
  EXPECT_EQ(Capture(WriteDifferenceFile), Lines({"1 1 1 3", "5 2 2 2"}));
}

// Walking back, a run that begins the composite is still taken whole.
TEST_F(BatchOutput, ReverseScriptTakesARunAtTheStartWhole) {
  // File one a, b, c and file two c, x; then file one a, b and file two x, y, a, b.
  Load({{D, 1, "a"}, {D, 2, "b"}, {C, 3, "c"}, {I, 2, "x"}});
  EXPECT_EQ(Capture(WriteReverseEditScript),
            kScriptHeader + Lines({"Insert after line 3:", "x", "Delete lines 1-2:", "a", "b"}));
  Load({{I, 1, "x"}, {I, 2, "y"}, {C, 1, "a"}, {C, 2, "b"}});
  EXPECT_EQ(Capture(WriteReverseEditScript),
            kScriptHeader + Lines({"Insert after line 0:", "x", "y"}));
}

// The difference file written from an edit list is the one written from
// the composite built of it, on random lists: blocks with any of their
// deletions, insertions and common run empty (so that runs join across
// blocks), changes at both ends, empty files, and lists long enough to
// fill the writer's buffer many times.
TEST_F(BatchOutput, DifferencesFromTheEditListAreThoseOfItsComposite) {
  // The fixed seed and the plain remainder, in place of a library distribution, give the same
  // lists on every run, so a reported round can be reproduced.
  std::mt19937 random(27);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 3000; ++round) {
    std::vector<EditNode> nodes;
    int one = 0;
    int two = 0;
    // Rounds 0, 500, 1000 and so on get 2000 blocks, the others 0 to 5. A block adds at most two
    // deletions, two insertions and two common lines, so the longest composite has 12,002 entries
    // with the tail, which still fits an int16_t.
    for (int block = round % 500 == 0 ? 2000 : below(6); block > 0; --block) {
      const int startOne = one + below(3);
      const int startTwo = two + below(3);
      const int common = below(3);
      // A node holds where a common run starts in each file and where it ends; the gap since the
      // previous node's end is the change. From 0 and 0, starts of 2 and 0 with one common line
      // mean two deletions, then a match, leaving the ends at 3 and 1.
      nodes.push_back({nullptr, startOne, startTwo, startOne + common, startTwo + common});
      one = startOne + common;
      two = startTwo + common;
    }
    const int n1 = one + below(2);
    const int n2 = two + below(2);
    // The closing node has an empty common run at the two line counts, so changes after the last
    // match are still found as a gap before a node.
    nodes.push_back({nullptr, n1, n2, n1, n2});
    // Linked only when the vector has stopped growing, as a reallocation would invalidate the next
    // pointers.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    const EditNode* head = nodes.data();

    // The extra element keeps data() usable when file two is empty. No line text is filled in for
    // either file, so the comparison rests on kinds, numbers and counts alone.
    std::vector<LineRef> tableTwo(static_cast<size_t>(n2) + 1);
    runTables.lineTableOne =
        static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * static_cast<size_t>(n1)));
    runTables.lineCountOne = n1;
    runTables.lineTableTwo = tableTwo.data();
    runTables.lineCountTwo = n2;
    BuildComposite(runTables, head, static_cast<int>(n1 + CountComposite(n1, n2, head)));
    const std::string fromComposite = Capture(WriteDifferenceFile);
    std::free(runTables.compositeList);
    std::free(runTables.compositeLines);
    // Clearing the tables drops the pointer into tableTwo before it goes out of scope, and means
    // the list writer below works from its arguments, not from the composite.
    runTables = RunTables{};

    // Done by hand because Capture accepts only a writer whose sole parameter is the stream.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    WriteDifferenceList(stream, head, n1, n2);
    std::fclose(stream);
    const std::string fromList(buffer, size);
    std::free(buffer);
    ASSERT_EQ(fromList, fromComposite) << "round " << round;
  }
}

TEST_F(BatchOutput, IndentComesBackAsBlanksAndEmptyLinesStayEmpty) {
  Load({{C, 1, "a"}, {I, 2, "      six"}, {I, 3, ""}, {C, 2, "b"}});
  EXPECT_EQ(Capture(WriteEditScript),
            kScriptHeader + Lines({"Insert after line 1:", "      six", ""}));
}

TEST_F(BatchOutput, CompositeNumberFields) {
  Load({{C, 12, ""}, {C, 100, "    text"}, {C, 16368, "z"}});
  // The number and its colon are padded to seven columns before the text: "100:" gets three
  // blanks, then the line's own four. An empty line gets no padding, so "12:" ends at the colon.
  EXPECT_EQ(Capture(WriteCompositeFile), Lines({"12:", "100:       text", "16368: z"}));
}

TEST_F(BatchOutput, CompositeRunAtTheEndGetsItsEndMarker) {
  Load({{C, 1, "a"}, {I, 2, "x"}});
  UseDefaultMarkers();
  // No common line follows the run to close it, so the end marker has to come from reaching the
  // end of the list.
  EXPECT_EQ(Capture(WriteCompositeFile), Lines({"1:     a", kTwoStart, "2:     x", kTwoEnd}));
}

TEST_F(BatchOutput, CompositeUsesConfiguredMarkers) {
  Load({{D, 1, "a"}, {D, 2, "b"}, {C, 3, "c"}, {I, 3, "y"}, {I, 4, "z"}});
  // Heap copies, because TearDown frees all four markers.
  settings.oneStart = CopyString("<<1");
  settings.oneEnd = CopyString("1>>");
  settings.twoStart = CopyString("<<2");
  settings.twoEnd = CopyString("2>>");
  // Neighbouring entries of one kind share a single pair of markers.
  EXPECT_EQ(Capture(WriteCompositeFile), Lines({"<<1", "1:     a", "2:     b", "1>>", "3:     c",
                                                "<<2", "3:     y", "4:     z", "2>>"}));
}

// A NUL in the stored text is written like any other byte, and the blanks of
// the indent still come first.
TEST_F(BatchOutput, LineWithNulIsWrittenWhole) {
  // The explicit length of 5 is needed, since building from the literal alone would stop at the
  // NUL and lose the "b".
  const std::string withNul("  a\0b", 5);
  Load({{C, 1, "x"}, {I, 2, withNul}});
  UseDefaultMarkers();
  const std::string script = kScriptHeader + Lines({"Insert after line 1:", withNul});
  EXPECT_EQ(Capture(WriteEditScript), script);
  EXPECT_EQ(Capture(WriteReverseEditScript), script);
  EXPECT_EQ(Capture(WriteCompositeFile),
            Lines({"1:     x", kTwoStart, "2:     " + withNul, kTwoEnd}));
}

TEST(MakeMarker, Texts) {
  struct Row {
    const char* configured;  // nullptr: none configured
    MarkerEnd which;
    bool fileOne;
    const char* expected;
  };
  // Only the lowercase placeholder of the marker's own file is replaced, and only where it first
  // occurs: "[fileone] and fileone" keeps its second one, and "begin fileone" is untouched for
  // file two.
  const Row rows[] = {
      {nullptr, MarkerEnd::Start, true, "$$$$$  c:\\one START  $$$$$"},
      {nullptr, MarkerEnd::End, true, "$$$$$  c:\\one END  $$$$$"},
      {nullptr, MarkerEnd::Start, false, "$$$$$  c:\\two START  $$$$$"},
      {nullptr, MarkerEnd::End, false, "$$$$$  c:\\two END  $$$$$"},
      {"[fileone] and fileone", MarkerEnd::Start, true, "[c:\\one] and fileone"},
      {"fileone", MarkerEnd::End, true, "c:\\one"},
      {"end of filetwo", MarkerEnd::End, false, "end of c:\\two"},
      {"begin fileone", MarkerEnd::Start, false, "begin fileone"},
      {"FileOne FILEONE", MarkerEnd::Start, true, "FileOne FILEONE"},
      {"fileon", MarkerEnd::Start, true, "fileon"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.configured == nullptr ? "(none)" : row.configured);
    const char* name = row.fileOne ? "c:\\one" : "c:\\two";
    char* marker = MakeMarker(row.configured == nullptr ? nullptr : CopyString(row.configured),
                              name, row.which, row.fileOne);
    EXPECT_STREQ(marker, row.expected);
    std::free(marker);
  }
}

TEST(MakeMarker, TextWithoutItsPlaceholderIsKeptAsItIs) {
  char* configured = CopyString("two starts after fileone");
  // Compares pointers, not text: the configured string itself comes back, so there is one
  // allocation and one free.
  EXPECT_EQ(MakeMarker(configured, "c:\\two", MarkerEnd::Start, false), configured);
  std::free(configured);
}

}  // namespace

// On a terminal a name's control bytes show as '?', one for each byte or
// character, and everything printable stays as it is.
TEST(NameForTerminal, ControlBytesBecomeQuestionMarks) {
  // A valid two-byte control character such as C2 9B becomes one mark, while each byte of a broken
  // sequence gets its own: FF, E6 and 97 give three. Some literals are split after a hex escape
  // because the digits "31" would otherwise be read as part of it.
  const struct {
    const char* name;
    const char* shown;
  } kCases[] = {
      {"/tmp/plain name.txt", "/tmp/plain name.txt"},
      {"/tmp/caf\xC3\xA9 \xE6\x97\xA5.txt", "/tmp/caf\xC3\xA9 \xE6\x97\xA5.txt"},
      {"/tmp/a\x1B]0;title\x07z", "/tmp/a?]0;title?z"},
      {"/tmp/two\nlines\r.txt", "/tmp/two?lines?.txt"},
      {"/tmp/\x7F\x01\x1F", "/tmp/???"},
      {"/tmp/c1 \xC2\x9B"
       "31m as UTF-8",
       "/tmp/c1 ?31m as UTF-8"},
      {"/tmp/c1 \x9B"
       "31m as a byte",
       "/tmp/c1 ?31m as a byte"},
      {"/tmp/\xC2\xA0nbsp", "/tmp/\xC2\xA0nbsp"},
      {"/tmp/bad \xFF\xE6\x97 end", "/tmp/bad ??? end"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    char* shown = NameForTerminal(c.name);
    EXPECT_STREQ(shown, c.shown);
    std::free(shown);
  }
}
