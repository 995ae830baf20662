// The composite as the viewer shows it, written to a file that the user
// named (F2): the common lines and the deletions and insertions not removed,
// in composite order, each as its file held it with its own line end
// (input/read_form.h), or its stored form with tabs when `tabsOut` is on.
// Nothing here prints or draws: each call reports what happened, and the
// viewer tells the user.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What stands at a name before it is written: a file (of any kind, or a
// symbolic link, even one that leads nowhere), nothing (no such file, or no
// such directory on the way), a test that failed for another reason (a loop
// of links, a directory that may not be read), or one of the names that are
// never written: a directory (or a name that can only be one: ".", "..", a
// name ending in "/"), a terminal, a link that may not be followed.
enum class Existence : uint8_t { Exists, Absent, TestFailed, Directory, Terminal, LinkRefused };
Existence TestExistence(const char* name);

// What writing the composite came to. OpenFailed: nothing was written (no
// name, no permission, a FIFO that nobody reads); WriteFailed: the bytes
// could not all be written, or the user gave up waiting for a FIFO or a
// device to take them; CloseFailed: they were written but did not reach the
// disk or could not take the file's place; Directory, Terminal and
// LinkRefused: names that are never written, nothing was; ReplaceRefused:
// the directory did not let the new file take the old one's place.
enum class WriteResult : uint8_t {
  Written,
  OpenFailed,
  WriteFailed,
  CloseFailed,
  Directory,
  Terminal,
  LinkRefused,
  ReplaceRefused,
};

// How the writer waits while a FIFO or a device takes no more bytes: the
// call returns true once `fd` can take bytes again, false when the user gave
// the write up. Null: the writer waits in poll() alone.
using WaitForRoom = bool (*)(int fd);

// Told, while the composite is written, how many of its entries were
// written so far, each writeProgressEntries entries while more follow (so
// never on a composite of no more): `done` of `total`. Null: nothing told.
using WriteProgress = void (*)(int done, int total);
extern int writeProgressEntries;

// Writes the composite to `name`. A regular file, or a name that is free,
// is written beside its place and replaces the file only once every byte is
// on disk, so that any failure leaves an existing file as it was; the new
// file keeps the old one's owner, group and permission bits, and where it
// could not have them the file is written in place, its old contents kept
// in a copy until the write has succeeded. A symbolic link is followed as
// the system follows links (in a sticky directory that others may write,
// only a link of the user's own or of the directory's owner), and the link
// stays. A FIFO or a device is written as it is, without blocking: while it
// takes no bytes, `wait` decides. A terminal is never written.
WriteResult WriteCompositeToFile(const char* name, WaitForRoom wait = nullptr,
                                 WriteProgress progress = nullptr);

// The system calls through which the composite reaches the disk; tests put
// failing ones in their place.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fchown)(int fd, uid_t owner, gid_t group);
};
extern FileWriteCalls fileWriteCalls;
inline constexpr FileWriteCalls kSystemWriteCalls = {::write, ::fsync, ::rename, ::fchown};
