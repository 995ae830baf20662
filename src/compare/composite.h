// The composite: every line of file one and every inserted line of file two,
// in file order, each marked common, deleted or inserted.
#pragma once

#include <cstdint>

#include "compare/edit_search.h"
#include "input/line_store.h"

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
  int16_t line;  // file one's number for Common and deletions, file two's for insertions
};

extern CompositeEntry* compositeList;
extern int16_t compositeCount;
// Entry i is the stored line of composite entry i (lineTableOne, grown and
// rearranged by BuildComposite).
extern LineRef*& compositeLines;

// The number of Inserted entries the build will write.
int16_t CountComposite(int n1, int n2, const EditNode* head);

// Fills compositeList and rearranges lineTableOne into compositeLines; both
// must hold compositeCount entries.
void BuildComposite(int n1, int n2, const EditNode* head);
