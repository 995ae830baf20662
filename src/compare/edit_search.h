// The search for a shortest edit script, recorded as the common runs that
// remain, in file order.
#pragma once

#include <cstdint>

#include "input/line_store.h"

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
  void (*progressDot)();             // iterations 0, 160, 320, ... of every call
  void (*boundExceeded)();           // must not return
  void (*outOfMemory)();             // must not return
};
extern SearchHooks searchHooks;

// The open last node, filled by AppendCommonRun; the driver makes the head
// node editTail before the search and turns it into the end node after.
extern EditNode* editTail;

// 1 until the top-level FindMiddleSnake has applied maxEditDistance.
extern uint8_t boundPending;

// Shared by every recursive call; SearchVectorSize entries each, allocated
// by the driver before the search and freed after it.
extern int16_t* forwardVector;
extern int16_t* reverseVector;

// Entries of each search vector for files of n1 and n2 lines.
int SearchVectorSize(int n1, int n2);

struct MiddleSnake {
  int d;  // length of a shortest edit script of the subproblem
  int x, y, u, v;  // the snake (x, y) -> (u, v)
};

// a and b are positions in lineTableOne and lineTableTwo.
MiddleSnake FindMiddleSnake(const LineRef* a, int n, const LineRef* b, int m);
void SearchEdits(const LineRef* a, int n, const LineRef* b, int m);
void AppendCommonRun(const LineRef* a, const LineRef* b, int x, int y, int u, int v);
