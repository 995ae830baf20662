/*
 * Reads and measures decimal numbers that fit sixteen bits, with no state kept between calls.
 */
#include "driver/numbers.h"

bool ParseNumber(const char* text, uint16_t& result) {
  if (*text == '-') return false;
  if (*text == '+') ++text;
  if (*text < '0' || *text > '9') return false;
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    unsigned digit = static_cast<unsigned>(*text - '0');
    // Tested before multiplying: 6553 followed by 5 gives 65535, while 6553 followed by 6 is
    // refused and result stays unwritten.
    if (value > 6553 || (value == 6553 && digit > 5)) return false;
    value = value * 10 + digit;
  }
  result = static_cast<uint16_t>(value);
  return true;
}

int DigitCount(uint16_t value) {
  if (value < 10) return 1;
  if (value < 100) return 2;
  if (value < 1000) return 3;
  if (value < 10000) return 4;
  return 5;
}
