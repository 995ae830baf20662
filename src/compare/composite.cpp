#include "compare/composite.h"

#include <cstring>

#include "base/memory.h"

RunTables runTables;

namespace {

// Walks the edit list as both passes do: the changed block before each node
// is file-one lines previousOne+1..startOne and file-two lines
// previousTwo+1..startTwo. The walk ends once both files are used up, so the
// end node's empty run is never visited as such.
template <typename Visit>
void ForEachBlock(int n1, int n2, const EditNode* head, Visit visit) {
  int previousOne = 0;
  int previousTwo = 0;
  for (const EditNode* node = head; node != nullptr && (previousOne < n1 || previousTwo < n2);
       node = node->next) {
    visit(previousOne, previousTwo, *node);
    previousOne = node->endOne;
    previousTwo = node->endTwo;
  }
}

CompositeEntry* WriteEntries(CompositeEntry* out, Kind kind, int first, int last) {
  for (int line = first; line <= last; ++line)
    *out++ = CompositeEntry{kind, static_cast<int16_t>(line)};
  return out;
}

}  // namespace

int16_t CountComposite(int n1, int n2, const EditNode* head) {
  int inserted = 0;
  ForEachBlock(n1, n2, head, [&](int, int previousTwo, const EditNode& node) {
    if (node.startTwo > previousTwo) inserted += node.startTwo - previousTwo;
  });
  return static_cast<int16_t>(inserted);
}

// File one's line i stays at index shift + i - 1 until an insertion block
// before it moves the rest of the table up; so each insertion block costs one
// block move and the table is rearranged in place.
void BuildComposite(RunTables& tables, const EditNode* head, int count) {
  const int n1 = tables.lineCountOne;
  const int n2 = tables.lineCountTwo;
  LineRef* compositeLines =
      static_cast<LineRef*>(CheckedRealloc(tables.lineTableOne, sizeof(LineRef) * count));
  tables.lineTableOne = nullptr;
  tables.compositeLines = compositeLines;
  tables.compositeCount = static_cast<int16_t>(count);
  tables.compositeList =
      static_cast<CompositeEntry*>(CheckedMalloc(sizeof(CompositeEntry) * count));
  const LineRef* lineTableTwo = tables.lineTableTwo;
  CompositeEntry* out = tables.compositeList;
  int place = 0;
  int shift = 0;
  ForEachBlock(n1, n2, head, [&](int previousOne, int previousTwo, const EditNode& node) {
    int x = node.startOne;
    int y = node.startTwo;
    if (x > previousOne) {
      out = WriteEntries(out, Kind::Deleted, previousOne + 1, x);
      place += x - previousOne;
    }
    if (y > previousTwo) {
      int inserted = y - previousTwo;
      std::memmove(compositeLines + place + inserted, compositeLines + place,
                   sizeof(LineRef) * (n1 + shift - place));
      shift += inserted;
      std::memcpy(compositeLines + place, lineTableTwo + previousTwo, sizeof(LineRef) * inserted);
      place += inserted;
      out = WriteEntries(out, Kind::Inserted, previousTwo + 1, y);
    }
    if (node.endOne > x) {
      out = WriteEntries(out, Kind::Common, x + 1, node.endOne);
      place += node.endOne - x;
    }
  });
}
