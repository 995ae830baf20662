// The search for a shortest edit script, recorded as the common runs that
// remain, in file order.
#pragma once

#include <cstdint>

#include "compare/line_equality.h"
#include "input/line_store.h"

// One common run of the edit list: file-one lines startOne+1..endOne equal
// file-two lines startTwo+1..endTwo. The last node is the end node
// (N1, N2, N1, N2) with no successor.
struct EditNode {
  EditNode* next;
  int32_t startOne;
  int32_t startTwo;
  int32_t endOne;
  int32_t endTwo;
};

// How the search reports to its caller; the engine itself does no I/O. Every
// hook must be set.
struct SearchHooks {
  void (*searchBegins)();   // once, when all it needs is allocated, before any comparison
  void (*progressDot)();    // iterations 0, 160, 320, ... of every call
  void (*boundExceeded)();  // must not return
  void (*outOfMemory)();    // no node for a common run; must not return
  // Once, when the search of files past kMaxLines lines spends its step
  // budget (SearchTuning::stepBudget): the rest is solved by a bounded
  // method, and the list may not be a shortest one.
  void (*budgetSpent)();
};

// The edit list of file one's table `one` (n1 lines) and file two's table
// `two` (n2 lines), its end node closed; FreeEditList frees it. It first
// selects CompareText from settings.ignoreCase (SelectCompareText), which
// then holds for the rest of the run, the identical test included. The total
// of deletions and insertions may not pass maxEditDistance (kNoEditLimit: no
// limit); beyond it the search ends through hooks.boundExceeded. An
// allocation that fails before hooks.searchBegins ends the run through
// OutOfMemory, one after it through hooks.outOfMemory.
EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         int32_t maxEditDistance, const SearchHooks& hooks);

// Builds the line classes of the two tables (line_equality.h).
using BuildClassesFunction = LineClasses (*)(const LineRef* one, int n1, const LineRef* two,
                                             int n2);

// Whether this processor runs the AVX2 passes (asked once).
bool ProcessorHasVectorPasses();

inline constexpr int kNoMatchFreeSolving = 1 << 30;
// Half of it, for the whole files, is some 0.1 s of the 32-bit search; a
// million-line file with one line in ten edited needs about nine times that
// to be searched whole, and is then cut at its anchors, which give it a
// script as short in a fraction of the time (see SearchTuning::stepBudget).
inline constexpr int64_t kSearchStepBudget = int64_t{1} << 31;
inline constexpr int kNoSharedCalls = 1 << 30;
inline constexpr int kNoCommonLengthGrids = 1 << 30;

enum class GridLines : uint8_t { Chosen, Matched, Repeated };

// How the search takes its shortcuts. Every way gives the same list, the
// same dots and the same end at the limit; the defaults are the run's, and
// tests change them to reach every path or to compare two.
struct SearchTuning {
  // A stretch of at least this many lines (of both files together) is first
  // tested for having no line in common, and then solved without its passes:
  // the calls the search makes on it and their iterations follow from its
  // two lengths alone. Tests set 2 to reach every stretch, or
  // kNoMatchFreeSolving. Shorter stretches cost the passes little.
  int matchFreeMinimum = 48;
  // Whether a call that knows the length of its shortest script, or a bound
  // of it, drops the paths that cannot lie on one: a path of d edits from a
  // corner that needs more than that length less d to reach the other,
  // counting the lines still ahead of it that equal no line of the other
  // file. The stretches on either side of a middle snake know theirs from
  // the snake; the whole files take the length of a script that keeps a
  // chain of lines each file holds once. Paths of a shortest script stay,
  // so every call meets in the same iteration on the same diagonal with the
  // same snake, and writes the same dots.
  bool costBounds = true;
  // The iteration of a call from which on it is bounded (a call met by then
  // costs the bound's set-up nothing); tests set 0.
  int boundStartIteration = 256;
  // Whether the whole files' common-length grids are counted (both ends), so
  // that the bounded calls know the exact length of the whole files' script
  // and, at every point, how many lines the rest of a path can still keep:
  // they are when the script that keeps the chain of lines each file holds
  // once is long, half its length squared passing gridCost times the grids'
  // word steps (N1 x ceil(N2 / 64)); a search of many edits then drops most
  // of its diagonals. Tests set 0 to count them for every pair with a
  // bound, or kNoCommonLengthGrids.
  int gridCost = 10;
  // Which lines the grids count. Chosen: every line that equals some line of
  // the other file, unless nearly all the lines that each file holds once
  // lie on the files' chain of them, as in a file and an edited copy of it;
  // the grids then count only the other lines (Repeated), whose grids cost a
  // fraction of the steps, and the chain bounds the lines held once. Tests
  // set either kind.
  GridLines gridLines = GridLines::Chosen;
  // A bounded call narrows its bands in every iteration that is a multiple
  // of this one (the first included): a band left as it is in between only
  // keeps paths that the passes compute anyway without a bound. Tests set 1.
  int boundTrimPeriod = 8;
  // With the grids, a call on the stretches beside a middle snake whose
  // script has at least this length is bounded from its first iteration on;
  // tests set 0.
  int gridBoundedDistance = 256;
  // From this iteration on, a call whose band has not narrowed (see
  // costBounds) shares its passes with a second thread, where the process
  // may run on two processors or more: each thread takes one half of every
  // row (and a few diagonals of the other half, so that the two trade the
  // diagonals at the middle only every few iterations) and tests the
  // meetings on its own half, and the first meeting in the order of the
  // search decides; when the other thread is late, the calling one goes on
  // alone from the last rows the two traded. Tests set a low value to reach
  // small calls, or kNoSharedCalls.
  int sharedIterationMinimum = 1024;
  // How long, in nanoseconds, the calling thread waits for the other at most
  // before it goes on alone; tests set 0.
  int64_t sharedWaitLimit = 200'000;
  // Whether the diagonal passes run on AVX2 (16 diagonals at a time) or one
  // by one, where the processor has it.
  bool vectorPasses = ProcessorHasVectorPasses();
  // Calls on stretches of fewer lines (both together) than this run the
  // passes one diagonal at a time even with vectorPasses: their rows are
  // short, and the vector passes cost more to set up. Tests set 0 to compare
  // the two kinds on every call.
  int vectorCallMinimum = 64;
  // Calls on stretches of at most this many lines (and at most 64) that no
  // bound nor second thread would reach, nor the vector passes, run their
  // iterations in a loop of their own over the same steps. Tests set 0.
  int smallCallMaximum = 64;
  // Files of at most this many lines each are searched on 16-bit classes
  // and rows, with every shortcut above; larger ones on 32-bit ones, one
  // diagonal at a time, with the match-free stretches and the cost bounds
  // (not the vector passes nor the second thread), to the same list and
  // dots. Tests set 0 to compare the two on small files.
  int narrowLines = kMaxLines;
  // The steps that the 32-bit search may take: the diagonals its passes
  // visit (32 times over while a call's rows have stayed whole past
  // boundStartIteration: such a call's work grows with the square of its
  // length) and the lines they slide over. It searches the whole files exactly with half of them;
  // past that, the files are cut at a longest chain of lines that each file holds once, in the same
  // order in both, and the stretches between are searched exactly with the other half, and once it
  // is spent solved by a bounded method (their common ends kept, the rest deleted and inserted).
  // The work is counted, not timed, so every machine gives the same list. The 16-bit search (files
  // within kMaxLines) has no budget. Tests set a small one.
  int64_t stepBudget = kSearchStepBudget;
};

// How often a search took its shortcuts; the search adds to them, and the
// benchmarks and tests read them.
struct SearchCounts {
  int64_t matchFreeStretches;  // stretches solved without their passes
  int64_t matchFreeCalls;      // the calls of FindMiddleSnake those stood for
  int64_t smallCalls;          // calls on short stretches run in their own loop
  int64_t boundedCalls;        // calls that knew the length of their shortest script
  int64_t gridCalls;           // of those, the calls bounded by the common-length grids too
  int64_t sharedCalls;         // calls whose passes the second thread took a half of
  int64_t sharedExchanges;     // the rows the two threads traded in them, after the first
};

// How the search gets its classes, its two vectors and its tuning, and where
// it counts. In a run the classes are BuildSearchClasses', and the vectors,
// of SearchVectorSize(n1, n2) entries each, are allocated after them, in the
// memory their table leaves behind, and not cleared: the search uses only
// entries it wrote. A test may ask for other classes (the exact ones of
// BuildLineClasses) and hand in its own vectors, filled with a marker, so
// that an entry used before it was written shows.
struct SearchSetup {
  BuildClassesFunction buildClasses = BuildSearchClasses;
  int16_t* forwardVector = nullptr;  // both null: allocated, as in a run
  int16_t* reverseVector = nullptr;
  SearchTuning tuning{};
  SearchCounts* counts = nullptr;  // null: not counted
};

// SearchEditList with the classes, the vectors and the tuning of `setup`
// (the classes and vectors apply to the 16-bit search alone, the step
// budget to the 32-bit one).
EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         int32_t maxEditDistance, const SearchHooks& hooks,
                         const SearchSetup& setup);

void FreeEditList(EditNode* head);

// Entries of each search vector for files of n1 and n2 lines.
int SearchVectorSize(int n1, int n2);
