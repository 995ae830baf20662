// How one attribute byte of the cell buffer shows on a terminal.
#pragma once

#include <cstdint>

// Colours are numbered as the terminal numbers them (0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8 to 15 their
// bright forms).
struct CellStyle {
  uint8_t foreground;
  uint8_t background;
  bool bold;
  bool blink;
  bool reverse;
  bool underline = false;
};

// `colour` false: the terminal shows no colours (or must not), and the byte
// is read as on a monochrome display. `sixteenColours`: bright foregrounds
// are colours 8 to 15 rather than bold.
CellStyle StyleOfAttribute(uint8_t attribute, bool colour, bool sixteenColours);
