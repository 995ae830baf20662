// The composite's kinds counted by blocks of entries, in a tree over the
// blocks: how many entries of some kinds stand before an entry, which one is
// the n-th of them, the next or the previous of them, and where runs of one
// kind begin. Each answer looks at one path of the tree and at most one
// block, so a key costs the same on a composite of any length; the tree takes
// a few words for each block of entries.
#pragma once

#include <cstdint>

#include "compare/composite.h"

// A set of kinds: bit k stands for the kind numbered k.
using KindSet = uint8_t;
constexpr KindSet KindBit(Kind kind) {
  return static_cast<KindSet>(1U << static_cast<uint8_t>(kind));
}
inline constexpr KindSet kAllKinds = 0x1F;
// The entries that have a line of file one, and those that have one of file two.
inline constexpr KindSet kFileOneKinds =
    KindBit(Kind::Common) | KindBit(Kind::Deleted) | KindBit(Kind::RemovedDeletion);
inline constexpr KindSet kFileTwoKinds =
    KindBit(Kind::Common) | KindBit(Kind::Inserted) | KindBit(Kind::RemovedInsertion);

// Counts every entry of runTables' composite; the counts hold until the next
// build, and each change of kinds is told with RecountKinds.
void CountKinds();
void FreeKindCounts();
// The kinds of entries first to past - 1 changed.
void RecountKinds(int first, int past);

// The entries before `past` whose kind is in `kinds`.
int KindsBefore(KindSet kinds, int past);
// The index of the n-th entry (from 1) whose kind is in `kinds`, or -1.
int NthOfKinds(KindSet kinds, int nth);
// The first index from `from` on whose kind is in `kinds`, or -1.
int NextOfKinds(KindSet kinds, int from);
// The last index up to `from` whose kind is in `kinds`, or -1.
int PreviousOfKinds(KindSet kinds, int from);
// The runs of one kind in `kinds` that begin before `past`: entries of such
// a kind whose predecessor (if any) has another kind.
int RunsBefore(KindSet kinds, int past);
