// Times the search alone on the generated pairs: both files of a pair are
// loaded once, and every iteration makes the call the run makes between
// loading and the identical test (SearchEditList), then frees the edit list.
//
//   search_bench [benchmark flags] [DIRECTORY]
//
// DIRECTORY holds the pairs written by gen (default: bench/out of the source
// tree); the two example files are timed as the case "examples".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "bench_load.h"
#include "compare/common_length.h"
#include "compare/edit_search.h"
#include "compare/line_equality.h"
#include "input/line_store.h"
#include "input/loader.h"

namespace {

struct LoadedPair {
  LineRef* one;
  int countOne;
  LineRef* two;
  int countTwo;
};

// Every loaded pair, so that the stored lines stay reachable to the end of
// the process, as in the run (a plain array: nothing destroys it at exit).
constexpr int kMaxPairs = 64;
LoadedPair loadedPairs[kMaxPairs];
int loadedCount = 0;

int64_t dotCount = 0;
void CountDot() { ++dotCount; }
[[noreturn]] void BoundExceeded() { Fatal("Maximum edit distance exceeded\n"); }
[[noreturn]] void SearchOutOfMemory() { OutOfMemory(); }
constexpr SearchHooks kHooks = {NoSearchBegins, CountDot, BoundExceeded, SearchOutOfMemory,
                                NoSearchBegins};

// The run's search, counted in `counts`.
EditNode* SearchPair(const LoadedPair& pair, SearchCounts& counts) {
  SearchSetup setup;
  setup.counts = &counts;
  return SearchEditList(pair.one, pair.countOne, pair.two, pair.countTwo, kNoEditLimit, kHooks,
                        setup);
}

// Deletions plus insertions of the list; identical files carry a marker head
// instead of a run, and count 0.
int EditDistance(const LoadedPair& pair, const EditNode* head) {
  if (head->startOne == 1 && head->startTwo == 1 && head->endOne == pair.countOne &&
      head->endTwo == pair.countTwo && LinesEqual(pair.one[0], pair.two[0])) {
    return 0;
  }
  int common = 0;
  for (const EditNode* node = head; node->next != nullptr; node = node->next) {
    common += node->endOne - node->startOne;
  }
  return pair.countOne + pair.countTwo - 2 * common;
}

void TimeSearch(benchmark::State& state, LoadedPair pair) {
  int distance = 0;
  int64_t dots = 0;
  SearchCounts counts{};
  for (auto _ : state) {
    dotCount = 0;
    counts = SearchCounts{};
    EditNode* head = SearchPair(pair, counts);
    distance = EditDistance(pair, head);
    dots = dotCount;
    FreeEditList(head);
  }
  state.counters["distance"] = distance;
  state.counters["dots"] = static_cast<double>(dots);
  state.counters["matchFree"] = static_cast<double>(counts.matchFreeStretches);
  state.counters["bounded"] = static_cast<double>(counts.boundedCalls);
  state.counters["grid"] = static_cast<double>(counts.gridCalls);
  state.counters["lines"] = pair.countOne + pair.countTwo;
}

// The exact line classes alone, as the run builds them before the search of
// files that do not agree line for line.
void TimeClasses(benchmark::State& state, LoadedPair pair) {
  SelectCompareText();
  int classes = 0;
  for (auto _ : state) {
    const LineClasses built = BuildLineClasses(pair.one, pair.countOne, pair.two, pair.countTwo);
    classes = built.count;
    FreeLineClasses(built);
  }
  state.counters["classes"] = classes;
  state.counters["lines"] = pair.countOne + pair.countTwo;
}

// The bit-parallel common length of the two files' exact classes (built
// once, outside the timing): alone (`length/`), or with its grid from both
// ends, which bounds the lines the rest of any path can keep, built one
// after the other on one thread: by the vector build where the processor
// has it (`grid/`), or by the plain strips (`plaingrid/`).
// Counters: the length of the shortest script it gives, and the word steps
// of one count.
enum class Counted { Length, Grid, PlainGrid };

void TimeCommonLength(benchmark::State& state, LoadedPair pair, Counted counted) {
  SelectCompareText();
  const LineClasses built = BuildLineClasses(pair.one, pair.countOne, pair.two, pair.countTwo);
  const int n = pair.countOne;
  const int m = pair.countTwo;
  int length = 0;
  for (auto _ : state) {
    if (counted != Counted::Length) {
      const GridBuild build = counted == Counted::Grid && ProcessorHasVectorPasses()
                                  ? GridBuild::Vector
                                  : GridBuild::Plain;
      for (CountFrom from : {CountFrom::Start, CountFrom::End}) {
        CommonLengthGrid grid{};
        BuildCommonLengthGrid(built.one, n, built.two, m, built.count, from, grid, build);
        length = grid.length;
        FreeCommonLengthGrid(grid);
      }
    } else {
      length = CommonLength(built.one, n, built.two, m, built.count);
    }
    benchmark::DoNotOptimize(length);
  }
  FreeLineClasses(built);
  state.counters["distance"] = n + m - 2 * length;
  const int64_t words = (m + 63) / 64;
  state.counters["wordSteps"] = static_cast<double>(int64_t{n} * words);
}

// The loader alone: file one of the pair loaded into blocks and its table
// built, the blocks freed again (the run keeps them).
void TimeLoading(benchmark::State& state, const std::string& path) {
  int count = 0;
  for (auto _ : state) {
    TextBlock* first = NewTextBlock();
    count = LoadFile(path.c_str(), path.c_str(), first);
    std::vector<uint8_t*> areas;
    for (TextBlock* block = first; block != nullptr; block = block->next)
      areas.push_back(block->data);
    LineRef* table = static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * count));
    BuildLineTable(table, count, first);
    benchmark::DoNotOptimize(table);
    std::free(table);
    for (uint8_t* area : areas) std::free(area);
  }
  state.counters["lines"] = count;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

void Register(const std::string& name, const std::string& pathOne, const std::string& pathTwo) {
  if (!Exists(pathOne) || !Exists(pathTwo)) {
    std::fprintf(stderr, "search_bench: no pair %s (%s, %s)\n", name.c_str(), pathOne.c_str(),
                 pathTwo.c_str());
    return;
  }
  if (loadedCount == kMaxPairs) {
    std::fprintf(stderr, "search_bench: more than %d pairs\n", kMaxPairs);
    return;
  }
  LoadedPair& pair = loadedPairs[loadedCount++];
  pair.one = LoadTable(pathOne.c_str(), pair.countOne);
  pair.two = LoadTable(pathTwo.c_str(), pair.countTwo);
  benchmark::RegisterBenchmark(name.c_str(), TimeSearch, pair)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("classes/" + name).c_str(), TimeClasses, pair)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("load/" + name).c_str(), TimeLoading, pathOne)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("length/" + name).c_str(), TimeCommonLength, pair, Counted::Length)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("grid/" + name).c_str(), TimeCommonLength, pair, Counted::Grid)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("plaingrid/" + name).c_str(), TimeCommonLength, pair,
                               Counted::PlainGrid)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string directory = argc > 1 ? argv[1] : OSPREL_BENCH_DIR;

  Register("examples", OSPREL_EXAMPLES_DIR "/one.txt", OSPREL_EXAMPLES_DIR "/two.txt");
  std::ifstream cases(directory + "/cases");
  if (!cases) std::fprintf(stderr, "search_bench: no %s/cases; run gen first\n", directory.c_str());
  std::string name;
  while (std::getline(cases, name)) {
    if (!name.empty())
      Register(name, directory + "/" + name + ".one", directory + "/" + name + ".two");
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
