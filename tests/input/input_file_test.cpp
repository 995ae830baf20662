/*
 * Checks how opening and reading an input report failure, and how ReadChunk marks the end of the
 * data. The failing calls end the process with status 2 and one line of text, so they run in a
 * child through EXPECT_EXIT. Privileges and the handle limit are likewise given up only in a
 * child, which leaves the test process able to go on.
 */
#include "input/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/fatal.h"
#include "input/line_store.h"
#include "support/run_binary.h"

namespace {

using ::testing::ExitedWithCode;

class InputFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(InputFileTest, OpenFailuresNameTheFile) {
  dir.Write("plain.txt", "x\n");
  struct Row {
    std::string path;
    const char* message;
  };
  // The message carries the second argument of OpenInput, not the path. A directory can be found
  // but not used as input, so it gets a message of its own.
  const Row rows[] = {
      {dir.path() + "/gone.txt", "^File or path name not found for file named.txt\n$"},
      {dir.path() + "/nodir/x.txt", "^File or path name not found for file named.txt\n$"},
      {dir.path() + "/plain.txt/x.txt", "^File or path name not found for file named.txt\n$"},
      {dir.path() + "/" + std::string(300, 'n'),
       "^File or path name not found for file named.txt\n$"},
      {dir.path(), "^Unable to open file named.txt\n$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EXIT(OpenInput(row.path.c_str(), "named.txt"), ExitedWithCode(2), row.message);
  }
}

// The group goes first, because setuid gives up the right to change it. Exit status 3 matches no
// expected status, so a failed drop can't pass for the refusal under test.
void DropPrivileges() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
}

// Tries the drop in a forked child, since it can't be undone here. Without root there is nothing
// to drop and the answer is true.
bool CanDropPrivileges() {
  pid_t child = fork();
  if (child == 0) {
    DropPrivileges();
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST_F(InputFileTest, OpenWithoutAccess) {
  std::string path = dir.Write("locked.txt", "x\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root may open a file of mode 0, so the refusal can't be provoked while root is kept.
  if (!CanDropPrivileges()) GTEST_SKIP() << "running as root without a way to drop privileges";
  EXPECT_EXIT(
      {
        DropPrivileges();
        OpenInput(path.c_str(), "locked.txt");
      },
      ExitedWithCode(2), "^Access denied for file locked.txt\n$");
}

rlim_t savedHandleLimit = 0;

// The fatal path lifts the limit again before exiting, so that whatever runs
// at exit (the sanitizers among it) can still open files.
void RestoreHandleLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = savedHandleLimit;
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(InputFileTest, OpenWithNoHandlesLeft) {
  std::string path = dir.Write("in.txt", "x\n");
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        savedHandleLimit = limit.rlim_cur;
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &limit);
        SetFatalCleanup(RestoreHandleLimit);
        OpenInput(path.c_str(), "in.txt");
      },
      ExitedWithCode(2), "^No more file handles available\n$");
}

TEST_F(InputFileTest, ReadChunkMarksTheEndOfTheData) {
  std::string path = dir.Write("in.txt", std::string(kChunkSize, 'a') + "bcd");
  int handle = OpenInput(path.c_str(), "in.txt");
  uint8_t buffer[kChunkSize + 1];
  // A full chunk leaves this CR in place. The short read puts its own CR after "bcd", and the read
  // at the end of the file returns 1 for a Ctrl-Z, again with a CR behind it.
  buffer[kChunkSize] = 0x0D;
  EXPECT_EQ(ReadChunk(handle, buffer, "in.txt"), kChunkSize);
  EXPECT_EQ(buffer[kChunkSize], 0x0D);
  EXPECT_EQ(ReadChunk(handle, buffer, "in.txt"), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "bcd\r");
  EXPECT_EQ(ReadChunk(handle, buffer, "in.txt"), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "\x1a\r");
  close(handle);
}

TEST_F(InputFileTest, ReadErrorNamesTheFile) {
  std::string path = dir.Write("out.txt", "x\n");
  // Opening for writing only succeeds, so the failure comes from the read itself.
  int handle = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  uint8_t buffer[kChunkSize + 1];
  EXPECT_EXIT(ReadChunk(handle, buffer, "out.txt"), ExitedWithCode(2),
              "^Read error for file out.txt\n$");
  close(handle);
}

}  // namespace
