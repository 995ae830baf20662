// The one line equality test of the comparison.
#pragma once

#include <cstdint>

#include "input/line_store.h"

// Compares `count` bytes; 0 when equal, else the sign of the first unequal
// pair as unsigned bytes (file one's byte first).
using CompareTextFunction = int16_t (*)(const uint8_t* textOne, const uint8_t* textTwo, int count);

int16_t CompareExact(const uint8_t* textOne, const uint8_t* textTwo, int count);
int16_t CompareFolded(const uint8_t* textOne, const uint8_t* textTwo, int count);

// Chosen once per run from settings.ignoreCase by SelectCompareText.
extern CompareTextFunction CompareText;
void SelectCompareText();

// lineOne is a line of file one, lineTwo a line of file two.
bool LinesEqual(LineRef lineOne, LineRef lineTwo);
