#include "viewer/screen/cell_style.h"

namespace {

// PC colour bits (1 blue, 2 green, 4 red) to the terminal's numbering.
constexpr uint8_t kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// PC colours from dark to light, for the monochrome reading.
constexpr uint8_t kLightness[8] = {0, 1, 5, 6, 2, 3, 4, 7};

}  // namespace

// Without colours a byte reads as on a monochrome display: a bright
// foreground is bold, a background lighter than its foreground is reverse
// video (0x07 normal, 0x70 reverse, 0x0F bold), a foreground of 1 on a
// background of 0 is underlined (0x01, 0x09 bright), bit 7 blinks.
CellStyle StyleOfAttribute(uint8_t attribute, bool colour, bool sixteenColours) {
  uint8_t foreground = attribute & 0x07;
  uint8_t background = (attribute >> 4) & 0x07;
  bool bright = (attribute & 0x08) != 0;
  bool blink = (attribute & 0x80) != 0;
  if (!colour) {
    return CellStyle{7,
                     0,
                     bright,
                     blink,
                     kLightness[background] > kLightness[foreground],
                     foreground == 1 && background == 0};
  }
  uint8_t shown = kTerminalColour[foreground];
  if (bright && sixteenColours) shown = static_cast<uint8_t>(shown + 8);
  return CellStyle{shown, kTerminalColour[background], bright && !sixteenColours, blink, false};
}
