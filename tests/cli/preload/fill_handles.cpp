// Preloaded into osprelp by the file-handle test: once the dynamic loader has
// mapped every library (it needs a free handle for each), this takes every
// handle still free, so the program's first open fails with EMFILE.
#include <fcntl.h>

namespace {

__attribute__((constructor)) void TakeEveryFreeHandle() {
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
}

}  // namespace
