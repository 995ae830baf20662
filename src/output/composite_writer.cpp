#include "output/composite_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/settings.h"
#include "compare/composite.h"
#include "input/line_store.h"
#include "input/read_form.h"
#include "output/line_form.h"

FileWriteCalls fileWriteCalls = kSystemWriteCalls;

int writeProgressEntries = 1 << 16;

namespace {

// Written entries: the common lines and the changes not removed.
bool IsWritten(Kind kind) {
  return kind == Kind::Common || kind == Kind::Inserted || kind == Kind::Deleted;
}

// The file's bytes gather here and go to it in large writes. A line of up
// to kMaxColumns columns (then CR LF) always fits; a longer one may not.
struct Output {
  int fd;
  bool failed;
  WaitForRoom wait;  // for a FIFO or a device opened without blocking
  WriteProgress progress;
  uint64_t gathered;  // bytes of the file so far, and of them those sent
  uint64_t sent;
  size_t used;
  uint8_t bytes[1 << 16];
};
Output output;
static_assert(sizeof(output.bytes) >= kMaxColumns + 2);

bool PollForRoom(int fd) {
  pollfd room = {fd, POLLOUT, 0};
  while (poll(&room, 1, -1) < 0)
    if (errno != EINTR) return false;
  return true;
}

// No more bytes go out than were gathered: whatever the calls answer, the
// file never grows past the composite's size.
void FlushOutput() {
  const uint8_t* from = output.bytes;
  size_t left = output.used;
  output.gathered += output.used;
  output.used = 0;
  while (left > 0 && !output.failed && output.sent < output.gathered) {
    const ssize_t written = fileWriteCalls.write(output.fd, from, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      output.failed = !(output.wait != nullptr ? output.wait : PollForRoom)(output.fd);
      continue;
    }
    if (written <= 0) {
      output.failed = true;
      return;
    }
    output.sent += static_cast<uint64_t>(written);
    from += written;
    left -= static_cast<size_t>(written);
  }
}

// `count` free bytes at the end of the gathered ones.
uint8_t* OutputRoom(size_t count) {
  if (sizeof(output.bytes) - output.used < count) FlushOutput();
  return output.bytes + output.used;
}

// `count` bytes, through the buffer whatever their number.
void PutBytes(const uint8_t* bytes, size_t count) {
  while (count > 0 && !output.failed) {
    const size_t part = std::min(count, sizeof(output.bytes));
    std::memcpy(OutputRoom(part), bytes, part);
    output.used += part;
    bytes += part;
    count -= part;
  }
}

void PutBlanks(size_t count) {
  while (count > 0 && !output.failed) {
    const size_t part = std::min(count, sizeof(output.bytes));
    std::memset(OutputRoom(part), ' ', part);
    output.used += part;
    count -= part;
  }
}

void PutLineEnd(LineEnd end) {
  output.used += static_cast<size_t>(LineEndBytes(end, OutputRoom(2)));
}

// The line as its file held it, without its line end; with TABSOUT its
// stored form with blanks turned into tabs.
void WriteLineBytes(const LineBytes& bytes, LineRef stored, BlankForm form) {
  if (form == BlankForm::Tabs) {
    const LineHeader header = HeaderOf(stored);
    const size_t most = static_cast<size_t>(header.indent) + static_cast<size_t>(header.length);
    if (most <= sizeof(output.bytes)) {
      output.used += BlanksToTabs(stored, OutputRoom(most));
      return;
    }
    // Longer than the gathered bytes can hold: formed apart.
    auto* formed = static_cast<uint8_t*>(CheckedMalloc(most));
    PutBytes(formed, BlanksToTabs(stored, formed));
    std::free(formed);
    return;
  }
  PutBlanks(static_cast<size_t>(bytes.leadingBlanks));
  for (const ByteSpan& part : {bytes.head, bytes.text, bytes.tail})
    PutBytes(part.bytes, part.length);
  PutBlanks(bytes.trailingBlanks);
}

// Every written entry of the composite, in order, to `fd`: each line with
// its own line end, common lines and deletions from file one, insertions
// from file two. A line that had no end (its file's last) gets its file's
// usual one when another line follows it.
WriteResult WriteLines(int fd) {
  output.fd = fd;
  output.failed = false;
  output.gathered = output.sent = 0;
  output.used = 0;
  const BlankForm form = settings.tabsOut == 1 ? BlankForm::Tabs : BlankForm::Blanks;
  int lineOne = 0;  // the next line of each file that the composite holds
  int lineTwo = 0;
  LineEnd missing = LineEnd::None;
  for (int index = 0; index < runTables.compositeCount && !output.failed; ++index) {
    if (output.progress != nullptr && index > 0 && index % writeProgressEntries == 0)
      output.progress(index, runTables.compositeCount);
    const Kind kind = runTables.compositeList[index].kind;
    const bool fromTwo = kind == Kind::Inserted || kind == Kind::RemovedInsertion;
    const int line = fromTwo ? lineTwo++ : lineOne++;
    if (kind == Kind::Common) ++lineTwo;
    if (!IsWritten(kind)) continue;
    const ReadForm& file = readForms[fromTwo ? 1 : 0];
    const LineRef stored = runTables.compositeLines[index];
    const LineBytes bytes = LineAsRead(file, line, stored);
    PutLineEnd(missing);
    WriteLineBytes(bytes, stored, form);
    PutLineEnd(bytes.end);
    missing = bytes.end == LineEnd::None ? UsualLineEnd(file) : LineEnd::None;
  }
  FlushOutput();
  return output.failed ? WriteResult::WriteFailed : WriteResult::Written;
}

// A terminal would take the composite's bytes as its own orders (its title,
// its colours) and leave the viewer's screen garbled.
bool IsTerminalDevice(const char* name) {
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) == 1;
  close(fd);
  return terminal;
}

// A device or a FIFO: opened as it is, for the system to take or refuse the
// bytes, and never removed. It stays non-blocking: a FIFO that nobody reads
// is refused at once, and one whose reader stops reading has the writer
// wait where the user can give up.
WriteResult WriteInPlace(const char* name) {
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return WriteResult::OpenFailed;
  if (isatty(fd) == 1) {
    close(fd);
    return WriteResult::Terminal;
  }
  WriteResult result = WriteLines(fd);
  if (close(fd) != 0 && result == WriteResult::Written) result = WriteResult::CloseFailed;
  return result;
}

using PathBuffer = char[PATH_MAX];

// `length` bytes of `from` then `text` into `path`; false when it is too long.
bool JoinPath(PathBuffer& path, const char* from, size_t length, const char* text) {
  const size_t textLength = std::strlen(text);
  if (length + textLength >= sizeof(PathBuffer)) return false;
  std::memmove(path, from, length);
  std::memcpy(path + length, text, textLength + 1);
  return true;
}

// The length of the directory part of `path`, its final slash included.
size_t DirectoryLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// The directory that holds `path`: its directory part, or "." for none.
bool DirectoryOf(const char* path, PathBuffer& directory) {
  const size_t length = DirectoryLength(path);
  return JoinPath(directory, path, length, length == 0 ? "." : "");
}

// A name that can only stand for a directory: one ending in "/", or whose
// last part is "." or "..".
bool NamesADirectory(const char* name) {
  const char* last = name + DirectoryLength(name);
  return *last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0;
}

// The system's rule for links in a sticky directory that others may write
// (/tmp): only a link of the user's own, or of the directory's owner, is
// followed, so that nobody can plant one there that leads another user's
// writes to a file of the planter's choosing.
bool MayFollow(const char* link, const struct stat& linkStatus) {
  PathBuffer directory;
  struct stat status {};
  if (!DirectoryOf(link, directory) || stat(directory, &status) != 0) return false;
  const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  return !shared || linkStatus.st_uid == geteuid() || linkStatus.st_uid == status.st_uid;
}

enum class LinkWalk : uint8_t { Reached, Refused, Failed };

// The file that `name` leads to: while it is a symbolic link, the name that
// the link holds, taken from the link's directory when it is relative. A
// link to a file that does not exist yet leads to that file's name. Every
// link on the way must be one that the system would follow.
LinkWalk FollowLinks(const char* name, PathBuffer& path) {
  if (!JoinPath(path, name, 0, name)) return LinkWalk::Failed;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(path, &status) != 0 || !S_ISLNK(status.st_mode)) return LinkWalk::Reached;
    if (!MayFollow(path, status)) return LinkWalk::Refused;
    PathBuffer target;
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0 || links == 40) return LinkWalk::Failed;
    target[length] = '\0';
    const size_t directory = target[0] == '/' ? 0 : DirectoryLength(path);
    if (!JoinPath(path, path, directory, target)) return LinkWalk::Failed;
  }
}

// The permission bits that creating the file would have given it.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// ---- The temporary file and the signals that end the process ----

// While the new contents go to the temporary file, a signal that ends the
// process removes it first and then gets the action it had before (the
// screen layer's, which gives the terminal back, or the default). The
// handler only reads the name and calls unlink(), sigaction() and raise(),
// all safe in a signal handler.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction heldActions[kEndingSignalCount] = {};
PathBuffer temporaryPath;
volatile sig_atomic_t temporaryNamed = 0;

void RemoveTemporaryAndEnd(int signalNumber) {
  const int savedErrno = errno;
  if (temporaryNamed) {
    temporaryNamed = 0;
    unlink(temporaryPath);
  }
  for (int i = 0; i < kEndingSignalCount; ++i)
    if (kEndingSignals[i] == signalNumber) sigaction(signalNumber, &heldActions[i], nullptr);
  raise(signalNumber);
  errno = savedErrno;
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
  return set;
}

// An ignored signal (SIGHUP under nohup) stays ignored.
void HoldEndingSignals() {
  struct sigaction remove {};
  remove.sa_handler = RemoveTemporaryAndEnd;
  sigfillset(&remove.sa_mask);
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &heldActions[i]);
    const bool ignored =
        (heldActions[i].sa_flags & SA_SIGINFO) == 0 && heldActions[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kEndingSignals[i], &remove, nullptr);
  }
}

void ReleaseEndingSignals() {
  temporaryNamed = 0;
  for (int i = 0; i < kEndingSignalCount; ++i)
    sigaction(kEndingSignals[i], &heldActions[i], nullptr);
}

// Creates the temporary file from the template in temporaryPath, named for
// the signals' removal before any of them can come in between.
int CreateTemporary() {
  const sigset_t ending = EndingSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  const int fd = mkostemp(temporaryPath, O_CLOEXEC);
  temporaryNamed = fd >= 0 ? 1 : 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return fd;
}

// ---- A regular file ----

// The new name in the directory made durable, so that it survives a power
// loss.
bool SyncDirectory(const char* target) {
  PathBuffer directory;
  if (!DirectoryOf(target, directory)) return false;
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fileWriteCalls.fsync(fd) == 0;
  close(fd);
  return synced;
}

// `size` bytes from `from` to `to`; false when not all of them came. No
// more than `size` bytes are ever written.
bool CopyBytes(int from, int to, off_t size) {
  uint8_t bytes[1 << 14];
  off_t written = 0;
  while (written < size) {
    const ssize_t count = read(from, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    for (ssize_t done = 0; done < count && written < size;) {
      const ssize_t taken = write(to, bytes + done, static_cast<size_t>(count - done));
      if (taken < 0 && errno == EINTR) continue;
      if (taken <= 0) return false;
      done += taken;
      written += taken;
    }
  }
  return true;
}

// The target's contents, from the start, into `copy` (emptied first).
bool CopyContents(int target, int copy, off_t size) {
  return lseek(target, 0, SEEK_SET) == 0 && lseek(copy, 0, SEEK_SET) == 0 &&
         ftruncate(copy, 0) == 0 && CopyBytes(target, copy, size) && fsync(copy) == 0;
}

// A file whose owner or group a new file could not have (the user is not
// root): written in place, so that it keeps them. Its old contents wait in
// a copy beside it until the new ones are on disk, and are put back when
// the write fails; should even that fail, the copy stays, so that nothing
// is lost.
WriteResult WriteOver(const char* target, const struct stat& existing) {
  const int fd = open(target, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return WriteResult::OpenFailed;
  const int copy = mkostemp(temporaryPath, O_CLOEXEC);
  if (copy < 0 || !CopyContents(fd, copy, existing.st_size)) {
    if (copy >= 0) {
      close(copy);
      unlink(temporaryPath);
    }
    close(fd);
    return WriteResult::OpenFailed;
  }
  WriteResult result = WriteResult::WriteFailed;
  if (ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0) result = WriteLines(fd);
  if (result == WriteResult::Written && fileWriteCalls.fsync(fd) != 0)
    result = WriteResult::CloseFailed;
  const bool keepCopy = result != WriteResult::Written && !CopyContents(copy, fd, existing.st_size);
  if (close(fd) != 0 && result == WriteResult::Written) result = WriteResult::CloseFailed;
  close(copy);
  if (!keepCopy) unlink(temporaryPath);
  return result;
}

// The new file takes the old one's owner and group (root may give them) and
// its permission bits.
enum class Kept : uint8_t { Kept, OwnerNotKept, Failed };
Kept KeepOwnerAndMode(int fd, const struct stat* existing) {
  if (existing != nullptr && fileWriteCalls.fchown(fd, existing->st_uid, existing->st_gid) != 0)
    return Kept::OwnerNotKept;
  return fchmod(fd, existing != nullptr ? existing->st_mode & 0777 : NewFileMode()) == 0
             ? Kept::Kept
             : Kept::Failed;
}

WriteResult RenameFailure() {
  return errno == EPERM || errno == EACCES ? WriteResult::ReplaceRefused : WriteResult::CloseFailed;
}

// The new contents go to a temporary file beside the target, which takes the
// target's place only once every byte is on disk: a full disk or an I/O
// error leaves an existing file as it was.
WriteResult WriteBeside(const char* target, const struct stat* existing) {
  const size_t directory = DirectoryLength(target);
  // Replacing a file means writing it: one the user may not write stays.
  if (existing != nullptr && access(target, W_OK) != 0) return WriteResult::OpenFailed;
  if (!JoinPath(temporaryPath, target, directory, ".osprel-XXXXXX")) return WriteResult::OpenFailed;
  const int fd = CreateTemporary();
  if (fd < 0) return WriteResult::OpenFailed;
  const Kept kept = KeepOwnerAndMode(fd, existing);
  if (kept != Kept::Kept) {
    close(fd);
    temporaryNamed = 0;
    unlink(temporaryPath);
    if (kept == Kept::Failed) return WriteResult::OpenFailed;
    JoinPath(temporaryPath, target, directory, ".osprel-XXXXXX");
    return WriteOver(target, *existing);
  }
  WriteResult result = WriteLines(fd);
  if (result == WriteResult::Written && fileWriteCalls.fsync(fd) != 0)
    result = WriteResult::CloseFailed;
  if (close(fd) != 0 && result == WriteResult::Written) result = WriteResult::CloseFailed;
  if (result == WriteResult::Written && fileWriteCalls.rename(temporaryPath, target) != 0)
    result = RenameFailure();
  if (result != WriteResult::Written) unlink(temporaryPath);
  temporaryNamed = 0;
  if (result == WriteResult::Written && !SyncDirectory(target)) result = WriteResult::CloseFailed;
  return result;
}

WriteResult WriteToTarget(const char* name) {
  if (name[0] == '\0') return WriteResult::OpenFailed;
  if (NamesADirectory(name)) return WriteResult::Directory;
  PathBuffer target;
  const LinkWalk walk = FollowLinks(name, target);
  if (walk == LinkWalk::Refused) return WriteResult::LinkRefused;
  if (walk == LinkWalk::Failed || NamesADirectory(target)) return WriteResult::OpenFailed;
  struct stat existing {};
  if (stat(target, &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return WriteResult::Directory;
    if (!S_ISREG(existing.st_mode)) return WriteInPlace(target);
    return WriteBeside(target, &existing);
  }
  if (errno != ENOENT) return WriteResult::OpenFailed;
  return WriteBeside(target, nullptr);
}

}  // namespace

Existence TestExistence(const char* name) {
  if (name[0] == '\0') return Existence::Absent;
  if (NamesADirectory(name)) return Existence::Directory;
  PathBuffer target;
  if (FollowLinks(name, target) == LinkWalk::Refused) return Existence::LinkRefused;
  struct stat status {};
  if (stat(name, &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Existence::Directory;
    if (S_ISCHR(status.st_mode) && IsTerminalDevice(name)) return Existence::Terminal;
    return Existence::Exists;
  }
  if (errno != ENOENT && errno != ENOTDIR) return Existence::TestFailed;
  return lstat(name, &status) == 0 ? Existence::Exists : Existence::Absent;
}

// A pipe whose reader has gone and the file-size limit each raise a signal
// that would end the program, and the viewer's removals with it: while the
// composite is written both are ignored, so that the write fails with EPIPE
// or EFBIG and is reported. Their actions are put back afterwards, as are
// those of the signals that remove the temporary file meanwhile.
WriteResult WriteCompositeToFile(const char* name, WaitForRoom wait, WriteProgress progress) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction pipeAction {};
  struct sigaction sizeAction {};
  sigaction(SIGPIPE, &ignore, &pipeAction);
  sigaction(SIGXFSZ, &ignore, &sizeAction);
  HoldEndingSignals();
  output.wait = wait;
  output.progress = progress;
  const WriteResult result = WriteToTarget(name);
  ReleaseEndingSignals();
  sigaction(SIGPIPE, &pipeAction, nullptr);
  sigaction(SIGXFSZ, &sizeAction, nullptr);
  return result;
}
