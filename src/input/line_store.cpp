// The line store: the data areas that hold a file's line records, and the
// line table built from them.
#include "input/line_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "input/loader.h"
#include "input/loader_internal.h"

void FinishBlock(TextBlock* block) {
  // One byte more than the records: the LineRef of an empty last record
  // points just past them, and must still point into the area.
  block->data = static_cast<uint8_t*>(CheckedRealloc(block->data, block->used + 1));
}

TextBlock* NewTextBlock(size_t size) {
  TextBlock* block = static_cast<TextBlock*>(CheckedMalloc(sizeof(TextBlock)));
  block->next = nullptr;
  block->size = std::max(size, static_cast<size_t>(kBlockSize));
  block->data = static_cast<uint8_t*>(CheckedMalloc(block->size + kCopyReach));
  block->used = 0;
  return block;
}

void GrowTextBlock(TextBlock* block, size_t size) {
  block->data = static_cast<uint8_t*>(CheckedRealloc(block->data, size + kCopyReach));
  block->size = size;
}

void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock, PrefixSharing* sharing) {
  int shared = sharing != nullptr ? sharing->sharedLines : 0;
  if (shared > 0 && table != sharing->tableOne) {
    std::memcpy(table, sharing->tableOne, sizeof(LineRef) * static_cast<size_t>(shared));
  }
  const ReusedRun* run = sharing != nullptr ? sharing->runs : nullptr;
  const ReusedRun* lastRun = run != nullptr ? run + sharing->runCount : nullptr;
  TextBlock* block = firstBlock;
  size_t offset = 0;
  for (int i = shared; i < count;) {
    if (run != lastRun && run->at == i) {
      std::memcpy(table + i, sharing->tableOne + run->start,
                  sizeof(LineRef) * static_cast<size_t>(run->count));
      i += run->count;
      ++run;
      continue;
    }
    LineRef line = block->data + offset + sizeof(LineHeader);
    table[i++] = line;
    offset += sizeof(LineHeader) + static_cast<size_t>(LineLength(line));
    if (offset == block->used && block->next != nullptr) {
      TextBlock* next = block->next;
      std::free(block);
      block = next;
      offset = 0;
    }
  }
  if (sharing != nullptr) {
    std::free(sharing->runs);
    sharing->runs = nullptr;
    sharing->runCount = 0;
  }
  // File two's first area holds nothing when all its lines are shared.
  if (block->used == 0) std::free(block->data);
  std::free(block);
}
