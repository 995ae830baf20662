#include "viewer/composite_view.h"

int16_t fullScreenRows = 0;
void RedrawSplitRows(int, int) {}
void RedrawSplitView() {}
