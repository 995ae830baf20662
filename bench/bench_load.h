// What the bench tools share: a file loaded into its line table as the run
// loads file one, and a search hook that does nothing.
#pragma once

#include "base/memory.h"
#include "input/line_store.h"
#include "input/loader.h"

// The line table of the file at `path`, its line count in `count`. The
// stored lines stay reachable to the end of the process, as in the run.
inline LineRef* LoadTable(const char* path, int& count) {
  TextBlock* first = NewTextBlock();
  count = LoadFile(path, path, first);
  auto* table = static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * (count > 0 ? count : 1)));
  BuildLineTable(table, count, first);
  return table;
}

inline void NoSearchBegins() {}
