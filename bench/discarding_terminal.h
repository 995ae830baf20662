// A display of 80 x 25 that keeps nothing, for the benchmarks that drive the
// viewer: what is timed is the viewer's work, never a terminal's. A read
// gives Esc; a benchmark that types keys overrides ReadInput.
#pragma once

#include "viewer/screen/terminal.h"

class DiscardingTerminal : public Terminal {
 public:
  TerminalInfo Open() override { return TerminalInfo{true, 80, 25, true, false}; }
  void Close() override {}
  void WriteRow(int, const Cell*, int) override {}
  void WriteScreen(const Cell*, int, int) override {}
  void Update() override {}
  void SetCursor(int, int) override {}
  void ShowCursor(bool) override {}
  TerminalInput ReadInput() override { return {false, {0x1B, 0x01}, 0, 0}; }
};
