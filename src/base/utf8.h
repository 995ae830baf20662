// UTF-8 as the viewer shows it and the fatal path writes it: shortest forms
// only.
#pragma once

#include <cstdint>

// The length of the UTF-8 sequence that begins `bytes` (at most `available`
// of them), with its character in `ch`; 0 when they begin no valid
// sequence. The second byte's range excludes the overlong forms after E0
// and F0, the surrogates after ED and what lies past U+10FFFF after F4.
int Utf8SequenceLength(const uint8_t* bytes, int available, char32_t& ch);

// Whether the `length` bytes are ASCII and valid sequences only.
bool IsValidUtf8(const uint8_t* bytes, int length);
