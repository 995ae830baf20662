// The line editor: a text edited in place in a one-line entry field of a
// box, the answer to any question the viewer asks.
#pragma once

#include "viewer/box.h"
#include "viewer/screen/screen.h"

// Where a one-line entry field stands: its row, its first column and the
// characters it shows, `width` of them; the cell after them is the cursor's
// when it stands past the last one.
struct FieldPlace {
  int row;
  int column;
  int width;
};

// A box with an entry field as its drawer left it: the rows to close, and
// the field's place.
struct FieldBox {
  BoxRows rows;
  FieldPlace field;
};

// A question answered on one line: the screen its box opens over, and the
// box's drawer, which draws it at the screen's size with the field blank,
// unflushed, and returns where it stands.
struct Prompt {
  const Backdrop* backdrop;
  FieldBox (*draw)();
};

// Edits the NUL-terminated text in `buffer` (at most size - 1 printable
// characters) in the field of the prompt's box, drawn at `box` but not yet
// flushed: writes the text, flushes, then reads keys until Enter or Esc,
// which it returns; Esc empties the buffer. A text longer than the field
// scrolls within it: the characters shown move only as far as the insertion
// point needs to stay on one of them (at the end of the text, on the cell
// after the last), and back as far as the field has room at its end; a text
// that fits is never scrolled. A resize draws the backdrop and
// the box again at their new place, with the text typed so far and the
// cursor's place in it, and `box` follows, so that the caller closes the box
// where it stands.
KeyCode EditLine(const Prompt& prompt, FieldBox& box, char* buffer, int size);
