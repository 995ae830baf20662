#include "driver/start_up.h"

#include <sys/resource.h>

#include "base/fatal.h"
#include "driver/command_line.h"
#include "driver/run.h"

namespace {

// What a run takes of the stack at most, with room to spare, where no
// buffer of the program's own lives: the search's recursion and formatted
// printing take a few tens of kilobytes, and the terminal library reads a
// terminal's description into buffers of its own there. A smaller limit
// would end a run with SIGSEGV and no word.
constexpr rlim_t kBatchStack = 64 * 1024;
constexpr rlim_t kViewerStack = 256 * 1024;

// A soft limit below `needed` is raised where the hard one allows it; the
// main thread's stack grows up to whatever the limit is when it grows.
void CheckStackLimit(rlim_t needed) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= needed)
    return;
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
    limit.rlim_cur = needed;
    if (setrlimit(RLIMIT_STACK, &limit) == 0) return;
  }
  Fatal("%d KB or more of stack required\n", static_cast<int>(needed / 1024));
}

}  // namespace

// The limit is looked at once the banner and the command line are done, so
// that its message stands where every message of a run does.
void StartUp(int argc, char** argv) {
  const OutputChoice choice = ReadCommandLine(argc, argv);
  CheckStackLimit(ViewerChosen(choice) ? kViewerStack : kBatchStack);
  RunComparison(choice);
}
