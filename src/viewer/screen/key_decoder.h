// Decoding of the bytes a terminal sends for its keys into the pairs of a PC
// keyboard.
#pragma once

#include <cstdint>

#include "viewer/screen/terminal.h"

enum class DecodeStatus : uint8_t {
  Key,         // `pair` is the key; `length` bytes were used
  Incomplete,  // the bytes may begin a longer sequence: wait for more
  Ignored,     // `length` bytes that stand for no key of the PC keyboard
};

struct DecodedKey {
  DecodeStatus status;
  KeyPair pair;
  int length;
};

// A terminal's own sequence for a key, as its description gives it.
struct KeySequence {
  const char* bytes;  // NUL-terminated
  KeyPair pair;
};

// Decodes the key at the front of bytes[0, count), count >= 1. `final` says
// that no more bytes will come for it (the short wait ran out), so a lone ESC
// is the Esc key and a cut-off sequence is given up. `utf8`: the terminal
// sends characters in UTF-8. `own` holds the terminal description's
// sequences, tried before the sequences common to xterm, the Linux console,
// rxvt, screen and tmux.
DecodedKey DecodeKey(const uint8_t* bytes, int count, bool final, bool utf8,
                     const KeySequence* own = nullptr, int ownCount = 0);

// The key capabilities of a terminal description that DecodeKey is given as
// the terminal's own sequences, with the pair of each.
struct KeyCapability {
  const char* name;
  KeyPair pair;
};
extern const KeyCapability kKeyCapabilities[];
extern const int kKeyCapabilityCount;
