/*
 * Checks how a search's edit list becomes one merged list of common, deleted and inserted lines. A
 * helper turns each character of two strings into a line, runs the search, builds the composite
 * and rebuilds both strings from it. One test compares the returned entries with worked examples;
 * the other relies on the helper's own checks over random pairs.
 */
#include "compare/composite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "search_run.h"
#include "support/stored_lines.h"

namespace {

using Entry = std::pair<Kind, int>;
constexpr Kind C = Kind::Common;
constexpr Kind I = Kind::Inserted;
constexpr Kind D = Kind::Deleted;

std::string Text(LineRef line) {
  return std::string(reinterpret_cast<const char*>(line), LineLength(line));
}

int compositeCount = 0;  // of the last Composite

// Searches and builds the composite as the driver does, checks what must hold
// of every composite and returns its entries.
std::vector<Entry> Composite(const std::string& one, const std::string& two) {
  StoredLines linesOne(CharacterLines(one));
  StoredLines linesTwo(CharacterLines(two));
  int n1 = linesOne.count();
  int n2 = linesTwo.count();
  // BuildComposite takes this table over and it is later released with std::free as
  // compositeLines, so it must be a malloc'd copy, not the table linesOne owns. The extra slot
  // keeps the request above zero bytes for an empty file.
  auto* table = static_cast<LineRef*>(std::malloc(sizeof(LineRef) * (n1 + 1)));
  if (n1 > 0) std::memcpy(table, linesOne.table(), sizeof(LineRef) * n1);
  EditList list(SearchLines(table, n1, linesTwo.table(), n2));
  RunTables tables;
  tables.lineTableOne = table;
  tables.lineCountOne = n1;
  tables.lineTableTwo = linesTwo.table();
  tables.lineCountTwo = n2;
  // Common and deleted entries together are file one's n1 lines, so only insertions add to them:
  // abc / axc gives 3 + 1 = 4 entries.
  BuildComposite(tables, list.head(), n1 + static_cast<int>(CountComposite(n1, n2, list.head())));
  EXPECT_EQ(tables.lineTableOne, nullptr) << "the composite's lines take file one's table over";
  compositeCount = tables.compositeCount;

  std::vector<Entry> entries;
  std::string fileOne, fileTwo;
  bool inserting = false;
  for (int i = 0; i < tables.compositeCount; ++i) {
    CompositeEntry entry = tables.compositeList[i];
    entries.emplace_back(entry.kind, entry.line);
    bool fromTwo = entry.kind == Kind::Inserted;
    // Entry numbers count from 1, in file two for insertions and in file one otherwise.
    LineRef* source = fromTwo ? linesTwo.table() : linesOne.table();
    EXPECT_EQ(tables.compositeLines[i], source[entry.line - 1]) << "entry " << i;
    if (!fromTwo) fileOne += Text(tables.compositeLines[i]);
    if (entry.kind != Kind::Deleted) fileTwo += Text(tables.compositeLines[i]);
    // Within one change deletions come first; a common line in between resets the flag.
    EXPECT_FALSE(inserting && entry.kind == Kind::Deleted)
        << "deletion after an insertion at " << i;
    inserting = fromTwo;
  }
  EXPECT_EQ(fileOne, one);
  EXPECT_EQ(fileTwo, two);
  std::free(tables.compositeList);
  std::free(tables.compositeLines);
  return entries;
}

class CompositeTest : public CompareTest {};

TEST_F(CompositeTest, EntriesInFileOrder) {
  const std::pair<const char*, const char*> files[] = {
      {"abc", "axc"}, {"a", "b"}, {"ab", "xyz"}, {"b", "ab"}, {"ab", "ba"}, {"abxcd", "yabcdz"},
  };
  const std::vector<Entry> expected[] = {
      {{C, 1}, {D, 2}, {I, 2}, {C, 3}},
      {{D, 1}, {I, 1}},
      {{D, 1}, {D, 2}, {I, 1}, {I, 2}, {I, 3}},
      {{I, 1}, {C, 1}},
      {{I, 1}, {C, 1}, {D, 2}},
      {{I, 1}, {C, 1}, {C, 2}, {D, 3}, {C, 4}, {C, 5}, {I, 6}},
  };
  for (size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(Composite(files[i].first, files[i].second), expected[i])
        << files[i].first << " / " << files[i].second;
    EXPECT_EQ(compositeCount, static_cast<int>(expected[i].size()));
  }
}

TEST_F(CompositeTest, RandomPairsMergeBothFiles) {
  std::mt19937 random(7);
  // Failed expectations inside Composite don't end the loop, so HasFailure stops it at the first
  // bad pair.
  for (int round = 0; round < 2000 && !HasFailure(); ++round) {
    std::string one = RandomLetters(random);
    std::string two = RandomLetters(random);
    if (one == two) continue;  // the run ends before the composite
    SCOPED_TRACE(one + " / " + two);
    Composite(one, two);
  }
}

}  // namespace
