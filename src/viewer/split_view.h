// The split view (F9): file one's lines and file two's in two windows, side
// by side or one above the other.
#pragma once

#include <cstdint>

#include "viewer/box.h"
#include "viewer/screen/screen.h"

// The screen's height while the split view runs, taken when it opens and
// again at each resize. The split view draws each window with the composite
// view's routines, which take the text rows from screenRows. Side by side,
// screenRows stays at this height. While a stacked window is drawn it is the
// window's text rows plus two, as if the window had a top line and a status
// line of its own: lowerPaneTop for the upper window (text rows 1 to
// lowerPaneTop - 2, the divider row below them), fullScreenRows -
// fullScreenRows / 2 for the lower one (the divider row above its rows, the
// status line below them). It is put back after each window.
extern int16_t fullScreenRows;

// The split view under a box that opens over it: a resize draws both
// windows again with their tops, and closing the box draws the rows it
// covered in both windows and between them.
extern const Backdrop kSplitBackdrop;

// F9 in CompositeView: the split view, until F9 brings the composite view
// back drawn again (F9 is returned) or F3 or Esc end the viewer (the key is
// returned). The composite view's cursor row stays.
KeyCode RunSplitViewKey();
