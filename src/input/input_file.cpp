// Opening an input file and reading it in chunks, with the open messages.
#include "input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/characters.h"
#include "base/fatal.h"
#include "base/settings.h"

namespace {

// Every case ends in Fatal, which does not return, so none needs a break.
[[noreturn]] void ReportOpenFailure(int error, const char* name) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      Fatal("Access denied for file %s\n", name);
    case EMFILE:
    case ENFILE:
      Fatal("No more file handles available\n");
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      Fatal("File or path name not found for file %s\n", name);
    default:
      Fatal("Unable to open file %s\n", name);
  }
}

}  // namespace

int OpenInput(const char* path, const char* name) {
  int handle;
  if (IsStandardInput(path)) {
    // A handle of its own, so that closing it leaves standard input open.
    handle = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) ReportOpenFailure(errno, name);
  } else {
    do {
      handle = open(path, O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
  }
  if (handle < 0) ReportOpenFailure(errno, name);
  struct stat status;
  // Opening a directory read-only succeeds, so it is turned away here, before the first read would
  // fail on it.
  if (fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) {
    Fatal("Unable to open file %s\n", name);
  }
  return handle;
}

int ReadChunk(int handle, uint8_t* buffer, const char* name) {
  ssize_t count;
  do {
    count = read(handle, buffer, kChunkSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) Fatal("Read error for file %s\n", name);
  // A full chunk relies on the CR that the caller put at buffer[kChunkSize] beforehand; nothing is
  // written here.
  if (count == kChunkSize) return kChunkSize;
  // The end of the file becomes one byte of data: Ctrl-Z in buffer[0], CR in buffer[1], and 1
  // returned.
  if (count == 0) {
    buffer[0] = kEndOfFile;
    count = 1;
  }
  // A short read, as from a pipe, is not the end: 100 bytes put the CR at buffer[100], and the
  // next call reads on.
  buffer[count] = kReturn;
  return static_cast<int>(count);
}
