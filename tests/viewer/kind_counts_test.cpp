// The counts of the composite's kinds against a plain walk over the entries:
// composites of runs long and short, across the edges of the counted blocks,
// before and after kinds change.
#include "viewer/kind_counts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kKinds = 5;
constexpr int kBlock = 2048;  // the entries one count covers; the cases cross its edges

std::vector<CompositeEntry> RandomRuns(int count, std::mt19937& random) {
  std::vector<CompositeEntry> entries;
  // Mostly short runs, now and then one longer than a block.
  while (static_cast<int>(entries.size()) < count) {
    const auto kind = static_cast<Kind>(random() % kKinds);
    const int length = random() % 8 == 0 ? static_cast<int>(random() % (3 * kBlock)) + 1
                                         : static_cast<int>(random() % 4) + 1;
    for (int i = 0; i < length && static_cast<int>(entries.size()) < count; ++i)
      entries.push_back(CompositeEntry{kind, 0});
  }
  return entries;
}

bool In(KindSet kinds, Kind kind) { return (kinds & KindBit(kind)) != 0; }

// The answers walked out entry by entry.
struct Walk {
  const std::vector<CompositeEntry>& entries;
  int Size() const { return static_cast<int>(entries.size()); }
  int Before(KindSet kinds, int past) const {
    int count = 0;
    for (int i = 0; i < past && i < Size(); ++i) count += In(kinds, entries[i].kind) ? 1 : 0;
    return count;
  }
  int Nth(KindSet kinds, int nth) const {
    for (int i = 0; i < Size(); ++i)
      if (In(kinds, entries[i].kind) && --nth == 0) return i;
    return -1;
  }
  int Next(KindSet kinds, int from) const {
    for (int i = std::max(from, 0); i < Size(); ++i)
      if (In(kinds, entries[i].kind)) return i;
    return -1;
  }
  int Previous(KindSet kinds, int from) const {
    for (int i = std::min(from, Size() - 1); i >= 0; --i)
      if (In(kinds, entries[i].kind)) return i;
    return -1;
  }
  int Runs(KindSet kinds, int past) const {
    int runs = 0;
    for (int i = 0; i < past && i < Size(); ++i)
      if (In(kinds, entries[i].kind) && (i == 0 || entries[i - 1].kind != entries[i].kind)) ++runs;
    return runs;
  }
};

// Positions around every block edge, the ends, past them, and some at random.
std::vector<int> Positions(int size, std::mt19937& random) {
  std::vector<int> positions = {-1, 0, 1, size - 1, size, size + 1};
  for (int edge = kBlock; edge <= size + 1; edge += kBlock)
    for (int delta = -2; delta <= 1; ++delta) positions.push_back(edge + delta);
  for (int i = 0; i < 40 && size > 0; ++i) positions.push_back(static_cast<int>(random() % size));
  return positions;
}

void ExpectSameAsWalk(const std::vector<CompositeEntry>& entries, std::mt19937& random) {
  const Walk walk{entries};
  const int size = walk.Size();
  // Single kinds, the two files, the shown kinds of two views, and all.
  for (KindSet kinds : {KindSet{1}, KindSet{2}, KindSet{4}, KindSet{8}, KindSet{16}, kFileOneKinds,
                        kFileTwoKinds, KindSet{0x07}, KindSet{0x06}, kAllKinds}) {
    SCOPED_TRACE(testing::Message() << "kinds " << int{kinds});
    const int total = walk.Before(kinds, size);
    for (int nth : {-1, 0, 1, 2, total / 2, total - 1, total, total + 1})
      EXPECT_EQ(NthOfKinds(kinds, nth), nth >= 1 ? walk.Nth(kinds, nth) : -1) << nth;
    for (int at : Positions(size, random)) {
      SCOPED_TRACE(testing::Message() << "at " << at);
      EXPECT_EQ(KindsBefore(kinds, at), walk.Before(kinds, at));
      EXPECT_EQ(NextOfKinds(kinds, at), walk.Next(kinds, at));
      EXPECT_EQ(PreviousOfKinds(kinds, at), walk.Previous(kinds, at));
      EXPECT_EQ(RunsBefore(kinds, at), walk.Runs(kinds, at));
    }
  }
}

class KindCountsTest : public testing::Test {
 protected:
  void Count(std::vector<CompositeEntry>& entries) {
    runTables = RunTables{};
    runTables.compositeList = entries.data();
    runTables.compositeCount = static_cast<int32_t>(entries.size());
    CountKinds();
  }
  void TearDown() override {
    FreeKindCounts();
    runTables = RunTables{};
  }
};

TEST_F(KindCountsTest, AnswersAsAWalkOverTheEntries) {
  std::mt19937 random(7);
  for (int size : {0, 1, 5, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock, 9 * kBlock + 17}) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    std::vector<CompositeEntry> entries = RandomRuns(size, random);
    Count(entries);
    ExpectSameAsWalk(entries, random);
  }
}

// A change of kinds is told for the entries changed only; the counts of the
// entry after them (whose run may begin or end there) follow as well.
TEST_F(KindCountsTest, FollowsChangedKinds) {
  std::mt19937 random(11);
  std::vector<CompositeEntry> entries = RandomRuns(7 * kBlock + 5, random);
  Count(entries);
  const int size = static_cast<int>(entries.size());
  struct Change {
    int first;
    int past;
  };
  // One entry before a block's edge, a stretch across two edges, the last
  // entry, the first, and stretches at random.
  std::vector<Change> changes = {
      {kBlock - 1, kBlock}, {kBlock + 5, 3 * kBlock + 2}, {size - 1, size}, {0, 1}};
  for (int i = 0; i < 6; ++i) {
    const int first = static_cast<int>(random() % size);
    changes.push_back({first, std::min(size, first + static_cast<int>(random() % (2 * kBlock)))});
  }
  for (const Change& change : changes) {
    SCOPED_TRACE(testing::Message() << "change " << change.first << ".." << change.past);
    const auto kind = static_cast<Kind>(random() % kKinds);
    for (int i = change.first; i < change.past; ++i) entries[i].kind = kind;
    RecountKinds(change.first, change.past);
    ExpectSameAsWalk(entries, random);
  }
}

}  // namespace
