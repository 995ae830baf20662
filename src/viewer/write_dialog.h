// The write-composite dialog (F2): the name box, the question before an
// existing file is replaced, and the writing of the composite.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "input/line_store.h"
#include "viewer/view_state.h"

inline constexpr int kFileNameCharacters = 64;
static_assert(sizeof(ViewState::compositeFileName) == kFileNameCharacters + 1);

// F2: asks for a file name and writes the composite as it stands to it, the
// common lines and the deletions and insertions not removed, each ended by
// CR LF. Returns the cursor's row (a resize while a box is open may move it).
int WriteCompositeDialog(int cursorRow);

// The form of a stored line written with tabs (TABSOUT): its indent as tabs
// and blanks, each run of blanks that reaches a tab stop as a tab, and
// everything from the first quote character on as it stands. Writes into
// `out`, which holds at least indent + length bytes, and returns the count.
int BlanksToTabs(LineRef line, uint8_t* out);

// The system calls through which the composite reaches the disk; tests put
// failing ones in their place.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
extern FileWriteCalls fileWriteCalls;
