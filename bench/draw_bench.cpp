// Times the drawing of one screen of the composite view on a change of
// 10 000 deleted and 10 000 inserted long lines, each inserted line its
// deleted line with a few words changed, on a terminal that discards what
// it is given (the screen layer's flush included):
//
//   draw_bench [benchmark flags]
//
// first_draw pairs the change and marks the lines of one screen, as the
// first draw of that screen does (first_draw_shifted: with one more,
// unrelated, inserted line before the others, so that the runs no longer
// pair one to one and are paired block by block); redraw draws a screen whose lines were
// drawn before, with the changed words marked (marked) or the marking off
// (whole_lines), at the place where the deleted lines end and the inserted
// ones begin, and in the middle of the inserted ones.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "discarding_terminal.h"
#include "viewer/changed_text.h"
#include "viewer/composite_draw.h"
#include "viewer/composite_view.h"
#include "viewer/kind_counts.h"
#include "viewer/screen/screen.h"

namespace {

constexpr int kRunLines = 10000;
constexpr int kWordsPerLine = 150;  // about 1 600 columns a line

// The stored lines, header and text, one record each.
std::vector<std::vector<uint8_t>> records;
std::vector<LineRef> lines;
std::vector<CompositeEntry> entries;

void AddLine(const std::string& text, int indent) {
  const LineHeader header{static_cast<int16_t>(text.size()), static_cast<int16_t>(indent)};
  std::vector<uint8_t> record(sizeof header + text.size());
  std::memcpy(record.data(), &header, sizeof header);
  std::memcpy(record.data() + sizeof header, text.data(), text.size());
  records.push_back(std::move(record));
}

std::string LineText(int line, bool changed) {
  std::string text;
  for (int word = 0; word < kWordsPerLine; ++word) {
    const bool edit = changed && (word == 20 || word == 75 || word == 140);
    text += (edit ? "changed_" : "value_") + std::to_string(line) + "_" + std::to_string(word);
    text += word % 10 == 9 ? ", " : " ";
  }
  text.pop_back();
  return text;
}

int builtShifted = -1;

void BuildComposite(bool shifted) {
  if (builtShifted == static_cast<int>(shifted)) return;
  builtShifted = shifted;
  records.clear();
  lines.clear();
  entries.clear();
  for (int i = 0; i < kRunLines; ++i) AddLine(LineText(i, false), 4);
  if (shifted) AddLine("an unrelated line", 0);
  for (int i = 0; i < kRunLines; ++i) AddLine(LineText(i, true), 4);
  for (auto& record : records) lines.push_back(record.data() + sizeof(LineHeader));
  for (int i = 0; i < kRunLines; ++i)
    entries.push_back({Kind::Deleted, static_cast<int16_t>(i + 1)});
  for (int i = 0; i < kRunLines + (shifted ? 1 : 0); ++i)
    entries.push_back({Kind::Inserted, static_cast<int16_t>(i + 1)});
  runTables.compositeList = entries.data();
  runTables.compositeLines = lines.data();
  runTables.compositeCount = static_cast<int16_t>(entries.size());
}

DiscardingTerminal terminal;

void OpenView(bool shifted = false) {
  BuildComposite(shifted);
  settings = Settings{};
  UseTerminal(&terminal);
  OpenScreen();
  viewState = ViewState{};
  pane = Pane::WholeScreen;
  FitBuffersToScreen();
  ResetChangedText();
  CountKinds();
}

void CloseView() {
  CloseScreen();
  FreeChangedText();
  FreeKindCounts();
  UseTerminal(nullptr);
}

void DrawScreenAt(int top) {
  viewState.rowMap[0] = static_cast<int16_t>(top);
  RedrawText();
  FlushScreen();
}

void FirstDrawOf(benchmark::State& state, bool shifted) {
  for (auto _ : state) {
    state.PauseTiming();
    OpenView(shifted);
    state.ResumeTiming();
    DrawScreenAt(static_cast<int>(state.range(0)));
    state.PauseTiming();
    CloseView();
    state.ResumeTiming();
  }
}

void FirstDraw(benchmark::State& state) { FirstDrawOf(state, false); }
void FirstDrawShifted(benchmark::State& state) { FirstDrawOf(state, true); }

void Redraw(benchmark::State& state, bool marked) {
  OpenView();
  const int top = static_cast<int>(state.range(0));
  DrawScreenAt(top);
  viewState.markChangedWords = marked;
  for (auto _ : state) DrawScreenAt(top);
  CloseView();
}

void Marked(benchmark::State& state) { Redraw(state, true); }
void WholeLines(benchmark::State& state) { Redraw(state, false); }

}  // namespace

BENCHMARK(FirstDraw)
    ->Name("first_draw")
    ->Arg(kRunLines - 10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstDrawShifted)
    ->Name("first_draw_shifted")
    ->Arg(kRunLines - 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Marked)
    ->Name("redraw/marked")
    ->Arg(kRunLines - 10)
    ->Arg(kRunLines + 5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeLines)
    ->Name("redraw/whole_lines")
    ->Arg(kRunLines - 10)
    ->Arg(kRunLines + 5000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
