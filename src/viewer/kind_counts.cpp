#include "viewer/kind_counts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

namespace {

constexpr int kBlockShift = 11;
constexpr int kBlockEntries = 1 << kBlockShift;
constexpr int kKinds = 5;

// For a block or a subtree: its entries of each kind, and the entries of
// each kind whose predecessor has another kind (the first entry of the
// composite has none).
struct KindTally {
  int32_t count[kKinds];
  int32_t starts[kKinds];
};

// A tree in an array: node 1 is the root, node n's children are 2n and
// 2n + 1, and the leaves from `leaves` on are the blocks (those past the
// last block count nothing).
struct KindTree {
  KindTally* nodes = nullptr;
  int leaves = 0;
  int blocks = 0;
  int entries = 0;
};
KindTree tree;

Kind KindOf(int index) { return runTables.compositeList[index].kind; }
bool InSet(KindSet kinds, Kind kind) { return (kinds & KindBit(kind)) != 0; }
// In 64 bits: the last block of a composite of nearly 2^31 entries ends past
// what an int holds.
int BlockEnd(int block) {
  return static_cast<int>(
      std::min<int64_t>(static_cast<int64_t>(block + 1) << kBlockShift, tree.entries));
}

int Sum(const int32_t* values, KindSet kinds) {
  int sum = 0;
  for (int kind = 0; kind < kKinds; ++kind)
    if ((kinds & (1U << kind)) != 0) sum += values[kind];
  return sum;
}
int Count(int node, KindSet kinds) { return Sum(tree.nodes[node].count, kinds); }

void TallyBlock(int block) {
  KindTally& tally = tree.nodes[tree.leaves + block];
  tally = KindTally{};
  const int first = block << kBlockShift;
  Kind before = first > 0 ? KindOf(first - 1) : Kind::Common;
  for (int index = first; index < BlockEnd(block); ++index) {
    const Kind kind = KindOf(index);
    const auto slot = static_cast<uint8_t>(kind);
    ++tally.count[slot];
    if (index == 0 || kind != before) ++tally.starts[slot];
    before = kind;
  }
}

void AddUp(int node) {
  const KindTally& left = tree.nodes[2 * node];
  const KindTally& right = tree.nodes[2 * node + 1];
  for (int kind = 0; kind < kKinds; ++kind) {
    tree.nodes[node].count[kind] = left.count[kind] + right.count[kind];
    tree.nodes[node].starts[kind] = left.starts[kind] + right.starts[kind];
  }
}

// The sums of blocks 0 to past - 1: counts, or run starts when `starts`.
int BlocksBefore(int past, KindSet kinds, bool starts) {
  int sum = 0;
  auto add = [&](int node) {
    sum += Sum(starts ? tree.nodes[node].starts : tree.nodes[node].count, kinds);
  };
  for (int low = tree.leaves, high = tree.leaves + past; low < high; low /= 2, high /= 2) {
    if ((low & 1) != 0) add(low++);
    if ((high & 1) != 0) add(--high);
  }
  return sum;
}

// The first block from `block` on (the last one up to it when `backward`)
// that holds an entry of `kinds`, or -1.
int BlockWith(KindSet kinds, int block, bool backward) {
  if (block < 0 || block >= tree.blocks) return -1;
  int node = tree.leaves + block;
  for (;;) {
    if (Count(node, kinds) > 0) break;
    // Up while this subtree is the last one on its side, then across.
    while (node > 1 && (node & 1) == (backward ? 0 : 1)) node /= 2;
    if (node == 1) return -1;
    node += backward ? -1 : 1;
  }
  while (node < tree.leaves) {
    const int first = backward ? 2 * node + 1 : 2 * node;
    node = Count(first, kinds) > 0 ? first : (backward ? first - 1 : first + 1);
  }
  return node - tree.leaves;
}

}  // namespace

void FreeKindCounts() {
  std::free(tree.nodes);
  tree = KindTree{};
}

void CountKinds() {
  FreeKindCounts();
  tree.entries = runTables.compositeCount;
  tree.blocks = (tree.entries >> kBlockShift) + ((tree.entries & (kBlockEntries - 1)) != 0 ? 1 : 0);
  tree.leaves = 1;
  while (tree.leaves < tree.blocks) tree.leaves *= 2;
  const size_t nodes = 2 * static_cast<size_t>(tree.leaves);
  tree.nodes = static_cast<KindTally*>(CheckedMalloc(sizeof(KindTally) * nodes));
  std::memset(tree.nodes, 0, sizeof(KindTally) * nodes);
  for (int block = 0; block < tree.blocks; ++block) TallyBlock(block);
  for (int node = tree.leaves - 1; node >= 1; --node) AddUp(node);
}

void RecountKinds(int first, int past) {
  if (first >= past || tree.entries == 0) return;
  // The entry after the last one changed may begin a run or stop beginning one.
  const int lastBlock = std::min(past, tree.entries - 1) >> kBlockShift;
  for (int block = first >> kBlockShift; block <= lastBlock; ++block) {
    TallyBlock(block);
    for (int node = (tree.leaves + block) / 2; node >= 1; node /= 2) AddUp(node);
  }
}

int KindsBefore(KindSet kinds, int past) {
  past = std::clamp(past, 0, tree.entries);
  const int block = past >> kBlockShift;
  int count = BlocksBefore(block, kinds, false);
  for (int index = block << kBlockShift; index < past; ++index)
    count += InSet(kinds, KindOf(index)) ? 1 : 0;
  return count;
}

int NthOfKinds(KindSet kinds, int nth) {
  if (nth < 1 || tree.entries == 0 || Count(1, kinds) < nth) return -1;
  int node = 1;
  while (node < tree.leaves) {
    const int left = Count(2 * node, kinds);
    if (left >= nth) {
      node = 2 * node;
    } else {
      nth -= left;
      node = 2 * node + 1;
    }
  }
  const int block = node - tree.leaves;
  for (int index = block << kBlockShift;; ++index)
    if (InSet(kinds, KindOf(index)) && --nth == 0) return index;
}

int NextOfKinds(KindSet kinds, int from) {
  from = std::max(from, 0);
  if (from >= tree.entries) return -1;
  const int block = from >> kBlockShift;
  for (int index = from; index < BlockEnd(block); ++index)
    if (InSet(kinds, KindOf(index))) return index;
  const int next = BlockWith(kinds, block + 1, false);
  if (next < 0) return -1;
  for (int index = next << kBlockShift;; ++index)
    if (InSet(kinds, KindOf(index))) return index;
}

int PreviousOfKinds(KindSet kinds, int from) {
  from = std::min(from, tree.entries - 1);
  if (from < 0) return -1;
  const int block = from >> kBlockShift;
  for (int index = from; index >= block << kBlockShift; --index)
    if (InSet(kinds, KindOf(index))) return index;
  const int previous = BlockWith(kinds, block - 1, true);
  if (previous < 0) return -1;
  for (int index = BlockEnd(previous) - 1;; --index)
    if (InSet(kinds, KindOf(index))) return index;
}

int RunsBefore(KindSet kinds, int past) {
  past = std::clamp(past, 0, tree.entries);
  const int block = past >> kBlockShift;
  int runs = BlocksBefore(block, kinds, true);
  for (int index = block << kBlockShift; index < past; ++index) {
    const Kind kind = KindOf(index);
    if (InSet(kinds, kind) && (index == 0 || KindOf(index - 1) != kind)) ++runs;
  }
  return runs;
}
