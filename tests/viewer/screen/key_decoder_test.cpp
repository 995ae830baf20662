// The bytes that terminals send for their keys, decoded into the
// (character, scan code) pairs of a PC keyboard.
#include "viewer/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr KeyPair kF1 = {0, 0x3B}, kF2 = {0, 0x3C}, kF3 = {0, 0x3D}, kF4 = {0, 0x3E},
                  kF5 = {0, 0x3F}, kF6 = {0, 0x40}, kF10 = {0, 0x44};
constexpr KeyPair kUp = {0xE0, 0x48}, kDown = {0xE0, 0x50}, kLeft = {0xE0, 0x4B},
                  kRight = {0xE0, 0x4D}, kHome = {0xE0, 0x47}, kEnd = {0xE0, 0x4F},
                  kPgUp = {0xE0, 0x49}, kPgDn = {0xE0, 0x51}, kIns = {0xE0, 0x52},
                  kDel = {0xE0, 0x53};
constexpr KeyPair kCtrlPgUp = {0, 0x84}, kCtrlPgDn = {0, 0x76}, kShiftIns = {'0', 0x52},
                  kShiftDel = {'.', 0x53};
constexpr KeyPair kAltN = {0, 0x31}, kAltP = {0, 0x19}, kEsc = {0x1B, 0x01}, kEnter = {0x0D, 0x1C},
                  kBackspace = {0x08, 0x0E};
constexpr KeyPair kNone = {0, 0};

constexpr DecodeStatus Key = DecodeStatus::Key, Incomplete = DecodeStatus::Incomplete,
                       Ignored = DecodeStatus::Ignored;

struct DecodeCase {
  const char* bytes;
  bool final;
  bool utf8;
  DecodeStatus status;
  KeyPair pair;
  int length;
};

// Complete sequences arrive whole and not final, as a terminal sends them.
constexpr DecodeCase kCases[] = {
    // xterm
    {"\x1bOP", false, true, Key, kF1, 3},
    {"\x1bOS", false, true, Key, kF4, 3},
    {"\x1b[15~", false, true, Key, kF5, 5},
    {"\x1b[17~", false, true, Key, kF6, 5},
    {"\x1b[21~", false, true, Key, kF10, 5},
    {"\x1b[A", false, true, Key, kUp, 3},
    {"\x1b[B", false, true, Key, kDown, 3},
    {"\x1b[C", false, true, Key, kRight, 3},
    {"\x1b[D", false, true, Key, kLeft, 3},
    {"\x1bOA", false, true, Key, kUp, 3},  // cursor keys in application mode
    {"\x1b[H", false, true, Key, kHome, 3},
    {"\x1b[F", false, true, Key, kEnd, 3},
    {"\x1bOH", false, true, Key, kHome, 3},
    {"\x1bOF", false, true, Key, kEnd, 3},
    {"\x1b[5~", false, true, Key, kPgUp, 4},
    {"\x1b[6~", false, true, Key, kPgDn, 4},
    {"\x1b[5;5~", false, true, Key, kCtrlPgUp, 6},
    {"\x1b[6;5~", false, true, Key, kCtrlPgDn, 6},
    {"\x1b[2~", false, true, Key, kIns, 4},
    {"\x1b[3~", false, true, Key, kDel, 4},
    {"\x1b[2;2~", false, true, Key, kShiftIns, 6},
    {"\x1b[3;2~", false, true, Key, kShiftDel, 6},
    {"\x1b[1;2A", false, true, Key, kUp, 6},        // Shift-Up is Up, as on the PC
    {"\x1b[1;5P", false, true, Key, {0, 0x5E}, 6},  // Ctrl-F1
    {"\x1bO2P", false, true, Key, {0, 0x54}, 4},    // Shift-F1, older xterms
    // The Linux console; screen and tmux use the VT220 Home and End
    {"\x1b[[A", false, true, Key, kF1, 4},
    {"\x1b[[E", false, true, Key, kF5, 4},
    {"\x1b[1~", false, true, Key, kHome, 4},
    {"\x1b[4~", false, true, Key, kEnd, 4},
    // rxvt
    {"\x1b[11~", false, true, Key, kF1, 5},
    {"\x1b[13~", false, true, Key, kF3, 5},
    {"\x1b[7~", false, true, Key, kHome, 4},
    {"\x1b[8~", false, true, Key, kEnd, 4},
    {"\x1b[2$", false, true, Key, kShiftIns, 4},
    {"\x1b[3$", false, true, Key, kShiftDel, 4},
    {"\x1b[5^", false, true, Key, kCtrlPgUp, 4},
    {"\x1b[6^", false, true, Key, kCtrlPgDn, 4},
    {"\x1b[3@", false, true, Key, {0, 0x93}, 4},  // Ctrl-Shift-Del is Ctrl-Del
    {"\x1b[a", false, true, Key, kUp, 3},         // Shift-Up
    {"\x1bOd", false, true, Key, {0, 0x73}, 3},   // Ctrl-Left
    // Single bytes: every typed character has a scan code of its own key, so
    // none reads as the keypad's Ins or Del
    {"\r", false, true, Key, kEnter, 1},
    {"\x7f", false, true, Key, kBackspace, 1},
    {"\x08", false, true, Key, {0x08, 0x23}, 1},  // Ctrl-H
    {"\t", false, true, Key, {0x09, 0x0F}, 1},
    {"\x03", false, true, Key, {0x03, 0x2E}, 1},  // Ctrl-C: a key, no signal
    {"\x1c", false, true, Key, {0x1C, 0x2B}, 1},  // Ctrl-Backslash
    {"a", false, true, Key, {'a', 0x1E}, 1},
    {"N", false, true, Key, {'N', 0x31}, 1},
    {".", false, true, Key, {'.', 0x34}, 1},
    {"0", false, true, Key, {'0', 0x0B}, 1},
    {"~", false, true, Key, {'~', 0x29}, 1},
    {"x\x1b[A", false, true, Key, {'x', 0x2D}, 1},
    // Alt and a letter: ESC and the letter, or the letter with its eighth bit
    {"\x1bn", false, true, Key, kAltN, 2},
    {"\x1bN", false, true, Key, kAltN, 2},
    {"\x1bp", false, true, Key, kAltP, 2},
    {"\xee", false, false, Key, kAltN, 1},
    {"\xf0", false, false, Key, kAltP, 1},
    {"\xeex", false, true, Key, kAltN, 1},  // no UTF-8 character: a meta byte
    {"\xee", false, true, Incomplete, kNone, 0},
    {"\xee", true, true, Key, kAltN, 1},
    // UTF-8 characters, as code page 437 with scan code 0
    {"\xc3\xa9", false, true, Key, {0x82, 0}, 2},       // é
    {"\xe2\x94\x80x", false, true, Key, {0xC4, 0}, 3},  // ─
    {"\xc3", false, true, Incomplete, kNone, 0},
    {"\xe2\x82\xac", false, true, Ignored, kNone, 3},  // € is not in the set
    {"\xe0\x80\xae", false, true, Ignored, kNone, 3},  // an overlong form
    // A lone ESC waits for the rest of a sequence until the wait runs out
    {"\x1b", false, true, Incomplete, kNone, 0},
    {"\x1b", true, true, Key, kEsc, 1},
    {"\x1b\x1b", false, true, Key, kEsc, 1},
    {"\x1b[", false, true, Incomplete, kNone, 0},
    {"\x1b[6;5", false, true, Incomplete, kNone, 0},
    {"\x1bO", false, true, Incomplete, kNone, 0},
    {"\x1b[[", false, true, Incomplete, kNone, 0},
    // Cut off by the wait, or by the next key whose bytes stay for it
    {"\x1b[6;5", true, true, Ignored, kNone, 5},
    {"\x1b[[", true, true, Ignored, kNone, 3},
    {"\x1bO5", true, true, Ignored, kNone, 3},
    {"\x1b[6;5\x1b[A", false, true, Ignored, kNone, 5},
    {"\x1b[6\x7f", false, true, Ignored, kNone, 3},
    {"\x1bO5\r", false, true, Ignored, kNone, 3},
    {"\x1b[[\x1b", false, true, Ignored, kNone, 3},
    {"\x1b[", true, true, Key, {0, 0x1A}, 2},       // ESC and '[' alone: Alt-[
    {"\x1bO\x1b", false, true, Key, {0, 0x18}, 2},  // Alt-O, then the next key
    // Sequences of no PC key
    {"\x1b[99~", false, true, Ignored, kNone, 5},
    {"\x1b[200~", false, true, Ignored, kNone, 6},
    {"\x1b[I", false, true, Ignored, kNone, 3},
    {"\x1bOz", false, true, Ignored, kNone, 3},
    {"\x1b[[Z", false, true, Ignored, kNone, 4},
};

std::string Shown(const std::string& bytes) {
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return out;
}

DecodedKey Decode(const std::string& bytes, bool final, bool utf8, const KeySequence* own = nullptr,
                  int ownCount = 0) {
  return DecodeKey(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                   final, utf8, own, ownCount);
}

void ExpectDecoded(const DecodedKey& got, DecodeStatus status, KeyPair pair, int length,
                   const std::string& context) {
  EXPECT_EQ(got.status, status) << context;
  if (status == DecodeStatus::Key) {
    EXPECT_EQ(got.pair.character, pair.character) << context;
    EXPECT_EQ(got.pair.scan, pair.scan) << context;
  }
  if (status != DecodeStatus::Incomplete) {
    EXPECT_EQ(got.length, length) << context;
  }
}

TEST(DecodeKey, TerminalSequencesGiveTheKeyboardsPairs) {
  for (const DecodeCase& c : kCases) {
    const std::string context =
        Shown(c.bytes) + (c.final ? " final" : "") + (c.utf8 ? " utf8" : " 8-bit");
    ExpectDecoded(Decode(c.bytes, c.final, c.utf8), c.status, c.pair, c.length, context);
  }
}

// The terminal description's own sequences are tried first and the longest
// wins; the built-in forms still serve for what it does not name.
TEST(DecodeKey, TheDescriptionsOwnSequencesWin) {
  const KeySequence own[] = {
      {"\x1bOP", kF5},       // a terminal whose ESC O P is F5
      {"\x08", kBackspace},  // kbs=^H
      {"\x1b[M", kF2},       // no built-in form
      {"\x1b[Q", kF3},       // a prefix of the next one
      {"\x1b[Q5", kF4},
  };
  const int count = sizeof own / sizeof own[0];
  struct OwnCase {
    const char* bytes;
    bool final;
    DecodeStatus status;
    KeyPair pair;
    int length;
  };
  constexpr OwnCase kOwnCases[] = {
      {"\x1bOP", false, Key, kF5, 3},
      {"\x08", false, Key, kBackspace, 1},
      {"\x1b[M", false, Key, kF2, 3},
      {"\x1b[Q5", false, Key, kF4, 4},
      {"\x1b[Q", false, Incomplete, kNone, 0},
      {"\x1b[Q", true, Key, kF3, 3},
      {"\x1b[Qx", false, Key, kF3, 3},
      {"\x1bOQ", false, Key, kF2, 3},  // not named: the built-in form
      {"\x1b", false, Incomplete, kNone, 0},
      {"\x1b", true, Key, kEsc, 1},
  };
  for (const OwnCase& c : kOwnCases) {
    ExpectDecoded(Decode(c.bytes, c.final, true, own, count), c.status, c.pair, c.length,
                  Shown(c.bytes) + (c.final ? " final" : ""));
  }
}

}  // namespace
