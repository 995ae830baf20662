// The search for a shortest edit script, recorded as the common runs that
// remain, in file order.
#pragma once

#include <cstdint>

#include "compare/line_equality.h"

// One common run of the edit list: file-one lines startOne+1..endOne equal
// file-two lines startTwo+1..endTwo. The last node is the end node
// (N1, N2, N1, N2) with no successor.
struct EditNode {
  EditNode* next;
  int16_t startOne;
  int16_t startTwo;
  int16_t endOne;
  int16_t endTwo;
};

// How the search reports to its caller; the engine itself does no I/O.
struct SearchHooks {
  void (*progressDot)();    // iterations 0, 160, 320, ... of every call
  void (*boundExceeded)();  // must not return
  void (*outOfMemory)();    // must not return
};
extern SearchHooks searchHooks;

// The open last node, filled by AppendCommonRun; the driver makes the head
// node editTail before the search and turns it into the end node after.
extern EditNode* editTail;

// 1 until the top-level FindMiddleSnake has applied maxEditDistance.
extern uint8_t boundPending;

// Shared by every recursive call; SearchVectorSize entries each, allocated
// zeroed by the driver before the search and freed after it. Per diagonal a
// vector holds the furthest x reached and, for the vector passes, the classes
// that a step from that end would compare first; even and odd diagonals lie
// apart, so that the diagonals one pass reads and the ones it writes each lie
// side by side.
extern int16_t* forwardVector;
extern int16_t* reverseVector;

// Entries of each search vector for files of n1 and n2 lines.
int SearchVectorSize(int n1, int n2);

// Whether the diagonal passes run on AVX2 (16 diagonals at a time) or one by
// one; both give the same results. Set from the processor at start-up; tests
// switch it to compare the two.
extern bool vectorPasses;

struct MiddleSnake {
  int d;           // length of a shortest edit script of the subproblem
  int x, y, u, v;  // the snake (x, y) -> (u, v)
};

// a and b are positions in lineClassOne and lineClassTwo (BuildLineClasses):
// the first lines of the two stretches.
MiddleSnake FindMiddleSnake(const LineClass* a, int n, const LineClass* b, int m);
void SearchEdits(const LineClass* a, int n, const LineClass* b, int m);
void AppendCommonRun(const LineClass* a, const LineClass* b, int x, int y, int u, int v);
