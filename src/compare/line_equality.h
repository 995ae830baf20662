// The one line equality test of the comparison.
#pragma once

#include <cstdint>

#include "input/line_store.h"

// Compares `count` bytes; 0 when equal, else the sign of the first unequal
// pair as unsigned bytes (file one's byte first).
using CompareTextFunction = int16_t (*)(const uint8_t* textOne, const uint8_t* textTwo, int count);

int16_t CompareExact(const uint8_t* textOne, const uint8_t* textTwo, int count);
int16_t CompareFolded(const uint8_t* textOne, const uint8_t* textTwo, int count);

// Chosen once per run from settings.ignoreCase by SelectCompareText, which
// SearchEditList calls before it builds the classes.
extern CompareTextFunction CompareText;
void SelectCompareText();

// lineOne is a line of file one, lineTwo a line of file two.
bool LinesEqual(LineRef lineOne, LineRef lineTwo);

// The search compares line classes instead of lines: two lines share a class
// exactly when LinesEqual holds for them, so one integer compare decides.
// Classes are numbered from 0 in the order lines are met (file one first).
// Files of at most kMaxLines lines each are searched with 16-bit classes,
// larger ones with 32-bit ones (WideLineClass).
using LineClass = int16_t;
using WideLineClass = int32_t;

// Stand for a line outside a stretch, of file one and of file two: they equal
// no class and each other neither.
inline constexpr LineClass kNoLineOne = -1;
inline constexpr LineClass kNoLineTwo = -2;

// The classes of both files, in one block: kNoLineOne, file one's classes,
// kNoLineTwo, file two's classes, kNoLineTwo. `one` and `two` point at the
// first class of each file, so that a lookup anywhere in either file is an
// offset from the block.
struct LineClasses {
  LineClass* block;
  LineClass* one;
  LineClass* two;
  int count;  // the number of classes
};

// The same block of 32-bit classes, for files of more lines.
struct WideLineClasses {
  WideLineClass* block;
  WideLineClass* one;
  WideLineClass* two;
  int count;
};

// Classes the lines of file one's table `one` (n1 lines) and file two's
// table `two` (n2 lines) under the comparison SelectCompareText chose and
// ignoreLeading. FreeLineClasses releases the block.
LineClasses BuildLineClasses(const LineRef* one, int n1, const LineRef* two, int n2);
void FreeLineClasses(const LineClasses& classes);
void FreeLineClasses(const WideLineClasses& classes);

// BuildLineClasses and BuildSearchClasses in 32-bit classes.
WideLineClasses BuildWideLineClasses(const LineRef* one, int n1, const LineRef* two, int n2);
WideLineClasses BuildWideSearchClasses(const LineRef* one, int n1, const LineRef* two, int n2);

// Whether the two files agree line for line: as many lines, and LinesEqual
// for line i of file one and line i of file two, for every i.
bool LinesAgreeInOrder(const LineRef* one, int n1, const LineRef* two, int n2);

// The classes the search is given. When the files agree line for line, line
// i of both gets class i: the search then meets at its first iteration,
// having compared only lines of equal index, and there these classes agree
// just as exact ones would, so its result and its dots are the same, without
// a line being hashed. Otherwise the exact classes of BuildLineClasses.
// FreeLineClasses releases them either way.
LineClasses BuildSearchClasses(const LineRef* one, int n1, const LineRef* two, int n2);
