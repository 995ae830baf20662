// The viewer on a pair as the run gives it the composite, driven on a
// terminal of its own that draws nothing: how long the first screen takes
// after the load and the search, and how long each key takes from the
// moment it is read until the viewer waits again. Times are wall clock, of
// one run.
//
//   viewer_bench ONE TWO
//
// Prints the load, the search and the composite's build, then the first
// screen, then one line per key: its name, milliseconds and the rows it
// sent to the terminal (a message box sends a few); last the
// slowest key but F7 and F8 (whose work is proportional to the composite by
// what they are asked). The keys go through every command of the composite
// view and the split view that moves, numbers, removes or restores: paging
// and both ends, Alt-N and Alt-P in the three views and with removed lines
// hidden and shown, sideways to the end of the longest line and back, Del
// and Ins, F4 to F9.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
constexpr KeyPair kDown{0, 0x50}, kUp{0, 0x48}, kPgDn{0, 0x51}, kPgUp{0, 0x49}, kCtrlPgDn{0, 0x76},
    kCtrlPgUp{0, 0x84}, kAltN{0, 0x31}, kAltP{0, 0x19}, kRight{0, 0x4D}, kLeft{0, 0x4B},
    kEnd{0, 0x4F}, kHome{0, 0x47}, kF4{0, 0x3E}, kF5{0, 0x3F}, kF6{0, 0x40}, kF7{0, 0x41},
    kF8{0, 0x42}, kF9{0, 0x43}, kDel{0xE0, 0x53}, kIns{0xE0, 0x52};

constexpr BenchKey kKeys[] = {
    // The changes, and a run of them removed and restored with removed lines shown.
    {"Alt-N", kAltN},
    {"Alt-N", kAltN},
    {"Alt-P", kAltP},
    {"F5 show", kF5},
    {"Del", kDel},
    {"Ins", kIns},
    {"Del", kDel},
    {"F5 hide", kF5},
    // Paging and both ends.
    {"Down", kDown},
    {"PgDn", kPgDn},
    {"Up", kUp},
    {"PgUp", kPgUp},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Ctrl-PgUp", kCtrlPgUp},
    // Sideways, the longest line on screen to its end and back.
    {"Right", kRight},
    {"End", kEnd},
    {"Left", kLeft},
    {"Right", kRight},
    {"Home", kHome},
    {"F4 numbers", kF4},
    // File one's view, file two's, and back.
    {"F6 one", kF6},
    {"PgDn", kPgDn},
    {"Alt-N", kAltN},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"F6 two", kF6},
    {"Ctrl-PgUp", kCtrlPgUp},
    {"Alt-N", kAltN},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"F6 both", kF6},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"Alt-P", kAltP},
    {"Ctrl-PgUp", kCtrlPgUp},
    // Every deletion removed: the walks pass over hidden lines, in every view.
    {"F7", kF7},
    {"PgDn", kPgDn},
    {"Alt-N", kAltN},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"Ctrl-PgUp", kCtrlPgUp},
    {"F6 one", kF6},
    {"PgDn", kPgDn},
    {"F6 two", kF6},
    {"Alt-N", kAltN},
    {"F6 both", kF6},
    {"F9 split", kF9},
    {"Down", kDown},
    {"PgDn", kPgDn},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"Ctrl-PgUp", kCtrlPgUp},
    {"Alt-N", kAltN},
    {"F9 back", kF9},
    // Every insertion removed as well; shown again, the last run restored.
    {"F8", kF8},
    {"F5 show", kF5},
    {"Ctrl-PgDn", kCtrlPgDn},
    {"Alt-P", kAltP},
    {"Ins", kIns},
    {"Alt-P", kAltP},
    {"Ctrl-PgUp", kCtrlPgUp},
    {"F5 hide", kF5},
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool IsProportional(const BenchKey& key) {
  return std::strcmp(key.name, "F7") == 0 || std::strcmp(key.name, "F8") == 0;
}

// Each read ends the key before it: its time is printed, and the next key
// given.
class BenchTerminal : public DiscardingTerminal {
 public:
  TerminalInput ReadInput() override {
    const double taken = MillisecondsSince(since_);
    if (next_ == 0) {
      std::printf("first screen   %9.3f ms\n", taken);
    } else if (next_ <= kKeyCount) {
      const BenchKey& key = kKeys[next_ - 1];
      std::printf("%-14s %9.3f ms %4d rows\n", key.name, taken, rows_);
      if (!IsProportional(key) && taken > slowest_) {
        slowest_ = taken;
        slowestName_ = key.name;
      }
    }
    TerminalInput input{false, {0x1B, 0x01}, 80, 25};  // Esc once the keys are done
    if (next_ < kKeyCount) input.key = kKeys[next_].pair;
    ++next_;
    rows_ = 0;
    since_ = Clock::now();
    return input;
  }
  void WriteRow(int, const Cell*, int) override { ++rows_; }
  void WriteScreen(const Cell*, int rows, int) override { rows_ += rows; }
  void Start() { since_ = Clock::now(); }
  void PrintSlowest() const {
    std::printf("slowest key    %9.3f ms (%s; F7 and F8 left out)\n", slowest_, slowestName_);
  }

 private:
  Clock::time_point since_;
  size_t next_ = 0;
  int rows_ = 0;  // rows the screen layer sent since the last read
  double slowest_ = 0;
  const char* slowestName_ = "";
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
  terminal.PrintSlowest();
  return 0;
}
