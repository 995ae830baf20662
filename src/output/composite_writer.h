// The composite as the viewer shows it, written to a file that the user
// named (F2): the common lines and the deletions and insertions not removed,
// in composite order, each ended by CR LF, with tabs when `tabsOut` is on.
// Nothing here prints or draws: each call reports what happened, and the
// viewer tells the user.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// What stands at a name before it is written: a file (of any kind), nothing
// (no such file, or no such directory on the way), or a test that failed
// for another reason (a loop of links, a directory that may not be read).
enum class Existence : uint8_t { Exists, Absent, TestFailed };
Existence TestExistence(const char* name);

// What writing the composite came to. OpenFailed: nothing was written (no
// name, a directory, no permission, a FIFO that nobody reads); WriteFailed:
// the bytes could not all be written; CloseFailed: they were written but
// did not reach the disk or could not take the file's place.
enum class WriteResult : uint8_t { Written, OpenFailed, WriteFailed, CloseFailed };

// Writes the composite to `name`. A regular file, or a name that is free,
// is written beside its place and replaces the file only once every byte is
// on disk, so that any failure leaves an existing file as it was: a symbolic
// link is followed, the link stays, and the new file keeps the old one's
// permission bits. A device, a FIFO or a directory is opened as it is.
WriteResult WriteCompositeToFile(const char* name);

// The system calls through which the composite reaches the disk; tests put
// failing ones in their place.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
extern FileWriteCalls fileWriteCalls;
