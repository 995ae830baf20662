/*
 * Defines the shared viewer state and overwrites the screen's last row with progress text.
 */
#include "viewer/view_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

ViewState viewState;

// The product is taken in 64 bits so large counts cannot overflow; a total of 0 divides by 1, so 0
// of 0 shows 0%. Text past 79 bytes is cut.
void ShowProgressLine(const char* what, int done, int total, const char* after) {
  const int row = screenRows - 1;
  const auto percent = static_cast<int>(int64_t{done} * 100 / std::max(total, 1));
  char text[80];
  std::snprintf(text, sizeof text, "%s... %d%%%s", what, percent, after);
  ClearRows(row, row, Attribute(kOuterLinesAttr));
  PutText(row, 0, text);
  FlushScreen();
}
