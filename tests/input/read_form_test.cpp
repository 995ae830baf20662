// Each line as the loader read it: its bytes and its line end put back
// together give the file again, mapped or read in chunks, alone or sharing
// its first lines with file one, whatever the stored form dropped.
#include "input/read_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/settings.h"
#include "input/input_file.h"
#include "input/loader.h"
#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

std::string LineText(const ReadForm& form, int index, LineRef stored) {
  const LineBytes bytes = LineAsRead(form, index, stored);
  uint8_t end[2];
  std::string text(static_cast<size_t>(bytes.leadingBlanks), ' ');
  for (const ByteSpan& part : {bytes.head, bytes.text, bytes.tail})
    text.append(reinterpret_cast<const char*>(part.bytes), part.length);
  return text + std::string(bytes.trailingBlanks, ' ') +
         std::string(reinterpret_cast<char*>(end),
                     static_cast<size_t>(LineEndBytes(bytes.end, end)));
}

// A loaded file: its table, what it allocated, and its record.
struct Loaded {
  std::vector<LineRef> table;
  std::vector<uint8_t*> areas;
  ReadForm form;
  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() {
    for (uint8_t* area : areas) std::free(area);
  }
  // Every line put back together.
  std::string Joined() const {
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) text += LineText(form, static_cast<int>(i), table[i]);
    return text;
  }
};

void Load(const std::string& path, Loaded& loaded, PrefixSharing& sharing) {
  TextBlock* first = NewTextBlock();
  const int count = LoadFile(path.c_str(), "in.txt", first, &sharing, &loaded.form);
  for (const TextBlock* block = first; block != nullptr; block = block->next)
    if (block->used > 0) loaded.areas.push_back(block->data);
  loaded.table.resize(static_cast<size_t>(count));
  BuildLineTable(loaded.table.data(), count, first, &sharing);
  EXPECT_EQ(loaded.form.lines, count);
}

class ReadFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    settings = Settings{};
    mapInputFiles = true;
  }
  TempDir dir_;
};

// The file's bytes up to a Ctrl-Z, which is no part of any line.
std::string UpToEndOfFile(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

TEST_F(ReadFormTest, TheLinesPutBackTogetherAreTheFile) {
  const std::string files[] = {
      "plain\nlines\n",
      "\tindented\t tab\r\nblanks at the end   \n    \nlast without an end",
      "cr\rcr lf\r\nlf\n\t\t\n",
      "tab at the end\t\r",
      "   lead and trail   ",
      "ctrl-z ends it\r\nhere\x1a not this\n",
      "before ctrl-z\x1a",
      "nul\0 in\t\0 a line\n"s,
  };
  for (bool mapped : {true, false}) {
    for (int strip : {1, 0}) {
      mapInputFiles = mapped;
      settings.stripTrailing = static_cast<uint8_t>(strip);
      for (const std::string& file : files) {
        SCOPED_TRACE(testing::Message() << mapped << strip << " " << testing::PrintToString(file));
        Loaded loaded;
        PrefixSharing sharing;
        Load(dir_.Write("in.txt", file), loaded, sharing);
        EXPECT_EQ(loaded.Joined(), UpToEndOfFile(file));
        UnmapBytes(sharing.bytesOne);
        FreeReadForm(loaded.form);
      }
    }
  }
}

// Random files of short lines over the bytes that matter, large enough to be
// read in several chunks (lines cross their edges, a CR LF among them), and
// file two loaded after file one, sharing the lines they begin with.
TEST_F(ReadFormTest, RandomFilesComeBackWholeAloneAndShared) {
  std::mt19937 random(2026);
  const char alphabet[] = {'a', 'b', 'c', 'd',  'e',  'f',  'g',  'h',
                           ' ', ' ', ' ', '\t', '\t', '\r', '\n', '\0'};
  auto randomText = [&](size_t size) {
    std::string text;
    while (text.size() < size) {
      const char c = alphabet[random() % sizeof alphabet];
      // Short lines, whatever the draw: a line end after at most 100 bytes.
      const size_t lineStart = text.find_last_of("\r\n");
      const size_t column = lineStart == std::string::npos ? text.size() : text.size() - lineStart;
      text += column > 100 ? '\n' : c;
    }
    return text;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    mapInputFiles = round % 2 == 0;
    settings.stripTrailing = static_cast<uint8_t>(round % 3 != 0);
    const std::string one = "x" + randomText(round < 4 ? kChunkSize + 5000 : 2000);
    std::string two = one.substr(0, one.size() / 2) + randomText(500);
    Loaded loadedOne, loadedTwo;
    PrefixSharing sharing;
    Load(dir_.Write("one", one), loadedOne, sharing);
    sharing.tableOne = loadedOne.table.data();
    sharing.countOne = static_cast<int>(loadedOne.table.size());
    Load(dir_.Write("two", two), loadedTwo, sharing);
    if (mapInputFiles) {
      EXPECT_GT(sharing.sharedLines, 0);
    }
    EXPECT_EQ(loadedOne.Joined(), one);
    EXPECT_EQ(loadedTwo.Joined(), two);
    FreeReadForm(loadedTwo.form);
    FreeReadForm(loadedOne.form);
  }
}

// The line end that most lines had; LF when none had one, and on a tie LF,
// then CR LF, then CR.
TEST_F(ReadFormTest, TheUsualLineEndIsTheMostCommonOne) {
  struct Case {
    std::string file;
    LineEnd usual;
  };
  const Case cases[] = {
      {"a\r\nb\r\nc\nd", LineEnd::ReturnLineFeed},
      {"a\rb\rc\r\nd\n", LineEnd::Return},
      {"a\r\nb\nc", LineEnd::LineFeed},
      {"a\r\nb\rc", LineEnd::ReturnLineFeed},
      {"only", LineEnd::LineFeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    Loaded loaded;
    PrefixSharing sharing;
    Load(dir_.Write("in.txt", c.file), loaded, sharing);
    EXPECT_EQ(UsualLineEnd(loaded.form), c.usual);
    UnmapBytes(sharing.bytesOne);
    FreeReadForm(loaded.form);
  }
}

// A file that the loader did not read reads as its stored lines with LF.
TEST_F(ReadFormTest, AnUnrecordedLineIsItsStoredFormWithAnLf) {
  const uint8_t record[] = {5, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
  const LineBytes bytes = LineAsRead(ReadForm{}, 0, record + sizeof(LineHeader));
  EXPECT_EQ(bytes.leadingBlanks, 3);
  EXPECT_EQ(bytes.head.length + bytes.tail.length + bytes.trailingBlanks, 0U);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.text.bytes), bytes.text.length),
            "abcde");
  EXPECT_EQ(bytes.end, LineEnd::LineFeed);
}

}  // namespace
