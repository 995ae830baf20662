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

void BuildLineTable(LineRef* table, int count, TextBlock* firstBlock,
                    const PrefixSharing* sharing) {
  int shared = sharing != nullptr ? sharing->sharedLines : 0;
  if (shared > 0 && table != sharing->tableOne) {
    std::memcpy(table, sharing->tableOne, sizeof(LineRef) * static_cast<size_t>(shared));
  }
  TextBlock* block = firstBlock;
  size_t offset = 0;
  for (int i = shared; i < count;) {
    const uint8_t* record = block->data + offset;
    LineHeader header;
    std::memcpy(&header, record, sizeof header);
    if (header.length < 0) {
      // A run of file one's lines that file two's lines equal.
      const size_t lines = static_cast<size_t>(-int64_t{header.length});
      std::memcpy(table + i, sharing->tableOne + header.indent, sizeof(LineRef) * lines);
      i += static_cast<int>(lines);
      offset += sizeof header;
    } else {
      table[i++] = record + sizeof header;
      offset += sizeof header + static_cast<size_t>(header.length);
    }
    if (offset == block->used && block->next != nullptr) {
      TextBlock* next = block->next;
      std::free(block);
      block = next;
      offset = 0;
    }
  }
  // File two's first area holds nothing when all its lines are shared.
  if (block->used == 0) std::free(block->data);
  std::free(block);
}
