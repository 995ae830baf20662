#include "viewer/changed_text.h"

#include <algorithm>
#include <cstdlib>

#include "base/memory.h"
#include "compare/changed_words.h"
#include "compare/composite.h"
#include "viewer/composite_draw.h"

namespace {

constexpr int kNotYetPaired = -2;

struct FoundMarks {
  bool found;
  LineMarks marks;
  MarkedSpan* owned;  // marks.textSpans
};

// What was found so far, reset when the viewer starts: each entry's partner
// (kNotYetPaired until its change is paired) and its marks (found or not
// yet), kept by blocks of entries, a block made the first time one of its
// entries is paired, so that a composite of millions of lines costs only
// its block table until its changes are drawn.
constexpr int kBlockShift = 11;
constexpr int kBlockEntries = 1 << kBlockShift;

// The marks of a block's lines are made the first time one of them is
// marked: a long change pairs all of its lines, but only those drawn are
// marked.
struct FoundBlock {
  int partner[kBlockEntries];
  FoundMarks* marks;
};

// A block's place in the table: null until an entry of the block is paired.
struct BlockSlot {
  FoundBlock* found;
};

struct ChangedText {
  int blocks = 0;
  BlockSlot* block = nullptr;
};
ChangedText changedText;

FoundBlock& BlockOf(int index) {
  FoundBlock*& block = changedText.block[index >> kBlockShift].found;
  if (block == nullptr) {
    block = static_cast<FoundBlock*>(CheckedMalloc(sizeof(FoundBlock)));
    std::fill(block->partner, block->partner + kBlockEntries, kNotYetPaired);
    block->marks = nullptr;
  }
  return *block;
}
int& Partner(int index) { return BlockOf(index).partner[index & (kBlockEntries - 1)]; }
FoundMarks& Found(int index) {
  FoundBlock& block = BlockOf(index);
  if (block.marks == nullptr) {
    block.marks = static_cast<FoundMarks*>(CheckedMalloc(sizeof(FoundMarks) * kBlockEntries));
    std::fill(block.marks, block.marks + kBlockEntries,
              FoundMarks{false, {false, nullptr, 0}, nullptr});
  }
  return block.marks[index & (kBlockEntries - 1)];
}

bool IsFileOneKind(Kind kind) { return kind == Kind::Deleted || kind == Kind::RemovedDeletion; }
Kind KindOf(int index) { return runTables.compositeList[index].kind; }

// The change around `index`: its run of entries that are not common, which
// removing and restoring never change. Its lines of file one and of file
// two are paired in their order.
void PairChange(int index) {
  int first = index;
  while (first > 0 && KindOf(first - 1) != Kind::Common) --first;
  int past = index + 1;
  while (past < runTables.compositeCount && KindOf(past) != Kind::Common) ++past;
  const int count = past - first;
  auto* entries = static_cast<int*>(CheckedMalloc(sizeof(int) * static_cast<size_t>(2 * count)));
  auto* lines =
      static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * static_cast<size_t>(2 * count)));
  int ones = 0;
  int twos = 0;
  for (int entry = first; entry < past; ++entry) {
    const int slot = IsFileOneKind(KindOf(entry)) ? ones++ : count + twos++;
    entries[slot] = entry;
    lines[slot] = runTables.compositeLines[entry];
    Partner(entry) = -1;
  }
  auto* pairs =
      static_cast<LinePair*>(CheckedMalloc(sizeof(LinePair) * static_cast<size_t>(count)));
  const int paired = PairChangedLines(lines, ones, lines + count, twos, pairs);
  for (int i = 0; i < paired; ++i) {
    const int one = entries[pairs[i].one];
    const int two = entries[count + pairs[i].two];
    Partner(one) = two;
    Partner(two) = one;
  }
  std::free(pairs);
  std::free(lines);
  std::free(entries);
}

// A line's marks as spans of its full form become its own: the indent
// marked or not, and spans of its text.
FoundMarks OwnMarks(LineRef line, const TextSpan* spans, int count) {
  const int indent = LineIndent(line);
  auto* text =
      static_cast<MarkedSpan*>(CheckedMalloc(sizeof(MarkedSpan) * static_cast<size_t>(count + 1)));
  FoundMarks found{true, {false, text, 0}, text};
  for (int i = 0; i < count; ++i) {
    if (spans[i].begin < indent) found.marks.indentMarked = true;
    if (spans[i].end > indent)
      text[found.marks.textSpanCount++] =
          MarkedSpan{std::max(spans[i].begin - indent, 0), spans[i].end - indent};
  }
  return found;
}

void MarkPair(int one, int two) {
  const LineRef lineOne = runTables.compositeLines[one];
  const LineRef lineTwo = runTables.compositeLines[two];
  auto* spansOne = static_cast<TextSpan*>(
      CheckedMalloc(sizeof(TextSpan) * static_cast<size_t>(MarkCapacity(lineOne))));
  auto* spansTwo = static_cast<TextSpan*>(
      CheckedMalloc(sizeof(TextSpan) * static_cast<size_t>(MarkCapacity(lineTwo))));
  WordMarks marks{spansOne, 0, spansTwo, 0};
  MarkChangedWords(lineOne, lineTwo, marks);
  Found(one) = OwnMarks(lineOne, spansOne, marks.oneCount);
  Found(two) = OwnMarks(lineTwo, spansTwo, marks.twoCount);
  std::free(spansOne);
  std::free(spansTwo);
}

}  // namespace

void FreeChangedText() {
  for (int b = 0; b < changedText.blocks; ++b) {
    FoundBlock* block = changedText.block[b].found;
    if (block == nullptr) continue;
    if (block->marks != nullptr)
      for (int i = 0; i < kBlockEntries; ++i) std::free(block->marks[i].owned);
    std::free(block->marks);
    std::free(block);
  }
  std::free(changedText.block);
  changedText = ChangedText{};
}

void ResetChangedText() {
  FreeChangedText();
  const int entries = runTables.compositeCount;
  changedText.blocks = (entries >> kBlockShift) + ((entries & (kBlockEntries - 1)) != 0 ? 1 : 0);
  const size_t slots = static_cast<size_t>(std::max(changedText.blocks, 1));
  changedText.block = static_cast<BlockSlot*>(CheckedMalloc(sizeof(BlockSlot) * slots));
  std::fill(changedText.block, changedText.block + slots, BlockSlot{nullptr});
}

int PairedEntry(int index) {
  if (KindOf(index) == Kind::Common) return -1;
  if (Partner(index) == kNotYetPaired) PairChange(index);
  return Partner(index);
}

LineMarks MarksOf(int index) {
  const int partner = PairedEntry(index);
  if (partner < 0) return LineMarks{false, nullptr, 0};
  if (!Found(index).found) {
    if (IsFileOneKind(KindOf(index))) {
      MarkPair(index, partner);
    } else {
      MarkPair(partner, index);
    }
  }
  return Found(index).marks;
}

int FirstMarkedColumn(int index) {
  const LineMarks marks = MarksOf(index);
  if (marks.indentMarked) return 0;
  if (marks.textSpanCount == 0) return -1;
  const LineRef line = runTables.compositeLines[index];
  return LineIndent(line) + TextCells(line, marks.textSpans[0].begin, FormOfEntry(index));
}
