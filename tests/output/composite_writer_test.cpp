// The composite written to a named file, in a directory of the test's own:
// the bytes, the names it follows, the permissions it keeps, and every
// failure, which must leave the files on disk as they were.
#include "output/composite_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "output/line_form.h"
#include "support/run_binary.h"
#include "support/stored_lines.h"

namespace {

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

const std::string kWritten = "alpha\r\nbeta\r\ngamma\r\ndelta\r\n";

class CompositeWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Two common lines around one deletion and one insertion.
    Build({{Kind::Common, "alpha"},
           {Kind::Deleted, "beta"},
           {Kind::Inserted, "gamma"},
           {Kind::Common, "delta"}});
  }

  void TearDown() override {
    fileWriteCalls = {::write, ::fsync, ::rename};
    runTables = RunTables{};
    settings = Settings{};
    static_cast<void>(chdir("/"));
  }

  void Build(const std::vector<std::pair<Kind, std::string>>& lines) {
    entries_.clear();
    std::vector<std::string> texts;
    for (const auto& [kind, text] : lines) {
      entries_.push_back({kind, static_cast<int16_t>(entries_.size() + 1)});
      texts.push_back(text);
    }
    stored_ = std::make_unique<StoredLines>(texts);
    runTables.compositeList = entries_.data();
    runTables.compositeCount = static_cast<int16_t>(entries_.size());
    runTables.compositeLines = stored_->table();
  }

 public:
  // The failure cases prepare the directory through these.
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Contents(const std::string& name) const { return ReadFileBytes(Path(name)); }
  TempDir dir_;

 private:
  std::vector<CompositeEntry> entries_;
  std::unique_ptr<StoredLines> stored_;
};

// ---- Writing ----

// The kept entries in order, each ended by CR LF, and no entry past the
// last; removed ones are left out, a NUL is a byte like any other, and with
// tabsOut the blanks turn back into tabs. Only the file is left in the
// directory.
TEST_F(CompositeWriterTest, WritesTheKeptEntriesInOrder) {
  Build({{Kind::Common, "        alpha"},
         {Kind::Deleted, "beta"},
         {Kind::RemovedDeletion, "gone"},
         {Kind::Inserted, std::string("nul\0byte", 8)},
         {Kind::RemovedInsertion, "gone too"},
         {Kind::Common, ""},
         {Kind::Inserted, "          x = 'a   b'"},
         {Kind::Common, "ab      c         d"},
         {Kind::Common, "past the last entry"}});
  --runTables.compositeCount;
  const std::string plain = std::string("        alpha\r\nbeta\r\nnul\0byte\r\n", 31) +
                            "\r\n          x = 'a   b'\r\nab      c         d\r\n";
  const std::string tabbed =
      std::string("\talpha\r\nbeta\r\nnul\0byte\r\n", 24) + "\r\n\t  x = 'a   b'\r\nab\tc\t  d\r\n";
  for (bool tabsOut : {false, true}) {
    SCOPED_TRACE(tabsOut ? "with tabs" : "without tabs");
    settings.tabsOut = tabsOut ? 1 : 0;
    std::filesystem::remove(Path("out.txt"));
    EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::Written);
    EXPECT_EQ(Contents("out.txt"), tabsOut ? tabbed : plain);
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out.txt"});
  }
}

// A composite larger than the bytes gathered for one write, through writes
// that take a few bytes at a time or are interrupted, arrives whole.
ssize_t FewBytes(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count < 1000 ? count : 1000);
}

ssize_t InterruptedEveryOther(int fd, const void* bytes, size_t count) {
  static int calls = 0;
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, bytes, count);
}

TEST_F(CompositeWriterTest, ALargeCompositeArrivesWholeThroughShortAndInterruptedWrites) {
  std::vector<std::pair<Kind, std::string>> lines;
  std::string expected;
  for (int k = 0; k < 200; ++k) {
    std::string text = std::to_string(k) + std::string(static_cast<size_t>(kMaxColumns - 4), 'x');
    text.resize(static_cast<size_t>(kMaxColumns - k % 3));
    lines.emplace_back(k % 2 == 0 ? Kind::Common : Kind::Inserted, text);
    expected += text + "\r\n";
  }
  Build(lines);
  using WriteCall = decltype(FileWriteCalls::write);
  const WriteCall writes[] = {::write, FewBytes, InterruptedEveryOther};
  for (const WriteCall write : writes) {
    fileWriteCalls.write = write;
    std::filesystem::remove(Path("big.txt"));
    EXPECT_EQ(WriteCompositeToFile("big.txt"), WriteResult::Written);
    EXPECT_TRUE(Contents("big.txt") == expected);
  }
}

// A name is taken relative to the current directory, as it stands.
TEST_F(CompositeWriterTest, WritesANameRelativeToTheCurrentDirectory) {
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub dir")));
  EXPECT_EQ(WriteCompositeToFile("sub dir/~out"), WriteResult::Written);
  EXPECT_EQ(Contents("sub dir/~out"), kWritten);
}

// The file a symbolic link names is replaced, the link stays; the new file
// keeps the old one's permission bits, and a new file gets those of the
// process's mask.
TEST_F(CompositeWriterTest, ReplacesTheFileALinkNamesAndKeepsItsPermissions) {
  dir_.Write("real/target.txt", "old\n");
  ASSERT_EQ(chmod(Path("real/target.txt").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real/target.txt", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("target.txt", Path("real/inner").c_str()), 0);
  EXPECT_EQ(WriteCompositeToFile("link"), WriteResult::Written);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
  EXPECT_EQ(Contents("real/target.txt"), kWritten);
  EXPECT_EQ(ModeOf(Path("real/target.txt")), 0640u);
  EXPECT_EQ(Entries(Path("real")), (std::set<std::string>{"inner", "target.txt"}));

  dir_.Write("real/target.txt", "old\n");
  EXPECT_EQ(WriteCompositeToFile("real/inner"), WriteResult::Written);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("real/inner")));
  EXPECT_EQ(Contents("real/target.txt"), kWritten);

  // A link to a file not there yet creates that file.
  ASSERT_EQ(symlink("real/later.txt", Path("dangling").c_str()), 0);
  const mode_t mask = umask(027);
  EXPECT_EQ(WriteCompositeToFile("dangling"), WriteResult::Written);
  EXPECT_EQ(umask(mask), 027u);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling")));
  EXPECT_EQ(Contents("real/later.txt"), kWritten);
  EXPECT_EQ(ModeOf(Path("real/later.txt")), 0640u);
}

// A FIFO is written as it stands, for its reader to take the bytes; it is
// not replaced by a file.
TEST_F(CompositeWriterTest, WritesIntoAFifoThatIsRead) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteCompositeToFile("fifo"), WriteResult::Written);
  char bytes[256];
  const ssize_t count = read(reader, bytes, sizeof bytes);
  close(reader);
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(count > 0 ? count : 0)), kWritten);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"fifo"});
}

// ---- The existence test ----

TEST_F(CompositeWriterTest, TheExistenceTestTellsItsThreeOutcomesApart) {
  dir_.Write("file.txt", "old\n");
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  const std::pair<const char*, Existence> cases[] = {
      {"file.txt", Existence::Exists},      {"sub", Existence::Exists},
      {"/dev/null", Existence::Exists},     {"new.txt", Existence::Absent},
      {"nodir/new.txt", Existence::Absent}, {"file.txt/new.txt", Existence::Absent},
      {"dangling", Existence::Absent},      {"", Existence::Absent},
      {"loop", Existence::TestFailed},      {"loop/new.txt", Existence::TestFailed},
  };
  for (const auto& [name, existence] : cases) {
    EXPECT_EQ(TestExistence(name), existence) << name;
  }
}

// ---- Failures ----

ssize_t NoSpace(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// A few bytes go, then the disk is full.
ssize_t ShortThenNoSpace(int fd, const void* bytes, size_t count) {
  static int calls = 0;
  if (++calls % 2 == 0) return NoSpace(fd, bytes, count);
  return ::write(fd, bytes, count < 5 ? count : 5);
}

// The system takes no byte and reports no error.
ssize_t NothingWritten(int, const void*, size_t) { return 0; }

int FailingSync(int) {
  errno = EIO;
  return -1;
}

int FailingRename(const char*, const char*) {
  errno = EBUSY;
  return -1;
}

// The read end of a FIFO, open until the first write closes it.
int fifoReader = -1;

ssize_t ReaderGoneThenWrite(int fd, const void* bytes, size_t count) {
  if (fifoReader >= 0) close(fifoReader);
  fifoReader = -1;
  return ::write(fd, bytes, count);
}

struct FailureCase {
  const char* what;
  const char* name;
  WriteResult result;
  std::function<void(const CompositeWriterTest&)> prepare;
};

void KeepOutTxt(const CompositeWriterTest& test) { test.dir_.Write("out.txt", "old\nfile\n"); }

const std::vector<FailureCase>& FailureCases() {
  static const std::vector<FailureCase> cases = {
      {"a directory as the name", "sub", WriteResult::OpenFailed,
       [](const CompositeWriterTest& test) { test.dir_.Write("sub/keep", "old\n"); }},
      {"a directory that does not exist", "nodir/out.txt", WriteResult::OpenFailed, KeepOutTxt},
      {"a name ending in a slash", "new/", WriteResult::OpenFailed, KeepOutTxt},
      {"an empty name", "", WriteResult::OpenFailed, KeepOutTxt},
      {"a link whose target makes the path too long", "dir/link", WriteResult::OpenFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         ASSERT_TRUE(std::filesystem::create_directory(test.Path("dir")));
         std::string target;
         while (target.size() < PATH_MAX - 100) target += std::string(99, 'x') + "/";
         target.resize(PATH_MAX - 1, 'y');
         ASSERT_EQ(symlink(target.c_str(), test.Path("dir/link").c_str()), 0);
       }},
      {"a loop of links", "loop", WriteResult::OpenFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         ASSERT_EQ(symlink("loop", test.Path("loop").c_str()), 0);
       }},
      {"the disk full at once", "out.txt", WriteResult::WriteFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.write = NoSpace;
       }},
      {"the disk full after some bytes", "out.txt", WriteResult::WriteFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.write = ShortThenNoSpace;
       }},
      {"no byte taken", "out.txt", WriteResult::WriteFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.write = NothingWritten;
       }},
      {"the bytes not reaching the disk", "out.txt", WriteResult::CloseFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.fsync = FailingSync;
       }},
      {"the new file not taking the old one's place", "out.txt", WriteResult::CloseFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.rename = FailingRename;
       }},
      {"a FIFO that nobody reads", "fifo", WriteResult::OpenFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         ASSERT_EQ(mkfifo(test.Path("fifo").c_str(), 0600), 0);
       }},
      {"a FIFO whose reader goes away", "fifo", WriteResult::WriteFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         ASSERT_EQ(mkfifo(test.Path("fifo").c_str(), 0600), 0);
         fifoReader = open(test.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(fifoReader, 0);
         fileWriteCalls.write = ReaderGoneThenWrite;
       }},
      {"the file-size limit passed", "out.txt", WriteResult::WriteFailed,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         rlimit limit{};
         ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
         limit.rlim_cur = 10;
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
       }},
  };
  return cases;
}

volatile sig_atomic_t signalsSeen = 0;
void CountSignal(int) { signalsSeen = signalsSeen + 1; }

// Each failure gives its result, and whatever was on disk stays byte for
// byte, with no file left behind. SIGPIPE and SIGXFSZ are ignored while the
// composite is written, and get their actions back after it.
TEST_F(CompositeWriterTest, EveryFailureGivesItsResultAndLeavesTheFilesAsTheyWere) {
  rlimit fileSize{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &fileSize), 0);
  struct sigaction mark {};
  mark.sa_handler = CountSignal;
  sigemptyset(&mark.sa_mask);
  struct sigaction pipeAction {};
  struct sigaction sizeAction {};
  ASSERT_EQ(sigaction(SIGPIPE, &mark, &pipeAction), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &mark, &sizeAction), 0);
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    c.prepare(*this);
    const std::set<std::string> before = Entries(dir_.path());
    const WriteResult result = WriteCompositeToFile(c.name);
    fileWriteCalls = {::write, ::fsync, ::rename};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Entries(dir_.path()), before);
    if (before.count("out.txt") != 0) {
      EXPECT_EQ(Contents("out.txt"), "old\nfile\n");
    }
    if (before.count("sub") != 0) {
      EXPECT_EQ(Contents("sub/keep"), "old\n");
    }
    for (int signal : {SIGPIPE, SIGXFSZ}) {
      struct sigaction now {};
      ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
      EXPECT_EQ(now.sa_handler, &CountSignal) << signal;
    }
  }
  EXPECT_EQ(signalsSeen, 0);
  sigaction(SIGPIPE, &pipeAction, nullptr);
  sigaction(SIGXFSZ, &sizeAction, nullptr);
}

// Runs `body` without root's privileges: here when the process has none,
// else in a child that gives them up. False when that cannot be done.
bool RunUnprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return true;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == 3) return false;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed";
  return true;
}

// A directory the user may not write into, and a file the user may not
// write: neither is replaced.
TEST_F(CompositeWriterTest, WithoutWritePermissionNothingIsReplaced) {
  dir_.Write("ro/out.txt", "old\nfile\n");
  dir_.Write("locked.txt", "old\nfile\n");
  ASSERT_EQ(chmod(Path("ro/out.txt").c_str(), 0666), 0);
  ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  const bool ran = RunUnprivileged([&] {
    for (const char* name : {"ro/out.txt", "locked.txt"}) {
      EXPECT_EQ(WriteCompositeToFile(name), WriteResult::OpenFailed) << name;
      EXPECT_EQ(Contents(name), "old\nfile\n") << name;
    }
    EXPECT_EQ(Entries(Path("ro")), std::set<std::string>{"out.txt"});
  });
  chmod(Path("ro").c_str(), 0755);
  if (!ran) GTEST_SKIP() << "running as root without a way to drop privileges";
}

// ---- Blanks to tabs ----

struct TabCase {
  int16_t tabWidth;
  const char* line;  // leading blanks become the indent
  const char* written;
};

constexpr TabCase kTabCases[] = {
    {8, "                 text", "\t\t text"},  // indent 17
    {8, "        text", "\ttext"},              // indent 8
    {8, "       text", "       text"},          // indent 7
    {8, "ab      c", "ab\tc"},                  // six blanks reach the stop
    {8, "ab         c", "ab\t   c"},            // nine: a tab, then three blanks
    {8, "abcdefg h", "abcdefg h"},              // one blank before a stop stays
    {8, "abcdefg  h", "abcdefg  h"},            // each blank its own run, none a tab
    {8, "ab                c", "ab\t\t  c"},    // a run over two stops
    {8, "          x = 'a   b'", "\t  x = 'a   b'"},
    {8, "say \"a       b\"   c", "say \"a       b\"   c"},
    {8, "it's        done", "it's        done"},  // from the apostrophe on as it is
    {4, "  a b   c", "  a b\tc"},
    {2, "   a  b", "\t a\tb"},
};

TEST(BlanksToTabsTest, TurnsRunsOfBlanksUpToTabStopsIntoTabs) {
  for (const TabCase& c : kTabCases) {
    SCOPED_TRACE(c.line);
    settings = Settings{};
    settings.tabWidth = c.tabWidth;
    StoredLines lines({c.line});
    uint8_t out[64];
    const int count = BlanksToTabs(lines.table()[0], out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(count)),
              c.written);
  }
  settings = Settings{};
}

}  // namespace
