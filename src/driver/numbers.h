// The unsigned decimal numbers of the command line and the configuration
// file.
#pragma once

#include <cstdint>

// Unsigned decimal of 0 to 65535; an optional '+' but no '-'. The character
// after the digits is not looked at.
bool ParseNumber(const char* text, uint16_t& result);

// 1 for 0 to 9, ..., 5 for 10000 and above.
int DigitCount(uint16_t value);
