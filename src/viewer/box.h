// The boxes that open over a screen (a message, a question, the help pages)
// and the one wait for a key that all of them use. A box's drawer returns the
// rows the box took, so that closing it draws those rows again, wherever a
// resize has moved it meanwhile.
#pragma once

#include "viewer/screen/screen.h"

// The rows a box covers: its own from top, and below them the row its shadow
// falls on, shadowRow.
struct BoxRows {
  int top;
  int shadowRow;
};

// The screen a box opens over. redraw draws the whole screen again at the
// size a resize gave it, with its state kept, and flushes nothing; uncover
// draws rows that a box covered as the screen shows them, flushes, and puts
// the cursor back where the screen keeps it.
struct Backdrop {
  void (*redraw)();
  void (*uncover)(BoxRows rows);
};

// Reads keys for an open box until one that is not Key::Resize, and returns
// it. Each resize has the backdrop drawn again at the new size, then the box
// at its new place by drawBox, a callable that draws the box with whatever
// it holds, flushes, and returns its rows, which `rows` then keeps. The box
// stays open with its state.
template <typename DrawBox>
KeyCode WaitForKey(const Backdrop& backdrop, BoxRows& rows, const DrawBox& drawBox) {
  for (;;) {
    const KeyCode key = ReadKey();
    if (key != Key::Resize) return key;
    backdrop.redraw();
    rows = drawBox();
  }
}

// The rows the box covered drawn again from the backdrop, flushed.
inline void CloseBox(const Backdrop& backdrop, BoxRows rows) { backdrop.uncover(rows); }
