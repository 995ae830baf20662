#include "output/composite_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "compare/composite.h"
#include "input/line_store.h"
#include "output/line_form.h"

FileWriteCalls fileWriteCalls = {::write, ::fsync, ::rename};

namespace {

// Written entries: the common lines and the changes not removed.
bool IsWritten(Kind kind) {
  return kind == Kind::Common || kind == Kind::Inserted || kind == Kind::Deleted;
}

// The file's bytes gather here and go to it in large writes. The largest
// line (kMaxColumns columns, then CR LF) always fits.
struct Output {
  int fd;
  bool failed;
  size_t used;
  uint8_t bytes[1 << 16];
};
Output output;
static_assert(sizeof(output.bytes) >= kMaxColumns + 2);

void FlushOutput() {
  const uint8_t* from = output.bytes;
  size_t left = output.used;
  output.used = 0;
  while (left > 0 && !output.failed) {
    const ssize_t written = fileWriteCalls.write(output.fd, from, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      output.failed = true;
      return;
    }
    from += written;
    left -= static_cast<size_t>(written);
  }
}

// `count` free bytes at the end of the gathered ones.
uint8_t* OutputRoom(size_t count) {
  if (sizeof(output.bytes) - output.used < count) FlushOutput();
  return output.bytes + output.used;
}

void WriteLine(LineRef line, BlankForm form) {
  uint8_t* out = OutputRoom(static_cast<size_t>(FormedSize(line)));
  output.used += static_cast<size_t>(FormLine(line, form, out));
}

// Every written entry of the composite, in order, to `fd`.
WriteResult WriteLines(int fd) {
  output.fd = fd;
  output.failed = false;
  output.used = 0;
  const BlankForm form = settings.tabsOut == 1 ? BlankForm::Tabs : BlankForm::Blanks;
  for (int index = 0; index < runTables.compositeCount && !output.failed; ++index)
    if (IsWritten(runTables.compositeList[index].kind))
      WriteLine(runTables.compositeLines[index], form);
  FlushOutput();
  return output.failed ? WriteResult::WriteFailed : WriteResult::Written;
}

// A device, a FIFO or a directory: opened as it is, for the system to take
// or refuse the bytes, and never removed.
// A FIFO that nobody reads is refused at once rather than waited on, which
// would hold the viewer with no key to leave it.
WriteResult WriteInPlace(const char* name) {
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return WriteResult::OpenFailed;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return WriteResult::OpenFailed;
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

// The file that `name` leads to: while it is a symbolic link, the name that
// the link holds, taken from the link's directory when it is relative. A
// link to a file that does not exist yet leads to that file's name.
bool FollowLinks(const char* name, PathBuffer& path) {
  if (!JoinPath(path, name, 0, name)) return false;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(path, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    PathBuffer target;
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0 || links == 40) return false;
    target[length] = '\0';
    const size_t directory = target[0] == '/' ? 0 : DirectoryLength(path);
    if (!JoinPath(path, path, directory, target)) return false;
  }
}

// The permission bits that creating the file would have given it.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The new contents go to a temporary file beside the target, which takes the
// target's place only once every byte is on disk: a full disk or an I/O
// error leaves an existing file as it was.
WriteResult WriteBeside(const char* target, const struct stat* existing) {
  const size_t directory = DirectoryLength(target);
  if (target[directory] == '\0') return WriteResult::OpenFailed;
  // Replacing a file means writing it: one the user may not write stays.
  if (existing != nullptr && access(target, W_OK) != 0) return WriteResult::OpenFailed;
  PathBuffer temporary;
  if (!JoinPath(temporary, target, directory, ".osprel-XXXXXX")) return WriteResult::OpenFailed;
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return WriteResult::OpenFailed;
  fchmod(fd, existing != nullptr ? existing->st_mode & 0777 : NewFileMode());
  WriteResult result = WriteLines(fd);
  if (result == WriteResult::Written && fileWriteCalls.fsync(fd) != 0)
    result = WriteResult::CloseFailed;
  if (close(fd) != 0 && result == WriteResult::Written) result = WriteResult::CloseFailed;
  if (result == WriteResult::Written && fileWriteCalls.rename(temporary, target) != 0)
    result = WriteResult::CloseFailed;
  if (result != WriteResult::Written) unlink(temporary);
  return result;
}

WriteResult WriteToTarget(const char* name) {
  if (name[0] == '\0') return WriteResult::OpenFailed;
  struct stat existing {};
  const bool exists = stat(name, &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(name);
  PathBuffer target;
  if (!FollowLinks(name, target)) return WriteResult::OpenFailed;
  return WriteBeside(target, exists ? &existing : nullptr);
}

}  // namespace

Existence TestExistence(const char* name) {
  struct stat status {};
  if (stat(name, &status) == 0) return Existence::Exists;
  return errno == ENOENT || errno == ENOTDIR ? Existence::Absent : Existence::TestFailed;
}

// A pipe whose reader has gone and the file-size limit each raise a signal
// that would end the program, and the viewer's removals with it: while the
// composite is written both are ignored, so that the write fails with EPIPE
// or EFBIG and is reported. Their actions are put back afterwards.
WriteResult WriteCompositeToFile(const char* name) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction pipeAction {};
  struct sigaction sizeAction {};
  sigaction(SIGPIPE, &ignore, &pipeAction);
  sigaction(SIGXFSZ, &ignore, &sizeAction);
  const WriteResult result = WriteToTarget(name);
  sigaction(SIGPIPE, &pipeAction, nullptr);
  sigaction(SIGXFSZ, &sizeAction, nullptr);
  return result;
}
