#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "input/input_file.h"
#include "input/loader.h"
#include "support/run_binary.h"

namespace {

using namespace std::string_literals;
using ::testing::ExitedWithCode;

class MappedInputTest : public ::testing::Test {
 protected:
  void SetUp() override { mapInputFiles = true; }
  TempDir dir;
};

// The mapped file in.txt at `path`, of more than a page, cut to nothing in a
// child that then reads its second page: the file's read error.
void ExpectReadErrorWhenCut(const std::string& path, const MappedBytes& bytes) {
  EXPECT_EXIT(
      {
        if (truncate(path.c_str(), 0) != 0) std::_Exit(3);
        volatile uint8_t byte = bytes.data[4096];
        static_cast<void>(byte);
      },
      ExitedWithCode(2), "^Read error for file in.txt\n$");
}

// A mapped file cut shorter loses its pages past the new end; reading one
// is the file's read error, not a crash.
TEST_F(MappedInputTest, AMappedFileCutShorterIsAReadError) {
  std::string path = dir.Write("in.txt", std::string(3 * 4096, 'a'));
  int handle = OpenInput(path.c_str(), "in.txt");
  MappedBytes bytes;
  ASSERT_TRUE(MapInput(handle, "in.txt", bytes));
  EXPECT_EQ(bytes.size, size_t{3 * 4096});
  EXPECT_EQ(bytes.data[bytes.size], 0x0D);
  ExpectReadErrorWhenCut(path, bytes);
  close(handle);
  UnmapBytes(bytes);
}

TEST_F(MappedInputTest, OnlyRegularFilesWithBytesAreMapped) {
  std::string empty = dir.Write("empty.txt", "");
  // Declining leaves data null, so there is nothing to unmap.
  for (const std::string& path : {empty, "/dev/null"s}) {
    int handle = OpenInput(path.c_str(), "in.txt");
    MappedBytes bytes;
    EXPECT_FALSE(MapInput(handle, "in.txt", bytes)) << path;
    EXPECT_EQ(bytes.data, nullptr);
    close(handle);
  }
}

// Two files are the same only when every byte agrees; a file that is not
// mapped (empty, standard input, a FIFO, mapping off) is never. Whatever
// the answer, both mappings are gone after it: a file mapped next is still
// watched, and cut shorter it is still a read error.
TEST_F(MappedInputTest, FilesHoldTheSameBytesOnlyWhenEveryByteAgrees) {
  const std::string pages(3 * 4096, 'a');
  struct Case {
    const char* what;
    std::string one, two;
    bool same, anyLine;
  };
  const Case cases[] = {
      {"equal", "a\nb\n", "a\nb\n", true, true},
      {"equal without a line end", "a", "a", true, true},
      {"Ctrl-Z first",
       "\x1a"
       "a\n",
       "\x1a"
       "a\n",
       true, false},
      {"the last byte differs", "a\nb\n", "a\nc\n", false, false},
      {"the first byte differs", "a\nb\n", "c\nb\n", false, false},
      {"a byte pages in differs", pages + "x", pages + "y", false, false},
      {"the sizes differ", "a\n", "a\n\n", false, false},
      {"empty", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string one = dir.Write("one", c.one);
    const std::string two = dir.Write("two", c.two);
    bool anyLine = !c.anyLine;
    EXPECT_EQ(FilesHoldTheSameBytes(one.c_str(), "one", two.c_str(), "two", anyLine), c.same);
    if (c.same) {
      EXPECT_EQ(anyLine, c.anyLine);
    }
    EXPECT_TRUE(FilesHoldTheSameBytes(one.c_str(), "one", one.c_str(), "one", anyLine) ==
                !c.one.empty());
  }
  const std::string one = dir.Write("one", "a\n");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  bool anyLine = false;
  EXPECT_FALSE(FilesHoldTheSameBytes("-", "-", one.c_str(), "one", anyLine));
  EXPECT_FALSE(FilesHoldTheSameBytes(one.c_str(), "one", "-", "-", anyLine));
  EXPECT_FALSE(FilesHoldTheSameBytes(fifo.c_str(), "fifo", fifo.c_str(), "fifo", anyLine));
  mapInputFiles = false;
  EXPECT_FALSE(FilesHoldTheSameBytes(one.c_str(), "one", one.c_str(), "one", anyLine));
  mapInputFiles = true;

  // The load maps both files: the second is watched too.
  MappedBytes first;
  const int firstHandle = OpenInput(one.c_str(), "one");
  ASSERT_TRUE(MapInput(firstHandle, "one", first));
  const std::string path = dir.Write("in.txt", pages);
  const int handle = OpenInput(path.c_str(), "in.txt");
  MappedBytes bytes;
  ASSERT_TRUE(MapInput(handle, "in.txt", bytes));
  ExpectReadErrorWhenCut(path, bytes);
  close(handle);
  close(firstHandle);
  UnmapBytes(bytes);
  UnmapBytes(first);
}

}  // namespace
