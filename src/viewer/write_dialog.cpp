// The write-composite dialog (F2): a name box with its line editor, the
// confirmation before an existing file is replaced, the writing of the
// composite, and a message box for each failure.
#include "viewer/write_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/assert.h"
#include "base/settings.h"
#include "compare/composite.h"
#include "viewer/box.h"
#include "viewer/composite_view.h"
#include "viewer/line_editor.h"
#include "viewer/message_box.h"
#include "viewer/screen/screen.h"
#include "viewer/view_state.h"

FileWriteCalls fileWriteCalls = {::write, ::fsync, ::rename};

namespace {

// ---- The boxes, laid out for 80 columns and moved right by BoxShift() ----

// The name box: rows T to T + 9 with its shadow on row T + 10.
constexpr char kNameTitle[] = "Composite File Name";
// The key names on the help rows: 0x1A and 0x1B are the arrows, 0x11 0xC4
// 0xD9 the Enter key's glyph.
constexpr char kEditKeys[] =
    "Use  \x1A ,  \x1B ,  Backspace ,  Del ,  End , and  Home  to edit.  Use";
constexpr char kAcceptKeys[] = " \x11\xC4\xD9  to accept and  Esc  to cancel.";
static_assert(std::string_view(kEditKeys).size() == 65 &&
              std::string_view(kAcceptKeys).size() == 36);
constexpr int kFieldCells = kFileNameCharacters + 2;  // a blank either side of the name

int NameBoxTop() { return (screenRows - 10) / 2; }

// The box unflushed, its field blank.
FieldBox DrawNameBox() {
  const int top = NameBoxTop();
  const int shift = BoxShift();
  DrawBox(top, 1 + shift, top + 9, 76 + shift, Attribute(kBoxAttr));
  PutText(top + 2, 29 + shift, kNameTitle);
  DrawDivider(top + 3, 4 + shift, 73 + shift);
  FillAttr(top + 4, 6 + shift, Attribute(kHighlightAttr), kFieldCells);
  DrawDivider(top + 5, 4 + shift, 73 + shift);
  PutText(top + 6, 6 + shift, kEditKeys);
  HighlightKeys(top + 6, 6, 10 + shift, 3, 15 + shift, 3, 20 + shift, 11, 33 + shift, 5, 40 + shift,
                5, 51 + shift, 6);
  PutText(top + 7, 6 + shift, kAcceptKeys);
  HighlightKeys(top + 7, 2, 6 + shift, 5, 26 + shift, 5);
  return {{top, top + 10}, {top + 4, 7 + shift}};
}

constexpr Prompt kNamePrompt = {&kCompositeBackdrop, DrawNameBox};

// The confirmation: rows U to U + 6 with its shadow on row U + 7.
constexpr char kFileExists[] = "File already exists";
constexpr char kContinueKeys[] = "Use  \x11\xC4\xD9  to continue and  Esc  to cancel.";

int ConfirmBoxTop() { return (screenRows - 7) / 2; }

BoxRows DrawConfirmBox() {
  const int top = ConfirmBoxTop();
  const int shift = BoxShift();
  DrawBox(top, 14 + shift, top + 6, 65 + shift, Attribute(kMessageBoxAttr));
  PutText(top + 2, 19 + shift, kFileExists);
  DrawDivider(top + 3, 17 + shift, 62 + shift);
  PutText(top + 4, 19 + shift, kContinueKeys);
  HighlightKeys(top + 4, 2, 23 + shift, 5, 45 + shift, 5);
  FlushScreen();
  return {top, top + 7};
}

// Enter goes on to the writing, Esc gives it up; no other key counts.
bool ConfirmReplacing() {
  BoxRows rows = DrawConfirmBox();
  ToggleCursor();
  KeyCode key = Key::Esc;
  do {
    key = WaitForKey(kCompositeBackdrop, rows, DrawConfirmBox);
  } while (key != Key::Enter && key != Key::Esc);
  CloseBox(kCompositeBackdrop, rows);
  ToggleCursor();
  return key == Key::Enter;
}

// ---- Writing the composite ----

// Written entries: the common lines and the changes not removed.
bool IsWritten(Kind kind) {
  return kind == Kind::Common || kind == Kind::Inserted || kind == Kind::Deleted;
}

enum class WriteResult : uint8_t { Written, OpenFailed, WriteFailed, CloseFailed };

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

// The line's full form, its indent as blanks; a NUL among its bytes is
// written like any other.
int FullForm(LineRef line, uint8_t* out) {
  const LineHeader header = HeaderOf(line);
  std::memset(out, ' ', static_cast<size_t>(header.indent));
  std::memcpy(out + header.indent, line, static_cast<size_t>(header.length));
  return header.indent + header.length;
}

void WriteLine(LineRef line) {
  const LineHeader header = HeaderOf(line);
  OSPREL_ASSERT(header.indent + header.length <= kMaxColumns);
  uint8_t* out = OutputRoom(static_cast<size_t>(header.indent + header.length) + 2);
  int count = settings.tabsOut == 1 ? BlanksToTabs(line, out) : FullForm(line, out);
  out[count++] = '\r';
  out[count++] = '\n';
  output.used += static_cast<size_t>(count);
}

// Every written entry of the composite, in order, to `fd`.
WriteResult WriteLines(int fd) {
  output.fd = fd;
  output.failed = false;
  output.used = 0;
  for (int index = 0; index < runTables.compositeCount && !output.failed; ++index)
    if (IsWritten(runTables.compositeList[index].kind)) WriteLine(runTables.compositeLines[index]);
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

// A pipe whose reader has gone and the file-size limit each raise a signal
// that would end the viewer, and every removal with it: while the composite
// is written both are ignored, so that the write fails with EPIPE or EFBIG
// and its message is shown. Their actions are put back afterwards.
WriteResult WriteComposite(const char* name) {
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

// By WriteResult.
constexpr std::string_view kWriteMessages[] = {
    {},
    "Unable to open file",
    "Write error for file",
    "Unable to close file",
};
constexpr std::string_view kHardwareError = "Hardware error accessing file";

// After Enter in the name box: an existing file is replaced only once the
// user confirmed it.
void WriteToNamedFile(const char* name) {
  struct stat status {};
  const bool exists = stat(name, &status) == 0;
  if (!exists && errno != ENOENT && errno != ENOTDIR) {
    ShowMessage(kHardwareError);
    return;
  }
  if (exists && !ConfirmReplacing()) return;
  const WriteResult result = WriteComposite(name);
  if (result != WriteResult::Written) ShowMessage(kWriteMessages[static_cast<uint8_t>(result)]);
}

}  // namespace

int BlanksToTabs(LineRef line, uint8_t* out) {
  const LineHeader header = HeaderOf(line);
  const int width = settings.tabWidth;
  int count = 0;
  for (int tab = 0; tab < header.indent / width; ++tab) out[count++] = '\t';
  for (int blank = 0; blank < header.indent % width; ++blank) out[count++] = ' ';
  int column = header.indent;
  for (int at = 0; at < header.length;) {
    const uint8_t character = line[at];
    if (character == '\'' || character == '"') {
      std::memcpy(out + count, line + at, static_cast<size_t>(header.length - at));
      return count + header.length - at;
    }
    if (character != ' ') {
      out[count++] = character;
      ++column;
      ++at;
      continue;
    }
    // A run of blanks up to the next tab stop at most; one blank just
    // before a stop stays a blank.
    const int toStop = width - column % width;
    int run = 0;
    while (run < toStop && at + run < header.length && line[at + run] == ' ') ++run;
    column += run;
    at += run;
    if (run == toStop && toStop > 1) {
      out[count++] = '\t';
    } else {
      for (int blank = 0; blank < run; ++blank) out[count++] = ' ';
    }
  }
  return count;
}

int WriteCompositeDialog(int cursorRow) {
  viewState.cursorRow = static_cast<int16_t>(cursorRow);
  FieldBox box = DrawNameBox();
  char* name = viewState.compositeFileName;
  const KeyCode key = EditLine(kNamePrompt, box, name, sizeof viewState.compositeFileName);
  CloseBox(kCompositeBackdrop, box.rows);
  if (key == Key::Enter) WriteToNamedFile(name);
  return viewState.cursorRow;
}
