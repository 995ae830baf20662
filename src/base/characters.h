// The bytes of a text that the program gives a meaning of their own: the tab,
// the line ends, the Ctrl-Z that ends a file, and the letters A to Z, the
// only ones whose case is ever folded (bytes above 0x7F pass unchanged).
#pragma once

#include <cstdint>

inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kReturn = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;  // Ctrl-Z

// a to z as A to Z, and A to Z as a to z; every other byte as it is.
template <typename Byte>
constexpr Byte UpperLetter(Byte c) {
  return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 0x20) : c;
}
template <typename Byte>
constexpr Byte LowerLetter(Byte c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Byte>(c + 0x20) : c;
}
