// The form in which the writers of this folder put a stored line out: the
// batch formats and the composite written from the viewer share it. The
// viewer asks for its file through composite_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/line_store.h"

// How a line's indent and blanks are written: as they were read (tabs
// expanded), or turned back into tabs where the tab rules allow (TABSOUT).
enum class BlankForm : uint8_t { Blanks, Tabs };

// The bytes that FormLine writes for `line` at most: its full form, then
// CR LF (never more than kMaxColumns + 2 under LIMITS YES).
inline size_t FormedSize(LineRef line) {
  const LineHeader header = HeaderOf(line);
  return static_cast<size_t>(header.indent) + static_cast<size_t>(header.length) + 2;
}

// The line as written, ended by CR LF, into `out`, which holds at least
// FormedSize(line) bytes; returns the count. A NUL among the line's bytes
// is written like any other.
size_t FormLine(LineRef line, BlankForm form, uint8_t* out);

// The form of a stored line written with tabs (TABSOUT): its indent as tabs
// and blanks, each run of blanks that reaches a tab stop as a tab, and
// everything from the first quote character on as it stands. Writes into
// `out`, which holds at least indent + length bytes, and returns the count.
size_t BlanksToTabs(LineRef line, uint8_t* out);
