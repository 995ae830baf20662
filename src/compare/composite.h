// The composite: every line of file one and every inserted line of file two,
// in file order, each marked common, deleted or inserted.
#pragma once

#include <cstdint>

#include "compare/edit_search.h"
#include "input/line_store.h"

// The longest composite under LIMITS YES.
inline constexpr int kMaxComposite = 16368;

enum class Kind : uint8_t {
  Common = 0,
  Inserted = 1,
  Deleted = 2,
  RemovedInsertion = 3,
  RemovedDeletion = 4,
};

struct CompositeEntry {
  Kind kind;
  int32_t line;  // file one's number for Common and deletions, file two's for insertions
};

// The run's tables: the two files' line tables, in which entry i designates
// line i + 1, and then the composite. The driver fills them once; the batch
// writers and the viewer read them, and the viewer changes only the kinds of
// entries (a common entry keeps file one's number). The composite's lines take over
// file one's table, grown and rearranged in place, so lineTableOne is null
// once they exist. For identical files lineTableTwo is lineTableOne, and the
// run ends before either changes. Tests reset it with `runTables = RunTables{}`.
struct RunTables {
  LineRef* lineTableOne = nullptr;
  int32_t lineCountOne = 0;
  LineRef* lineTableTwo = nullptr;
  int32_t lineCountTwo = 0;
  CompositeEntry* compositeList = nullptr;
  int32_t compositeCount = 0;
  LineRef* compositeLines = nullptr;  // entry i: the stored line of composite entry i
};

extern RunTables runTables;

// The number of Inserted entries the build will write (int64_t: with the
// lines of file one it may pass what an int holds).
int64_t CountComposite(int n1, int n2, const EditNode* head);

// Builds the composite of `count` entries (n1 + CountComposite) from the
// edit list: compositeList, and compositeLines made of file one's table,
// which it takes over. File two's table stays.
void BuildComposite(RunTables& tables, const EditNode* head, int count);
