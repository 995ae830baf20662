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
#include <cstdlib>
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

const std::string kWritten = "alpha\nbeta\ngamma\ndelta\n";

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
    fileWriteCalls = kSystemWriteCalls;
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

// The kept entries in order, each ended by an LF (these lines were never
// read from a file, so they have no line ends of their own), and no entry past the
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
  const std::string plain = std::string("        alpha\nbeta\nnul\0byte\n", 28) +
                            "\n          x = 'a   b'\nab      c         d\n";
  const std::string tabbed =
      std::string("\talpha\nbeta\nnul\0byte\n", 21) + "\n\t  x = 'a   b'\nab\tc\t  d\n";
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
    expected += text + "\n";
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

// A pseudo-terminal of the test's own: its other side reads what reaches it.
struct Pty {
  int master = -1;
  std::string name;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) name = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  bool Received() const {
    char byte = 0;
    return read(master, &byte, 1) > 0;
  }
};

TEST_F(CompositeWriterTest, TheExistenceTestTellsItsOutcomesApart) {
  dir_.Write("file.txt", "old\n");
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub", Path("to sub").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const Pty pty;
  ASSERT_FALSE(pty.name.empty());
  ASSERT_EQ(symlink(pty.name.c_str(), Path("to pty").c_str()), 0);
  const std::pair<const char*, Existence> cases[] = {
      {"file.txt", Existence::Exists},
      {"dangling", Existence::Exists},
      {"fifo", Existence::Exists},
      {"new.txt", Existence::Absent},
      {"nodir/new.txt", Existence::Absent},
      {"file.txt/new.txt", Existence::Absent},
      {"", Existence::Absent},
      {"loop", Existence::TestFailed},
      {"loop/new.txt", Existence::TestFailed},
      {"sub", Existence::Directory},
      {"to sub", Existence::Directory},
      {"new/", Existence::Directory},
      {".", Existence::Directory},
      {"..", Existence::Directory},
      {"sub/..", Existence::Directory},
      {"to pty", Existence::Terminal},
      {pty.name.c_str(), Existence::Terminal},
  };
  for (const auto& [name, existence] : cases) {
    EXPECT_EQ(TestExistence(name), existence) << name;
  }
  EXPECT_FALSE(pty.Received());
}

// A terminal takes no byte, whether named or reached through a link.
TEST_F(CompositeWriterTest, ATerminalIsNeverWritten) {
  const Pty pty;
  ASSERT_FALSE(pty.name.empty());
  ASSERT_EQ(symlink(pty.name.c_str(), Path("to pty").c_str()), 0);
  EXPECT_EQ(WriteCompositeToFile(pty.name.c_str()), WriteResult::Terminal);
  EXPECT_EQ(WriteCompositeToFile("to pty"), WriteResult::Terminal);
  EXPECT_FALSE(pty.Received());
}

// ---- Links in a sticky directory that others may write ----

// In such a directory only a link of the user's own or of the directory's
// owner is followed, dangling or not, and at every step of a chain of links;
// elsewhere any link is. A refused link writes nothing anywhere.
TEST_F(CompositeWriterTest, LinksInASharedStickyDirectoryFollowTheSystemsRule) {
  if (geteuid() != 0) GTEST_SKIP() << "giving links to other users needs root";
  dir_.Write("real.txt", "old\n");
  ASSERT_TRUE(std::filesystem::create_directory(Path("shared")));
  ASSERT_TRUE(std::filesystem::create_directory(Path("theirs")));
  ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
  ASSERT_EQ(chmod(Path("theirs").c_str(), 01777), 0);
  ASSERT_EQ(chown(Path("theirs").c_str(), 4321, 4321), 0);
  const auto link = [this](const char* target, const std::string& name, uid_t owner) {
    ASSERT_EQ(symlink(target, Path(name).c_str()), 0);
    ASSERT_EQ(lchown(Path(name).c_str(), owner, owner), 0);
  };
  link("../real.txt", "shared/planted", 4321);
  link("../created.txt", "shared/planted dangling", 4321);
  link("planted", "shared/mine to planted", 0);
  link("../real.txt", "shared/mine", 0);
  link("../real.txt", "theirs/owners", 4321);
  link("../real.txt", "theirs/a third's", 5555);
  link("real.txt", "not shared", 4321);
  const std::set<std::string> entries = Entries(dir_.path());
  for (const char* name : {"shared/planted", "shared/planted dangling", "shared/mine to planted",
                           "theirs/a third's"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TestExistence(name), Existence::LinkRefused);
    EXPECT_EQ(WriteCompositeToFile(name), WriteResult::LinkRefused);
    EXPECT_EQ(Contents("real.txt"), "old\n");
    EXPECT_EQ(Entries(dir_.path()), entries);
  }
  EXPECT_EQ(Entries(Path("shared")).size(), 4u);
  for (const char* name : {"shared/mine", "theirs/owners", "not shared"}) {
    SCOPED_TRACE(name);
    dir_.Write("real.txt", "old\n");
    EXPECT_EQ(TestExistence(name), Existence::Exists);
    EXPECT_EQ(WriteCompositeToFile(name), WriteResult::Written);
    EXPECT_EQ(Contents("real.txt"), kWritten);
    EXPECT_TRUE(std::filesystem::is_symlink(Path(name)));
  }
}

// ---- Owner, group and permissions ----

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status;
}

// The replaced file keeps its owner, group and permission bits.
TEST_F(CompositeWriterTest, TheReplacedFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  dir_.Write("out.txt", "old\n");
  ASSERT_EQ(chown(Path("out.txt").c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(Path("out.txt").c_str(), 0664), 0);
  EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::Written);
  const struct stat status = StatusOf(Path("out.txt"));
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 8765u);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
  EXPECT_EQ(Contents("out.txt"), kWritten);
}

int NotPermitted(int, uid_t, gid_t) {
  errno = EPERM;
  return -1;
}

// Where the new file could not have the old one's owner, the file is
// written in place (the same file, so it keeps them); a failure of that
// write puts the old contents back. No copy is left either way.
TEST_F(CompositeWriterTest, AFileWhoseOwnerANewFileCannotHaveIsWrittenInPlace) {
  dir_.Write("out.txt", "old\nfile\n");
  ASSERT_EQ(chmod(Path("out.txt").c_str(), 0640), 0);
  const ino_t inode = StatusOf(Path("out.txt")).st_ino;
  fileWriteCalls.fchown = NotPermitted;
  EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::Written);
  EXPECT_EQ(Contents("out.txt"), kWritten);
  EXPECT_EQ(StatusOf(Path("out.txt")).st_ino, inode);
  EXPECT_EQ(StatusOf(Path("out.txt")).st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out.txt"});

  dir_.Write("out.txt", "old\nfile\n");
  fileWriteCalls.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::WriteFailed);
  EXPECT_EQ(Contents("out.txt"), "old\nfile\n");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out.txt"});
  fileWriteCalls.write = ::write;
  fileWriteCalls.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::CloseFailed);
  EXPECT_EQ(Contents("out.txt"), "old\nfile\n");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out.txt"});
}

// After the rename the directory itself reaches the disk.
bool directorySynced = false;
int NoteDirectorySync(int fd) {
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) directorySynced = true;
  return ::fsync(fd);
}

TEST_F(CompositeWriterTest, TheDirectoryIsSyncedAfterTheRename) {
  fileWriteCalls.fsync = NoteDirectorySync;
  EXPECT_EQ(WriteCompositeToFile("out.txt"), WriteResult::Written);
  EXPECT_TRUE(directorySynced);
}

// ---- A signal while the temporary file is written ----

// SIGTERM or SIGHUP in the middle of the write removes the temporary file,
// and then ends the process as the signal's action before the write would
// have: the file on disk stays as it was. In a child, which the signal ends.
TEST_F(CompositeWriterTest, ASignalDuringTheWriteRemovesTheTemporaryFile) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    dir_.Write("out.txt", "old\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static int raised = 0;
      raised = signalNumber;
      signal(signalNumber, SIG_DFL);
      // Raised once: the removal must hand the signal on itself.
      fileWriteCalls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
        const ssize_t written = ::write(fd, bytes, count < 5 ? count : 5);
        if (raised != 0) raise(raised);
        raised = 0;
        return written;
      };
      WriteCompositeToFile("out.txt");
      _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out.txt"});
    EXPECT_EQ(Contents("out.txt"), "old\n");
  }
}

// ---- A FIFO whose reader stops reading ----

// The writer never blocks on it: while the FIFO takes no bytes it asks its
// wait, which may give the write up or let it go on once there is room.
std::string drained;
int drainFrom = -1;
int waits = 0;

bool GiveUp(int) {
  ++waits;
  return false;
}

bool DrainThenGoOn(int) {
  ++waits;
  char bytes[1 << 16];
  for (ssize_t count = 0; (count = read(drainFrom, bytes, sizeof bytes)) > 0;)
    drained.append(bytes, static_cast<size_t>(count));
  return true;
}

TEST_F(CompositeWriterTest, AFifoThatTakesNoBytesWaitsWhereTheWriteCanBeGivenUp) {
  std::vector<std::pair<Kind, std::string>> lines;
  std::string expected;
  for (int k = 0; k < 100; ++k) {
    lines.emplace_back(Kind::Common, std::string(static_cast<size_t>(kMaxColumns),
                                                 static_cast<char>('a' + k % 26)));
    expected += lines.back().second + "\n";
  }
  Build(lines);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  drainFrom = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(drainFrom, 0);
  EXPECT_EQ(WriteCompositeToFile("fifo", GiveUp), WriteResult::WriteFailed);
  EXPECT_EQ(waits, 1);
  DrainThenGoOn(drainFrom);
  drained.clear();
  EXPECT_EQ(WriteCompositeToFile("fifo", DrainThenGoOn), WriteResult::Written);
  DrainThenGoOn(drainFrom);
  close(drainFrom);
  EXPECT_GT(waits, 2);
  EXPECT_TRUE(drained == expected);
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"fifo"});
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
      {"a directory as the name", "sub", WriteResult::Directory,
       [](const CompositeWriterTest& test) { test.dir_.Write("sub/keep", "old\n"); }},
      {"a directory that does not exist", "nodir/out.txt", WriteResult::OpenFailed, KeepOutTxt},
      {"a name ending in a slash", "new/", WriteResult::Directory, KeepOutTxt},
      {"the current directory", ".", WriteResult::Directory, KeepOutTxt},
      {"the directory above", "sub/..", WriteResult::Directory,
       [](const CompositeWriterTest& test) { test.dir_.Write("sub/keep", "old\n"); }},
      {"a link to a directory", "to sub", WriteResult::Directory,
       [](const CompositeWriterTest& test) {
         test.dir_.Write("sub/keep", "old\n");
         ASSERT_EQ(symlink("sub", test.Path("to sub").c_str()), 0);
       }},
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
      {"the directory refusing the rename", "out.txt", WriteResult::ReplaceRefused,
       [](const CompositeWriterTest& test) {
         KeepOutTxt(test);
         fileWriteCalls.rename = [](const char*, const char*) {
           errno = EPERM;
           return -1;
         };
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
// composite is written, and get their actions back after it, as SIGTERM does.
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
  struct sigaction endAction {};
  ASSERT_EQ(sigaction(SIGTERM, &mark, &endAction), 0);
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    c.prepare(*this);
    const std::set<std::string> before = Entries(dir_.path());
    const WriteResult result = WriteCompositeToFile(c.name);
    fileWriteCalls = kSystemWriteCalls;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Entries(dir_.path()), before);
    if (before.count("out.txt") != 0) {
      EXPECT_EQ(Contents("out.txt"), "old\nfile\n");
    }
    if (before.count("sub") != 0) {
      EXPECT_EQ(Contents("sub/keep"), "old\n");
    }
    for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM}) {
      struct sigaction now {};
      ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
      EXPECT_EQ(now.sa_handler, &CountSignal) << signal;
    }
  }
  EXPECT_EQ(signalsSeen, 0);
  sigaction(SIGPIPE, &pipeAction, nullptr);
  sigaction(SIGXFSZ, &sizeAction, nullptr);
  sigaction(SIGTERM, &endAction, nullptr);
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
    const size_t count = BlanksToTabs(lines.table()[0], out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), count), c.written);
  }
  settings = Settings{};
}

}  // namespace
