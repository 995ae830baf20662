#include "compare/composite.h"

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
  for (int line = first; line <= last; ++line) *out++ = CompositeEntry{kind, line};
  return out;
}

}  // namespace

int64_t CountComposite(int n1, int n2, const EditNode* head) {
  int64_t inserted = 0;
  ForEachBlock(n1, n2, head, [&](int, int previousTwo, const EditNode& node) {
    if (node.startTwo > previousTwo) inserted += node.startTwo - previousTwo;
  });
  return inserted;
}

// The entries first, in file order; then the lines, from the end down: entry
// i of file one's line L takes it from index L - 1 of file one's table, and
// L - 1 <= i (the entries before it include file one's lines 1..L - 1), so
// the entries below i have not yet overwritten it. The table is rearranged
// in place, in one pass, whatever the number of insertion blocks.
void BuildComposite(RunTables& tables, const EditNode* head, int count) {
  const int n1 = tables.lineCountOne;
  const int n2 = tables.lineCountTwo;
  LineRef* compositeLines = static_cast<LineRef*>(
      CheckedRealloc(tables.lineTableOne, sizeof(LineRef) * static_cast<size_t>(count)));
  tables.lineTableOne = nullptr;
  tables.compositeLines = compositeLines;
  tables.compositeCount = count;
  CompositeEntry* list = static_cast<CompositeEntry*>(
      CheckedMalloc(sizeof(CompositeEntry) * static_cast<size_t>(count)));
  tables.compositeList = list;
  CompositeEntry* out = list;
  ForEachBlock(n1, n2, head, [&](int previousOne, int previousTwo, const EditNode& node) {
    out = WriteEntries(out, Kind::Deleted, previousOne + 1, node.startOne);
    out = WriteEntries(out, Kind::Inserted, previousTwo + 1, node.startTwo);
    out = WriteEntries(out, Kind::Common, node.startOne + 1, node.endOne);
  });
  const LineRef* lineTableTwo = tables.lineTableTwo;
  for (int i = count - 1; i >= 0; --i) {
    const CompositeEntry entry = list[i];
    compositeLines[i] = entry.kind == Kind::Inserted ? lineTableTwo[entry.line - 1]
                                                     : compositeLines[entry.line - 1];
  }
}
