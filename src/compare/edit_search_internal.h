// Inside the edit list search: the state one search hands down its
// recursion, and what its strategies share. The search is spread over
//
//   edit_search.cpp       the recursion (SearchEdits) and one call of the
//                         middle-snake search (FindMiddleSnake)
//   search_pass.h         one pass over one row of diagonals
//   search_call.h         the rows of a call, its iterations on one thread
//   edit_search_avx2.cpp  the pass over 16 diagonals at a time
//   match_free.cpp        stretches with no line in common, solved without
//                         their passes
//   cost_bounds.cpp       the length a call's shortest script can have, and
//                         the paths that cannot lie on one
//   shared_search.cpp     a long call's passes shared with a second thread
//
// The search's tests reach one call of FindMiddleSnake here.
#pragma once

#include <cstdint>

#include "compare/common_length.h"
#include "compare/edit_search.h"
#include "compare/line_equality.h"

struct SearchWorker;

// One search's state, handed down the recursion.
struct EditSearch {
  const LineClass* classes;   // the class block (line_equality.h)
  const LineClass* classOne;  // file one's and file two's first class in it
  const LineClass* classTwo;
  // SearchVectorSize entries each, shared by every call; a call uses only
  // the entries it wrote (the vector passes read some past a row's end, and
  // drop what they compute from them). Per diagonal a vector holds the
  // furthest x reached and, for the vector passes, the classes that a step
  // from that end would compare first; even and odd diagonals lie apart, so
  // that the diagonals one pass reads and the ones it writes each lie side
  // by side.
  int16_t* forwardVector;
  int16_t* reverseVector;
  SearchHooks hooks;
  // The limit the next FindMiddleSnake applies: maxEditDistance for the
  // top-level call, kNoEditLimit for every later one.
  int32_t editLimit;
  EditNode* tail;  // the open last node, filled by the next common run
  // Per class, the tag of the last stretch that carried it (`mark`, counted
  // up from 1, shifted left by two) with, in its two low bits, which side of
  // that stretch did: how a stretch is found to have no line in common.
  // Null: every stretch is searched by the passes.
  uint32_t* marks;
  uint32_t mark;
  SearchTuning tuning{};
  SearchCounts* counts = nullptr;  // never null
  // Per file, at index i the number of its first i lines that equal no line
  // of the other file (which every script must delete or insert): how a call
  // whose shortest script's length is known tells the paths that cannot lie
  // on one. Null: no call is bounded.
  int16_t* unmatchedOne = nullptr;
  int16_t* unmatchedTwo = nullptr;
  int mostEdits = 0;  // at least the length of a shortest script of the files
  // Per line of each file (n1 + 1 and n2 + 1 entries, in the block of the
  // counts), how many lines of the longest chain of lines that each file
  // holds once (cost_bounds.cpp) lie before it: a line of that chain is
  // deleted by every path that passes the line it equals.
  int16_t* chainBeforeOne = nullptr;
  int16_t* chainBeforeTwo = nullptr;
  // The whole files' common-length grids from either end (set up with the
  // counts when the search is long, SearchTuning::gridCost): with them
  // mostEdits is the exact length of a shortest script. They count only the
  // lines that equal some line of the other file (no path keeps another):
  // line x of file one is line gridPlaceOne[x] of theirs, x - unmatched
  // lines before it (n1 + 1 and n2 + 1 entries, in the block of the counts).
  bool grids = false;
  // Whether the grids count only the lines of classes that equal some line
  // of the other file and that either file holds more than once
  // (SearchTuning::gridLines); gridPlaceOne[x] is then the lines of those
  // before line x, and mostEdits stays the chain's. The lines that both
  // files hold once are then counted per file and line, as the chain's are,
  // in onceBeforeOne and onceBeforeTwo (n1 + 1 and n2 + 1 entries, in the
  // block of the counts, counted for those grids alone). onceLines: the
  // lines of file one that both files hold once.
  bool repeatedGrids = false;
  int onceLines = 0;
  int16_t* onceBeforeOne = nullptr;
  int16_t* onceBeforeTwo = nullptr;
  CommonLengthGrid fromStart{};
  CommonLengthGrid fromEnd{};
  int16_t* gridPlaceOne = nullptr;
  int16_t* gridPlaceTwo = nullptr;
  bool boundsTried = false;
  int lineCountOne = 0;  // the files' lines; 0: no call is bounded
  int lineCountTwo = 0;
  int vectorSize = 0;  // entries of each vector; 0: no worker
  // Where the last common run recorded ends, in both files: the next starts
  // at or after it.
  int runEndOne = 0;
  int runEndTwo = 0;
  // The second thread that long calls share their passes with
  // (shared_search.cpp): started by the first call that shares, null until
  // then and when it cannot start.
  SearchWorker* worker = nullptr;
  bool workerFailed = false;
};

// The search on 32-bit classes and rows (wide_search.cpp), as SearchEditList.
// Of the tuning it takes matchFreeMinimum, costBounds, boundStartIteration
// and stepBudget.
EditNode* SearchWideEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                             int32_t maxEditDistance, const SearchHooks& hooks,
                             const SearchTuning& tuning, SearchCounts* counts);

// Ends the search through hooks.boundExceeded when one file has no lines and
// the other more than maxEditDistance.
void ExceedsOnAnEmptySide(int n1, int n2, int32_t maxEditDistance, const SearchHooks& hooks);

struct MiddleSnake {
  int d;           // length of a shortest edit script of the subproblem
  int x, y, u, v;  // the snake (x, y) -> (u, v)
};

// The length of a call's shortest script when the call searches the
// stretches on one side of a middle snake, whose length the snake gave; else
// kUnknownDistance.
inline constexpr int kUnknownDistance = -1;

// a and b are positions in search.classOne and search.classTwo: the first
// lines of the two stretches; `distance` the length of their shortest script,
// or kUnknownDistance; `before`, when the distance is known, the length of
// the script of the whole files up to the stretches' first corner (the
// stretches lie on one shortest script of the whole files).
MiddleSnake FindMiddleSnake(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                            int m, int distance = kUnknownDistance, int before = 0);

// The iteration bound of a call on stretches of n and m lines, which uses up
// the top-level limit (search.editLimit).
int IterationBound(EditSearch& search, int n, int m);

inline constexpr int kIterationsPerDot = 160;

// One dot in iterations 0, 160, 320, ... of a call; whether dots are shown is
// the hook's affair.
inline void CountProgress(const SearchHooks& hooks, uint8_t& progressCounter) {
  ++progressCounter;
  if (progressCounter == 1) {
    hooks.progressDot();
  } else if (progressCounter == kIterationsPerDot) {
    progressCounter = 0;
  }
}

// The dots of a call that ran iterations 0..iterations - 1.
inline void CountProgressOf(const SearchHooks& hooks, int iterations) {
  for (int dot = 0; dot < iterations; dot += kIterationsPerDot) hooks.progressDot();
}
