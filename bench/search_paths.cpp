// Which of the search's shortcuts one run of osprelp takes: loads the two
// files (each as the run loads file one: the classes come out the same),
// applies the options as the command line does, runs the same search and
// prints what the search counted, one line:
//
//   stretches STRETCHES_SOLVED_WITHOUT_PASSES calls CALLS bounded BOUNDED_CALLS
//   shared SHARED_CALLS [stopped]
//
//   search_paths ONE TWO [OPTION ...]
//
// "stopped": the limit of /E ended the search there. bench/check-diff sums
// these over its runs.
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "bench_load.h"
#include "compare/edit_search.h"
#include "driver/command_line.h"
#include "input/line_store.h"

namespace {

// The search's counts, which the limit's hook prints too.
SearchCounts counts{};

void PrintCounts(const char* end) {
  std::printf("stretches %lld calls %lld bounded %lld shared %lld%s\n",
              static_cast<long long>(counts.matchFreeStretches),
              static_cast<long long>(counts.matchFreeCalls),
              static_cast<long long>(counts.boundedCalls),
              static_cast<long long>(counts.sharedCalls), end);
}

void NoDot() {}
[[noreturn]] void Stopped() {
  PrintCounts(" stopped");
  std::exit(0);
}
[[noreturn]] void SearchOutOfMemory() { OutOfMemory(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: search_paths ONE TWO [OPTION ...]\n");
    return 2;
  }
  OutputChoice choice;
  for (int i = 3; i < argc; ++i) {
    if (!ApplyOption(argv[i], choice)) {
      std::fprintf(stderr, "search_paths: no option %s\n", argv[i]);
      return 2;
    }
  }
  int n1 = 0;
  int n2 = 0;
  LineRef* one = LoadTable(argv[1], n1);
  LineRef* two = LoadTable(argv[2], n2);
  constexpr SearchHooks kHooks = {NoSearchBegins, NoDot, Stopped, SearchOutOfMemory, NoDot};
  SearchSetup setup;
  setup.counts = &counts;
  FreeEditList(SearchEditList(one, n1, two, n2, settings.maxEditDistance, kHooks, setup));
  PrintCounts("");
  return 0;
}
