// The whole comparison on two small arbitrary files, loaded, searched and
// merged as a run does it. The composite must list every line of file one
// once and every line of file two once, each file in its order; every
// common pair must be equal under the run's rule; the changed lines must be
// as few as a longest common subsequence, found here by the textbook
// dynamic programme over lines read by the reference reading; and the run's
// identical test must hold exactly when the files agree line for line.
//
// Byte 0 chooses /K, /I, the removal of trailing blanks, mapping, the
// vector passes, whether file two begins with all of file one's bytes (so
// that its load takes file one's lines over), calls bounded from their first
// iteration and the vector passes on calls of any size; byte 1 the tab
// width; byte 2 where the rest is cut into file one and file two.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "compare/edit_search.h"
#include "compare/line_equality.h"
#include "fuzz_support.h"
#include "input/line_store.h"
#include "input/loader.h"
#include "reference_loader.h"

namespace {

// The files are small: the programme below is quadratic.
constexpr size_t kLargestInput = 4096;

void NoReport() {}
[[noreturn]] void Unexpected() { FuzzCheckFailed("a search hook that must not be called", "", 0); }
constexpr SearchHooks kHooks = {NoReport, NoReport, Unexpected, Unexpected, NoReport};

int LongestCommonSubsequence(const ReferenceLoad& one, const ReferenceLoad& two) {
  const size_t n1 = one.lines.size(), n2 = two.lines.size();
  std::vector<int> previous(n2 + 1, 0), current(n2 + 1, 0);
  for (size_t i = 1; i <= n1; ++i) {
    for (size_t j = 1; j <= n2; ++j) {
      current[j] = ReferenceLinesEqual(one.lines[i - 1], two.lines[j - 1],
                                       settings.ignoreLeading == 1, settings.ignoreCase == 1)
                       ? previous[j - 1] + 1
                       : std::max(previous[j], current[j - 1]);
    }
    std::swap(previous, current);
  }
  return previous[n2];
}

bool AgreeLineForLine(const ReferenceLoad& one, const ReferenceLoad& two) {
  if (one.lines.size() != two.lines.size()) return false;
  for (size_t i = 0; i < one.lines.size(); ++i) {
    if (!ReferenceLinesEqual(one.lines[i], two.lines[i], settings.ignoreLeading == 1,
                             settings.ignoreCase == 1))
      return false;
  }
  return true;
}

// The run's identical test (a head of the form (1, 1, N1, N2) and equal
// first lines).
bool RunFindsIdentical(const EditNode* head, const LoadedFile& one, const LoadedFile& two) {
  if (one.count == 0 || two.count == 0) return one.count == two.count;
  return head->startOne == 1 && head->startTwo == 1 && head->endOne == one.count &&
         head->endTwo == two.count && LinesEqual(one.table[0], two.table[0]);
}

// Walks the composite with a place in each file; returns the number of
// changed entries.
int CheckComposite(const RunTables& tables, const std::vector<LineRef>& tableOne,
                   const LoadedFile& two, const ReferenceLoad& referenceOne,
                   const ReferenceLoad& referenceTwo) {
  int placeOne = 0, placeTwo = 0, changed = 0;
  for (int k = 0; k < tables.compositeCount; ++k) {
    const CompositeEntry entry = tables.compositeList[k];
    const LineRef line = tables.compositeLines[k];
    switch (entry.kind) {
      case Kind::Common:
        FUZZ_CHECK(entry.line == placeOne + 1 && placeTwo < two.count);
        FUZZ_CHECK(line == tableOne[static_cast<size_t>(placeOne)]);
        FUZZ_CHECK(LinesEqual(line, two.table[placeTwo]));
        FUZZ_CHECK(ReferenceLinesEqual(referenceOne.lines[static_cast<size_t>(placeOne)],
                                       referenceTwo.lines[static_cast<size_t>(placeTwo)],
                                       settings.ignoreLeading == 1, settings.ignoreCase == 1));
        ++placeOne;
        ++placeTwo;
        break;
      case Kind::Deleted:
        FUZZ_CHECK(entry.line == placeOne + 1);
        FUZZ_CHECK(line == tableOne[static_cast<size_t>(placeOne)]);
        ++placeOne;
        ++changed;
        break;
      case Kind::Inserted:
        FUZZ_CHECK(entry.line == placeTwo + 1 && placeTwo < two.count);
        FUZZ_CHECK(line == two.table[placeTwo]);
        ++placeTwo;
        ++changed;
        break;
      default:
        FUZZ_CHECK(!"a kind the build never writes");
    }
  }
  FUZZ_CHECK(placeOne == static_cast<int>(tableOne.size()) && placeTwo == two.count);
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kLargestInput) return 0;
  static InputFile inputOne, inputTwo;
  settings = Settings{};
  settings.ignoreCase = data[0] & 1;
  settings.ignoreLeading = (data[0] >> 1) & 1;
  settings.stripTrailing = (data[0] >> 2) & 1;
  mapInputFiles = (data[0] & 8) != 0;
  SearchSetup setup;
  setup.tuning.vectorPasses = setup.tuning.vectorPasses && (data[0] & 16) != 0;
  if ((data[0] & 64) != 0) setup.tuning.boundStartIteration = 0;
  if ((data[0] & 128) != 0) setup.tuning.vectorCallMinimum = 0;
  settings.tabWidth = static_cast<int16_t>(2 + data[1] % 63);
  const uint8_t* bytesOne = data + 3;
  const size_t sizeOne = (size - 3) * data[2] / 255;
  std::vector<uint8_t> fileTwo;
  if ((data[0] & 32) != 0) fileTwo.assign(bytesOne, bytesOne + sizeOne);
  fileTwo.insert(fileTwo.end(), bytesOne + sizeOne, data + size);
  const uint8_t* bytesTwo = fileTwo.data();
  const size_t sizeTwo = fileTwo.size();
  const bool strip = settings.stripTrailing == 1;
  ReferenceLoad referenceOne =
      ReferenceLoadBytes(bytesOne, sizeOne, settings.tabWidth, strip, false);
  ReferenceLoad referenceTwo =
      ReferenceLoadBytes(bytesTwo, sizeTwo, settings.tabWidth, strip, false);

  PrefixSharing sharing;
  LoadedFile one, two;
  if (!LoadAsTheRunDoes(inputOne.Fill(bytesOne, sizeOne), sharing, one)) {
    FUZZ_CHECK(referenceOne.outcome != ReferenceOutcome::Lines);
    return 0;
  }
  if (!LoadAsTheRunDoes(inputTwo.Fill(bytesTwo, sizeTwo), sharing, two)) {
    FUZZ_CHECK(referenceTwo.outcome != ReferenceOutcome::Lines);
    FreeLoadedFile(one);
    return 0;
  }
  FUZZ_CHECK(StoredAsTheReference(one.table, one.count, referenceOne));
  FUZZ_CHECK(StoredAsTheReference(two.table, two.count, referenceTwo));

  EditNode* head =
      SearchEditList(one.table, one.count, two.table, two.count, kNoEditLimit, kHooks, setup);
  const int common = LongestCommonSubsequence(referenceOne, referenceTwo);
  const bool identical = RunFindsIdentical(head, one, two);
  FUZZ_CHECK(identical == AgreeLineForLine(referenceOne, referenceTwo));
  if (identical) {
    FreeEditList(head);
    FreeLoadedFile(two, one.table);
    FreeLoadedFile(one);
    return 0;
  }
  // Only identical files share a table, and their run ends before the build.
  FUZZ_CHECK(two.table != one.table);

  const std::vector<LineRef> tableOne(one.table, one.table + one.count);
  RunTables tables;
  tables.lineTableOne = one.table;
  tables.lineCountOne = one.count;
  tables.lineTableTwo = two.table;
  tables.lineCountTwo = two.count;
  const int count = one.count + static_cast<int>(CountComposite(one.count, two.count, head));
  BuildComposite(tables, head, count);
  FreeEditList(head);
  FUZZ_CHECK(tables.lineTableOne == nullptr && tables.compositeCount == count);

  const int changed = CheckComposite(tables, tableOne, two, referenceOne, referenceTwo);
  FUZZ_CHECK(changed == one.count + two.count - 2 * common);

  std::free(tables.compositeList);
  std::free(tables.compositeLines);
  FreeLoadedFile(one, one.table);  // the composite's lines took the table over
  FreeLoadedFile(two);
  return 0;
}
