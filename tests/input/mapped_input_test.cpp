#include <gtest/gtest.h>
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

// A mapped file cut shorter loses its pages past the new end; reading one
// is the file's read error, not a crash.
TEST_F(MappedInputTest, AMappedFileCutShorterIsAReadError) {
  std::string path = dir.Write("in.txt", std::string(3 * 4096, 'a'));
  int handle = OpenInput(path.c_str(), "in.txt");
  MappedBytes bytes;
  ASSERT_TRUE(MapInput(handle, "in.txt", bytes));
  EXPECT_EQ(bytes.size, size_t{3 * 4096});
  EXPECT_EQ(bytes.data[bytes.size], 0x0D);
  EXPECT_EXIT(
      {
        if (truncate(path.c_str(), 0) != 0) std::_Exit(3);
        volatile uint8_t byte = bytes.data[4096];
        static_cast<void>(byte);
      },
      ExitedWithCode(2), "^Read error for file in.txt\n$");
  close(handle);
  UnmapBytes(bytes);
}

TEST_F(MappedInputTest, OnlyRegularFilesWithBytesAreMapped) {
  std::string empty = dir.Write("empty.txt", "");
  for (const std::string& path : {empty, "/dev/null"s}) {
    int handle = OpenInput(path.c_str(), "in.txt");
    MappedBytes bytes;
    EXPECT_FALSE(MapInput(handle, "in.txt", bytes)) << path;
    EXPECT_EQ(bytes.data, nullptr);
    close(handle);
  }
}

}  // namespace
