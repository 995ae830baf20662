// Included by a test file, makes a FakeTerminal whose scripted keys run out
// fail the running test (the fake then returns Esc, so the loop still ends).
#pragma once

#include <gtest/gtest.h>

#include "viewer/screen/terminal.h"

inline const bool fakeTerminalGuardInstalled = [] {
  FakeTerminal::onKeysRanOut = [] { ADD_FAILURE() << "the scripted keys ran out"; };
  return true;
}();
