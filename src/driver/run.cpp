#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/clock.h"
#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "compare/composite.h"
#include "compare/edit_search.h"
#include "compare/line_equality.h"
#include "driver/run.h"
#include "input/line_store.h"
#include "input/loader.h"
#include "input/read_form.h"
#include "output/batch_output.h"
#include "viewer/screen/screen.h"
#include "viewer/viewer.h"

namespace {

// Every allocation of the run comes from the heap, and freed memory stays
// there for the next one: a page the process has touched once costs nothing
// again, while a fresh one costs a page fault (PrefaultHeap relies on this).
void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

// The progress dots are counted and written in batches: what has gathered
// goes out at most every 100 ms, and always before the line that ends the
// progress and before any message, so standard error carries the same bytes
// as with a write per dot, in tens of writes instead of thousands.
constexpr int64_t kDotInterval = 100'000'000;  // nanoseconds

struct ProgressDots {
  int pending = 0;
  int64_t lastWrite = 0;  // the monotonic clock at "Working" or at the last batch
};

ProgressDots progressDots;

// WORKING NO drops the dots and "Working", and quiet drops them too.
bool ProgressShown() { return settings.showWorking == 1 && settings.quiet == 0; }

// The coarse clock is fine for batches of 100 ms, and costs a dot far less
// than the fine one.
int64_t MonotonicNow() { return MonotonicNanoseconds(ClockTick::Coarse); }

void FlushProgressDots() {
  char dots[256];
  while (progressDots.pending > 0) {
    int count = std::min(progressDots.pending, static_cast<int>(sizeof dots));
    std::memset(dots, '.', static_cast<size_t>(count));
    std::fwrite(dots, 1, static_cast<size_t>(count), stderr);
    progressDots.pending -= count;
  }
}

// The search asks for every dot; they are shown only with the progress text.
void WriteProgressDot() {
  if (!ProgressShown()) return;
  ++progressDots.pending;
  int64_t now = MonotonicNow();
  if (now - progressDots.lastWrite >= kDotInterval) {
    FlushProgressDots();
    progressDots.lastWrite = now;
  }
}

void EndProgressLine() {
  SetFatalCleanup(nullptr);
  FlushProgressDots();
  if (ProgressShown()) std::fputs("\n\n", stderr);
}

// Until the progress line ends, a fatal message writes the dots before it.
void StartProgressLine() {
  if (ProgressShown()) std::fputs("Working", stderr);
  progressDots.lastWrite = MonotonicNow();
  SetFatalCleanup(FlushProgressDots);
}

[[noreturn]] void ReportBoundExceeded() {
  EndProgressLine();
  Fatal("Maximum edit distance of %d exceeded\n", settings.maxEditDistance);
}

[[noreturn]] void ReportSearchOutOfMemory() {
  EndProgressLine();
  OutOfMemory();
}

// Said after the progress text, so that nobody takes the result for a
// shortest script.
bool budgetSpent = false;
void NoteBudgetSpent() { budgetSpent = true; }

// File one is loaded first, then file two, which takes over file one's
// records for the lines the two files begin with in common. When that is all
// of both files, they are identical and the run ends after the search, which
// changes no table: file two's table is then file one's.
int LoadInput(const char* path, const char* name, PrefixSharing& sharing, ReadForm* form) {
  TextBlock* first = NewTextBlock();
  int count = LoadFile(path, name, first, &sharing, form);
  RunTables& tables = runTables;
  LineRef* table;
  if (tables.lineTableOne != nullptr && sharing.sharedLines == count &&
      count == tables.lineCountOne) {
    table = tables.lineTableOne;
  } else {
    PrefaultHeap(sizeof(LineRef) * static_cast<size_t>(count));
    table = static_cast<LineRef*>(CheckedMalloc(sizeof(LineRef) * static_cast<size_t>(count)));
  }
  BuildLineTable(table, count, first, &sharing);
  if (tables.lineTableOne == nullptr) {
    tables.lineTableOne = table;
    tables.lineCountOne = count;
    sharing.tableOne = table;
    sharing.countOne = count;
  } else {
    tables.lineTableTwo = table;
    tables.lineCountTwo = count;
  }
  return count;
}

// The edit list of the two files, its end node closed. The progress line
// starts once the search has all it needs: a failure to allocate before it
// reports "Out of memory" alone.
EditNode* SearchFiles(int n1, int n2) {
  constexpr SearchHooks kHooks = {StartProgressLine, WriteProgressDot, ReportBoundExceeded,
                                  ReportSearchOutOfMemory, NoteBudgetSpent};
  EditNode* head = SearchEditList(runTables.lineTableOne, n1, runTables.lineTableTwo, n2,
                                  settings.maxEditDistance, kHooks);
  EndProgressLine();
  if (budgetSpent) {
    std::fputs("Search step budget spent: the script may not be a shortest one\n", stderr);
  }
  return head;
}

// The end of a run whose files are found identical before the search: their
// bytes are the same, or file two's table is file one's (the loader makes it
// so only when file two's lines all lie where its bytes are file one's). The
// search would find no edit, in one call when there are lines and in none
// when there are not, and asks for a dot at the start of each call: its
// progress line is written as it would be, and the run ends as after it.
[[noreturn]] void EndAsIdentical(bool anyLine) {
  StartProgressLine();
  if (anyLine) WriteProgressDot();
  EndProgressLine();
  std::fputs("Files are identical\n", stderr);
  EndProcess(0);
}

// A head of the form (1, 1, N1, N2) says that everything after the first
// lines is one common run, so the first lines decide. Two empty files are
// identical.
bool FilesIdentical(const EditNode* head, int n1, int n2) {
  if (n1 == 0 || n2 == 0) return n1 == n2;
  return head->startOne == 1 && head->startTwo == 1 && head->endOne == n1 && head->endTwo == n2 &&
         LinesEqual(runTables.lineTableOne[0], runTables.lineTableTwo[0]);
}

// The composite's entries, checked against the limits before any output.
int CompositeCount(const EditNode* head, int n1, int n2) {
  const int64_t count = n1 + CountComposite(n1, n2, head);
  if (settings.limits != 0 && count > kMaxComposite) {
    Fatal("Composite file contains more than %d lines\n", kMaxComposite);
  }
  // Past what the composite's count holds no memory would hold it either.
  if (count > INT32_MAX) OutOfMemory();
  return static_cast<int>(count);
}

}  // namespace

void RunComparison(const OutputChoice& choice) {
  KeepFreedMemory();
  // Files of the same bytes need not be loaded, unless the limits may refuse
  // them.
  bool anyLine = false;
  if (settings.limits == 0 &&
      FilesHoldTheSameBytes(fileOnePath, fileOneName, fileTwoPath, fileTwoName, anyLine)) {
    if (ViewerChosen(choice)) CheckTextDisplay();
    EndAsIdentical(anyLine);
  }
  PrefixSharing sharing;
  // Only the unified output and the viewer's writing give lines back as they
  // were read; the other outputs write stored lines, and keeping each line's
  // end and raw bytes would be work and memory for nothing.
  const bool linesAsRead = choice.unified || ViewerChosen(choice);
  int n1 = LoadInput(fileOnePath, fileOneName, sharing, linesAsRead ? &readForms[0] : nullptr);
  int n2 = LoadInput(fileTwoPath, fileTwoName, sharing, linesAsRead ? &readForms[1] : nullptr);
  // The files' own errors come first; then, before the search, whether the
  // viewer could show its result at all.
  if (ViewerChosen(choice)) CheckTextDisplay();
  if (runTables.lineTableTwo == runTables.lineTableOne) EndAsIdentical(n1 > 0);
  EditNode* head = SearchFiles(n1, n2);
  if (FilesIdentical(head, n1, n2)) {
    std::fputs("Files are identical\n", stderr);
    EndProcess(0);
  }
  const int count = CompositeCount(head, n1, n2);
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  // The difference file (chosen, and not overruled by /S or /C) is written
  // from the edit list: it needs no composite.
  if (choice.differences && !choice.script && !choice.composite) {
    WriteDifferenceList(stdout, head, n1, n2);
    EndAfterOutput(1);
  }
  // File two's table stays after the build: the viewer reads it only when
  // leading blanks or case were ignored, but file two's lines that are
  // common are reached through nothing else, and their storage lives until
  // the process ends.
  BuildComposite(runTables, head, count);
  FreeEditList(head);

  if (choice.script) {
    choice.reversed ? WriteReverseEditScript(stdout) : WriteEditScript(stdout);
  } else if (choice.composite) {
    WriteCompositeFile(stdout);
  } else if (choice.unified) {
    WriteUnifiedDiff(stdout, choice.context);
  } else {
    RunViewer();
    if (settings.quiet == 0) {
      std::fputs("\n", stderr);
      PrintBanner();
    }
  }
  EndAfterOutput(1);
}
