// The viewer on a pair as the run gives it the composite, driven on a
// terminal of its own that draws nothing: how long the first screen takes
// after the load and the search, and how long each key takes from the
// moment it is read until the viewer waits again. Times are wall clock, of
// one run.
//
//   viewer_bench ONE TWO
//
// Prints the load, the search and the composite's build, then the first
// screen, then one line per key: its name, milliseconds, and what the
// composite holds. Keys the aims leave out (F7, F8 and F2, whose work is
// proportional to the composite by what they are asked) are not driven.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "bench_load.h"
#include "compare/composite.h"
#include "compare/edit_search.h"
#include "discarding_terminal.h"
#include "viewer/screen/screen.h"
#include "viewer/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct BenchKey {
  const char* name;
  KeyPair pair;
};

// PC scan codes, as the key decoder reads them.
constexpr BenchKey kKeys[] = {
    {"Down", {0, 0x50}},      {"PgDn", {0, 0x51}},   {"Ctrl-PgDn", {0, 0x76}},
    {"Up", {0, 0x48}},        {"PgUp", {0, 0x49}},   {"Ctrl-PgUp", {0, 0x84}},
    {"Alt-N", {0, 0x31}},     {"Alt-N", {0, 0x31}},  {"Alt-P", {0, 0x19}},
    {"Right", {0, 0x4D}},     {"End", {0, 0x4F}},    {"Home", {0, 0x47}},
    {"F4", {0, 0x3E}},        {"Del", {0xE0, 0x53}}, {"F5", {0, 0x3F}},
    {"Ins", {0xE0, 0x52}},    {"F5", {0, 0x3F}},     {"F6", {0, 0x40}},
    {"Ctrl-PgDn", {0, 0x76}}, {"F6", {0, 0x40}},     {"Alt-P", {0, 0x19}},
    {"F6", {0, 0x40}},        {"F9", {0, 0x43}},     {"Down", {0, 0x50}},
    {"Ctrl-PgDn", {0, 0x76}}, {"Alt-P", {0, 0x19}},  {"F9", {0, 0x43}},
};

// Each read ends the key before it: its time is printed, and the next key
// given.
class BenchTerminal : public DiscardingTerminal {
 public:
  TerminalInput ReadInput() override {
    const double taken = MillisecondsSince(since_);
    if (next_ == 0) {
      std::printf("first screen   %9.3f ms\n", taken);
    } else if (next_ <= sizeof kKeys / sizeof kKeys[0]) {
      std::printf("%-14s %9.3f ms\n", kKeys[next_ - 1].name, taken);
    }
    TerminalInput input{false, {0x1B, 0x01}, 80, 25};  // Esc once the keys are done
    if (next_ < sizeof kKeys / sizeof kKeys[0]) input.key = kKeys[next_].pair;
    ++next_;
    since_ = Clock::now();
    return input;
  }
  void Start() { since_ = Clock::now(); }

 private:
  Clock::time_point since_;
  size_t next_ = 0;
};

void NoDot() {}
[[noreturn]] void Stopped() {
  std::fprintf(stderr, "viewer_bench: past the edit limit\n");
  std::exit(2);
}
[[noreturn]] void SearchOutOfMemory() { OutOfMemory(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: viewer_bench ONE TWO\n");
    return 2;
  }
  fileOneName = argv[1];
  fileTwoName = argv[2];
  Clock::time_point start = Clock::now();
  int n1 = 0;
  int n2 = 0;
  runTables.lineTableOne = LoadTable(argv[1], n1);
  runTables.lineTableTwo = LoadTable(argv[2], n2);
  runTables.lineCountOne = n1;
  runTables.lineCountTwo = n2;
  std::printf("load           %9.3f ms\n", MillisecondsSince(start));
  start = Clock::now();
  constexpr SearchHooks kHooks = {NoSearchBegins, NoDot, Stopped, SearchOutOfMemory, NoDot};
  EditNode* head = SearchEditList(runTables.lineTableOne, n1, runTables.lineTableTwo, n2,
                                  settings.maxEditDistance, kHooks);
  const int count = n1 + static_cast<int>(CountComposite(n1, n2, head));
  BuildComposite(runTables, head, count);
  FreeEditList(head);
  std::printf("search, build  %9.3f ms (%d entries)\n", MillisecondsSince(start), count);
  BenchTerminal terminal;
  UseTerminal(&terminal);
  terminal.Start();
  RunViewer();
  UseTerminal(nullptr);
  return 0;
}
