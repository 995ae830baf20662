/*
 * Decodes one sequence from its lead byte, which fixes the length and the second byte's range; the
 * validator walks a text with it, stepping over ASCII itself.
 */
#include "base/utf8.h"

namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Needs at least one byte; ASCII gives 0 too, and `ch` may be overwritten even when the result is
// 0.
int Utf8SequenceLength(const uint8_t* bytes, int available, char32_t& ch) {
  const uint8_t lead = bytes[0];
  int length;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (available < length || bytes[1] < low || bytes[1] > high) return 0;
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return 0;
    // Six bits join per byte: E2 82 AC builds 0x2, 0x82, then 0x20AC.
    ch = (ch << 6) | (bytes[i] & 0x3F);
  }
  return length;
}

bool IsValidUtf8(const uint8_t* bytes, int length) {
  char32_t ch = 0;
  for (int at = 0; at < length;) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const int sequence = Utf8SequenceLength(bytes + at, length - at, ch);
    if (sequence == 0) return false;
    at += sequence;
  }
  return true;
}
