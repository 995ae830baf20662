/*
 * Checks how a (character, scan code) pair becomes one key code, directly from a table and then
 * through ReadKey with pairs queued on a fake terminal. The last test checks the fake itself when
 * nothing is queued.
 */
#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "viewer/screen/screen.h"

namespace {

struct PairCase {
  uint8_t character;
  uint8_t scan;
  KeyCode expected;
};

// The scan code separates keys that share a character: 0x2E with 0x53 is ShiftDel, with 0x34 a
// plain '.'. Scan code 0 gives 0x300 plus the character, so 0x41 becomes 0x341, but two zeros give
// 0x100.
constexpr PairCase kPairCases[] = {
    {0x00, 0x3B, Key::F1},
    {0x00, 0x44, Key::F10},
    {0x00, 0x31, Key::AltN},
    {0x00, 0x19, Key::AltP},
    {0x00, 0x76, Key::CtrlPgDn},
    {0x00, 0x84, Key::CtrlPgUp},
    {0x00, 0x53, Key::Del},
    {0xE0, 0x53, Key::Del},
    {0x2E, 0x53, Key::ShiftDel},
    {0x30, 0x52, Key::ShiftIns},
    {0xE0, 0x52, Key::Ins},
    {0xE0, 0x48, Key::Up},
    {0xE0, 0x00, 0x3E0},
    {0x41, 0x00, 0x341},
    {0x00, 0x00, 0x100},
    {0x0D, 0x1C, Key::Enter},
    {0x0D, 0xE0, Key::Enter},
    {0x0D, 0x32, 0x0D},
    {0x08, 0x0E, Key::Backspace},
    {0x08, 0x23, 0x08},
    {0x1B, 0x01, Key::Esc},
    {0x1B, 0x1A, 0x1B},
    {'a', 0x1E, 'a'},
    {'.', 0x34, '.'},
    {'0', 0x0B, '0'},
    {0x7E, 0x29, 0x7E},
};

TEST(KeyCodeFromPair, FollowsTheRulesInOrder) {
  for (const PairCase& c : kPairCases) {
    EXPECT_EQ(KeyCodeFromPair(c.character, c.scan), c.expected)
        << std::hex << "character 0x" << int(c.character) << " scan 0x" << int(c.scan);
  }
}

TEST(ReadKey, TurnsTheTerminalsPairIntoACode) {
  FakeTerminal fake;
  UseTerminal(&fake);
  fake.PushKeys({{0x2E, 0x53}, {0x00, 0x3D}});
  EXPECT_EQ(ReadKey(), Key::ShiftDel);
  EXPECT_EQ(ReadKey(), Key::F3);
  UseTerminal(nullptr);
}

TEST(FakeTerminal, RanDryReportsAndReturnsEsc) {
  FakeTerminal fake;
  void (*saved)() = FakeTerminal::onKeysRanOut;
  // Static, because a lambda that becomes a plain function pointer cannot capture a local.
  static int reports = 0;
  FakeTerminal::onKeysRanOut = [] { ++reports; };
  const TerminalInput input = fake.ReadInput();
  // The hook belongs to the class, so it would outlast this test's fake.
  FakeTerminal::onKeysRanOut = saved;
  EXPECT_FALSE(input.resized);
  EXPECT_EQ(KeyCodeFromPair(input.key.character, input.key.scan), Key::Esc);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(fake.keysRanOut, 1);
}

}  // namespace
