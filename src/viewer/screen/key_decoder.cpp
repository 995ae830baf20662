// Terminal key sequences to the (character, scan code) pairs of a PC
// keyboard. The cursor keys come as the grey keys of the enhanced keyboard
// (character 0xE0), function keys and Alt combinations with character 0, and
// typed characters with the scan code of their key on a US layout, so that
// no typed character carries the keypad's Ins or Del scan code.
#include "viewer/screen/key_decoder.h"

#include <cstring>

#include "viewer/screen/code_page_437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
// A sequence longer than this without its final byte is noise, not a key.
constexpr int kLongestSequence = 32;

// A key that a terminal sends as an escape sequence, with the pairs the PC
// keyboard gives for it alone and with Shift, Ctrl or Alt held.
struct NamedKey {
  KeyPair plain, shift, ctrl, alt;
};

enum Named : uint8_t {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  BackTab,
  NamedCount
};

constexpr KeyPair Grey(uint8_t scan) { return {0xE0, scan}; }
constexpr KeyPair Bare(uint8_t scan) { return {0, scan}; }

constexpr NamedKey kNamedKeys[NamedCount] = {
    {Grey(0x48), Grey(0x48), Bare(0x8D), Bare(0x98)},   // Up
    {Grey(0x50), Grey(0x50), Bare(0x91), Bare(0xA0)},   // Down
    {Grey(0x4D), Grey(0x4D), Bare(0x74), Bare(0x9D)},   // Right
    {Grey(0x4B), Grey(0x4B), Bare(0x73), Bare(0x9B)},   // Left
    {Grey(0x47), Grey(0x47), Bare(0x77), Bare(0x97)},   // Home
    {Grey(0x4F), Grey(0x4F), Bare(0x75), Bare(0x9F)},   // End
    {Grey(0x49), Grey(0x49), Bare(0x84), Bare(0x99)},   // PgUp
    {Grey(0x51), Grey(0x51), Bare(0x76), Bare(0xA1)},   // PgDn
    {Grey(0x52), {'0', 0x52}, Bare(0x92), Bare(0xA2)},  // Ins
    {Grey(0x53), {'.', 0x53}, Bare(0x93), Bare(0xA3)},  // Del
    {Bare(0x3B), Bare(0x54), Bare(0x5E), Bare(0x68)},   // F1
    {Bare(0x3C), Bare(0x55), Bare(0x5F), Bare(0x69)},   // F2
    {Bare(0x3D), Bare(0x56), Bare(0x60), Bare(0x6A)},   // F3
    {Bare(0x3E), Bare(0x57), Bare(0x61), Bare(0x6B)},   // F4
    {Bare(0x3F), Bare(0x58), Bare(0x62), Bare(0x6C)},   // F5
    {Bare(0x40), Bare(0x59), Bare(0x63), Bare(0x6D)},   // F6
    {Bare(0x41), Bare(0x5A), Bare(0x64), Bare(0x6E)},   // F7
    {Bare(0x42), Bare(0x5B), Bare(0x65), Bare(0x6F)},   // F8
    {Bare(0x43), Bare(0x5C), Bare(0x66), Bare(0x70)},   // F9
    {Bare(0x44), Bare(0x5D), Bare(0x67), Bare(0x71)},   // F10
    {Bare(0x85), Bare(0x87), Bare(0x89), Bare(0x8B)},   // F11
    {Bare(0x86), Bare(0x88), Bare(0x8A), Bare(0x8C)},   // F12
    {Bare(0x0F), Bare(0x0F), Bare(0x0F), Bare(0x0F)},   // Shift-Tab
};

// Modifier bits as xterm counts them in its parameter (the value less one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

KeyPair PairOf(Named key, int modifiers) {
  const NamedKey& named = kNamedKeys[key];
  if (modifiers & kCtrl) return named.ctrl;
  if (modifiers & (kAlt | kMeta)) return named.alt;
  if (modifiers & kShift) return named.shift;
  return named.plain;
}

// The US layout: scan codes of the keys that type 0x20 to 0x7E.
constexpr uint8_t kTypedScan[0x5F] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

bool IsLetter(uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

// A byte typed alone (below 0x80).
KeyPair TypedPair(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return Bare(0x03);  // Ctrl-2
    case 0x08:
      return {0x08, 0x23};  // Ctrl-H
    case 0x09:
      return {0x09, 0x0F};
    case 0x0A:
      return {0x0A, 0x24};  // Ctrl-J
    case 0x0D:
      return {0x0D, 0x1C};
    case 0x1B:
      return {0x1B, 0x01};
    case 0x1C:
      return {0x1C, 0x2B};
    case 0x1D:
      return {0x1D, 0x1B};
    case 0x1E:
      return {0x1E, 0x07};
    case 0x1F:
      return {0x1F, 0x0C};
    case 0x7F:
      return {0x08, 0x0E};  // the Backspace key of most terminals
    default:
      break;
  }
  if (byte < 0x20) return {byte, kTypedScan['a' + byte - 1 - 0x20]};  // Ctrl-letter
  return {byte, kTypedScan[byte - 0x20]};
}

// Alt held with the key that types `byte`; false when the PC keyboard has no
// code of its own for the combination.
bool AltPair(uint8_t byte, KeyPair& pair) {
  static constexpr char kPunctuation[] = "-=[];'`\\,./";
  static constexpr uint8_t kPunctuationScan[] = {0x82, 0x83, 0x1A, 0x1B, 0x27, 0x28,
                                                 0x29, 0x2B, 0x33, 0x34, 0x35};
  if (IsLetter(byte)) {
    pair = Bare(kTypedScan[(byte | 0x20) - 0x20]);
  } else if (byte >= '1' && byte <= '9') {
    pair = Bare(static_cast<uint8_t>(0x78 + byte - '1'));
  } else if (byte == '0') {
    pair = Bare(0x81);
  } else if (byte == 0x0D) {
    pair = Bare(0x1C);
  } else if (byte == 0x7F || byte == 0x08) {
    pair = Bare(0x0E);
  } else if (byte == 0x09) {
    pair = Bare(0xA5);
  } else if (byte != 0 && std::strchr(kPunctuation, byte) != nullptr) {
    pair = Bare(kPunctuationScan[std::strchr(kPunctuation, byte) - kPunctuation]);
  } else {
    return false;
  }
  return true;
}

DecodedKey Found(KeyPair pair, int length) { return {DecodeStatus::Key, pair, length}; }
DecodedKey Skipped(int length) { return {DecodeStatus::Ignored, {0, 0}, length}; }
DecodedKey Wait() { return {DecodeStatus::Incomplete, {0, 0}, 0}; }

// No byte of a sequence is a control byte or above 0x7E: such a byte begins
// the next key, and the sequence before it was cut off.
bool EndsSequence(uint8_t byte) { return byte < 0x20 || byte > 0x7E; }

// Alt with a byte: the PC pair, else the plain key.
DecodedKey WithAlt(uint8_t byte, int length) {
  KeyPair pair;
  if (AltPair(byte, pair)) return Found(pair, length);
  return Found(TypedPair(byte), length);
}

// The terminal's own sequences: the longest that matches, or Incomplete while
// the bytes are the beginning of one.
bool MatchOwn(const uint8_t* bytes, int count, bool final, const KeySequence* own, int ownCount,
              DecodedKey& result) {
  int best = 0;
  bool prefix = false;
  for (int i = 0; i < ownCount; ++i) {
    int length = static_cast<int>(std::strlen(own[i].bytes));
    if (length == 0) continue;
    int compared = length < count ? length : count;
    if (std::memcmp(bytes, own[i].bytes, static_cast<size_t>(compared)) != 0) continue;
    if (length <= count && length > best) {
      best = length;
      result = Found(own[i].pair, length);
    } else if (length > count) {
      prefix = true;
    }
  }
  if (prefix && !final) {
    result = Wait();
    return true;
  }
  return best > 0;
}

// A sequence cut off after its `length` bytes by the next key: ESC and the
// introducer alone are Alt with the introducer, anything longer is no key.
DecodedKey CutOff(const uint8_t* bytes, int length) {
  return length == 2 ? WithAlt(bytes[1], 2) : Skipped(length);
}

// "ESC [ params final": xterm's CSI keys with their modifiers, the tilde keys
// of the VT220, the Linux console and rxvt, rxvt's $ ^ @ modifiers and its
// shifted arrows (final a to d).
DecodedKey DecodeCsi(const uint8_t* bytes, int count, bool final) {
  if (count >= 3 && bytes[2] == '[') {  // the Linux console's F1 to F5
    if (count == 3) return final ? Skipped(3) : Wait();
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return Found(PairOf(Named(F1 + bytes[3] - 'A'), 0), 4);
    return EndsSequence(bytes[3]) ? Skipped(3) : Skipped(4);
  }
  int params[2] = {0, 0};
  int paramCount = 0;
  int i = 2;
  for (; i < count && i < kLongestSequence; ++i) {
    uint8_t byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      if (paramCount == 0) paramCount = 1;
      if (paramCount <= 2 && params[paramCount - 1] < 1000)
        params[paramCount - 1] = params[paramCount - 1] * 10 + (byte - '0');
    } else if (byte == ';') {
      paramCount = paramCount == 0 ? 2 : paramCount + 1;
    } else if (byte == ':' || (byte >= 0x3C && byte <= 0x3F) ||
               (byte >= 0x20 && byte <= 0x2F && byte != '$')) {
      continue;  // sub-parameters, private markers, intermediates: no key of ours uses them
    } else {
      break;
    }
  }
  if (i >= kLongestSequence) return Skipped(i);
  if (i >= count) {
    if (!final) return Wait();
    if (count == 2) return WithAlt('[', 2);
    return Skipped(count);
  }
  uint8_t last = bytes[i];
  int length = i + 1;
  if (EndsSequence(last)) return CutOff(bytes, i);
  int modifiers = params[1] > 1 ? params[1] - 1 : 0;
  if (last >= 'a' && last <= 'd') {
    modifiers |= kShift;
    last = static_cast<uint8_t>(last - 0x20);
  }
  if (last == '$' || last == '^' || last == '@') {
    modifiers = last == '$' ? kShift : last == '^' ? kCtrl : kCtrl | kShift;
    last = '~';
  }
  if (last == '~') {
    static constexpr int8_t kTilde[25] = {-1, Home, Ins, Del, End, PgUp, PgDn, Home, End,
                                          -1, -1,   F1,  F2,  F3,  F4,   F5,   -1,   F6,
                                          F7, F8,   F9,  F10, -1,  F11,  F12};
    int number = params[0];
    if (number < 0 || number >= 25 || kTilde[number] < 0) return Skipped(length);
    return Found(PairOf(Named(kTilde[number]), modifiers), length);
  }
  static constexpr char kFinals[] = "ABCDHFPQRSZ";
  static constexpr Named kFinalKeys[] = {Up, Down, Right, Left, Home, End, F1, F2, F3, F4, BackTab};
  const char* at = std::strchr(kFinals, last);
  if (at == nullptr) return Skipped(length);
  return Found(PairOf(kFinalKeys[at - kFinals], modifiers), length);
}

// "ESC O final": cursor and function keys in the terminal's application
// mode, the keypad's keys there, and rxvt's Ctrl arrows (final a to d).
DecodedKey DecodeSs3(const uint8_t* bytes, int count, bool final) {
  int i = 2;
  int modifier = 0;
  while (i < count && bytes[i] >= '0' && bytes[i] <= '9') modifier = bytes[i++] - '0';
  if (i >= count) {
    if (!final) return Wait();
    return count == 2 ? WithAlt('O', 2) : Skipped(count);
  }
  int modifiers = modifier > 1 ? modifier - 1 : 0;
  uint8_t last = bytes[i];
  int length = i + 1;
  if (EndsSequence(last)) return CutOff(bytes, i);
  if (last >= 'a' && last <= 'd') {
    modifiers |= kCtrl;
    last = static_cast<uint8_t>(last - 0x20);
  }
  static constexpr char kFinals[] = "ABCDHFPQRS";
  static constexpr Named kFinalKeys[] = {Up, Down, Right, Left, Home, End, F1, F2, F3, F4};
  if (const char* at = std::strchr(kFinals, last))
    return Found(PairOf(kFinalKeys[at - kFinals], modifiers), length);
  if (last == 'M') return Found({0x0D, 0xE0}, length);  // keypad Enter
  static constexpr char kKeypad[] = "jklmnopqrstuvwxy";
  static constexpr char kKeypadTyped[] = "*+,-./0123456789";
  if (const char* at = std::strchr(kKeypad, last))
    return Found(TypedPair(static_cast<uint8_t>(kKeypadTyped[at - kKeypad])), length);
  return Skipped(length);
}

DecodedKey DecodeEscape(const uint8_t* bytes, int count, bool final) {
  if (count == 1) return final ? Found(TypedPair(kEsc), 1) : Wait();
  uint8_t next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, count, final);
  if (next == 'O') return DecodeSs3(bytes, count, final);
  if (next == kEsc || next >= 0x80) return Found(TypedPair(kEsc), 1);
  return WithAlt(next, 2);
}

// A character in code page 437 from its code point; 0 when it has none.
uint8_t CodePage437Of(char32_t codePoint) {
  for (int byte = 0x80; byte < 0x100; ++byte)
    if (kCodePage437[byte] == codePoint) return static_cast<uint8_t>(byte);
  for (int byte = 0x01; byte < 0x20; ++byte)
    if (kCodePage437[byte] == codePoint) return static_cast<uint8_t>(byte);
  return codePoint == kCodePage437[0x7F] ? 0x7F : 0;
}

// A byte with its eighth bit set: Alt with the key of its low seven bits.
DecodedKey DecodeMeta(uint8_t byte) {
  KeyPair pair;
  if (AltPair(byte & 0x7F, pair)) return Found(pair, 1);
  return Skipped(1);
}

// A UTF-8 character (no key of its own: scan code 0, as a character typed on
// the keypad with Alt), or a meta byte where the bytes are no UTF-8.
DecodedKey DecodeHigh(const uint8_t* bytes, int count, bool final, bool utf8) {
  uint8_t lead = bytes[0];
  if (!utf8) return DecodeMeta(lead);
  int length = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (length == 0) return DecodeMeta(lead);
  char32_t codePoint = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (i >= count) return final ? DecodeMeta(lead) : Wait();
    if ((bytes[i] & 0xC0) != 0x80) return DecodeMeta(lead);
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  bool valid = codePoint >= kSmallest[length] && codePoint <= 0x10FFFF &&
               (codePoint < 0xD800 || codePoint > 0xDFFF);
  uint8_t character = valid ? CodePage437Of(codePoint) : 0;
  if (character == 0) return Skipped(length);
  return Found({character, 0}, length);
}

}  // namespace

DecodedKey DecodeKey(const uint8_t* bytes, int count, bool final, bool utf8, const KeySequence* own,
                     int ownCount) {
  DecodedKey result{};
  if (MatchOwn(bytes, count, final, own, ownCount, result)) return result;
  uint8_t first = bytes[0];
  if (first == kEsc) return DecodeEscape(bytes, count, final);
  if (first >= 0x80) return DecodeHigh(bytes, count, final, utf8);
  return Found(TypedPair(first), 1);
}

const KeyCapability kKeyCapabilities[] = {
    {"kcuu1", Grey(0x48)}, {"kcud1", Grey(0x50)},  {"kcuf1", Grey(0x4D)}, {"kcub1", Grey(0x4B)},
    {"khome", Grey(0x47)}, {"kend", Grey(0x4F)},   {"kpp", Grey(0x49)},   {"knp", Grey(0x51)},
    {"kich1", Grey(0x52)}, {"kdch1", Grey(0x53)},  {"kIC", {'0', 0x52}},  {"kDC", {'.', 0x53}},
    {"kNXT5", Bare(0x76)}, {"kPRV5", Bare(0x84)},  {"kf1", Bare(0x3B)},   {"kf2", Bare(0x3C)},
    {"kf3", Bare(0x3D)},   {"kf4", Bare(0x3E)},    {"kf5", Bare(0x3F)},   {"kf6", Bare(0x40)},
    {"kf7", Bare(0x41)},   {"kf8", Bare(0x42)},    {"kf9", Bare(0x43)},   {"kf10", Bare(0x44)},
    {"kbs", {0x08, 0x0E}}, {"kent", {0x0D, 0xE0}}, {"kcbt", Bare(0x0F)},
};
const int kKeyCapabilityCount = sizeof kKeyCapabilities / sizeof kKeyCapabilities[0];
