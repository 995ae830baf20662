/*
 * Stands in for a display with a grid of cells in memory and a queue of scripted inputs. Screen
 * writes copy cells into the grid, and the row readers turn it back into bytes, attributes or
 * UTF-8. A queued resize takes effect only when ReadInput reaches it, so the grid and the size in
 * info change at that point of the script. Counters note writes, looks for keys and reads past the
 * script's end.
 */
#include "support/fake_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "viewer/screen/code_page_437.h"

namespace {

// Reads past the scripted input that a loop gets before it is taken for
// one that Esc does not end: the test binary stops there, so that such a
// loop fails at once instead of running until the suite's time limit.
constexpr int kReadsPastTheEnd = 1000;

void FailTheRunningTest() { ADD_FAILURE() << "the scripted keys ran out"; }

// A cell the screen never wrote.
constexpr Cell kUnwritten{0, {}, 0};

// A negative size counts as zero; cast to size_t unclamped, it would ask for a huge vector.
std::vector<Cell> UnwrittenCells(int rows, int columns) {
  return std::vector<Cell>(
      static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(columns, 0)),
      kUnwritten);
}

// The code page 437 byte whose glyph is `ch`; a blank is 0x20, not 0x00.
char ByteOf(char32_t ch) {
  if (ch == 0) return '\0';
  if (ch == U' ') return ' ';
  // The lowest byte wins if the table holds a glyph twice. Byte 0 is left out because '\0' stands
  // for a cell never written.
  for (int byte = 1; byte < 256; ++byte)
    if (kCodePage437[byte] == ch) return static_cast<char>(byte);
  return '?';
}

}  // namespace

void AppendUtf8(std::string& out, char32_t glyph) {
  // The lead byte takes the top bits and each further byte six more: U+221A gives 0xE2 0x88 0x9A.
  if (glyph < 0x80) {
    out += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    out += static_cast<char>(0xC0 | (glyph >> 6));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else if (glyph < 0x10000) {
    out += static_cast<char>(0xE0 | (glyph >> 12));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (glyph >> 18));
    out += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  }
}

std::string CellText(const Cell* cells, int count) {
  std::string text;
  for (int col = 0; col < count; ++col) text += ByteOf(cells[col].ch);
  return text;
}

std::string CellAttributes(const Cell* cells, int count) {
  std::string attributes;
  for (int col = 0; col < count; ++col) attributes += static_cast<char>(cells[col].attr);
  return attributes;
}

// One pointer serves all fakes in the binary, so a replacement holds until it is set back.
void (*FakeTerminal::onKeysRanOut)() = FailTheRunningTest;

FakeTerminal::FakeTerminal(int rows, int columns, bool colour)
    : info{true, columns, rows, colour, false}, cells(UnwrittenCells(rows, columns)) {}

TerminalInfo FakeTerminal::Open() {
  // A test that clears info.textMode beforehand sees the terminal stay closed.
  open = info.textMode;
  return info;
}

void FakeTerminal::Close() { open = false; }

void FakeTerminal::WriteRow(int row, const Cell* rowCells, int count) {
  ++rowWrites;
  // A row outside the grid is dropped, though it has already been counted.
  if (row < 0 || row >= info.rows) return;
  // Cells beyond the right edge are cut off; a short row leaves the rest of the old row standing.
  std::copy(rowCells, rowCells + std::min(count, info.columns),
            cells.begin() + static_cast<ptrdiff_t>(row) * info.columns);
}

void FakeTerminal::WriteScreen(const Cell* screenCells, int rows, int columns) {
  ++screenWrites;
  for (int row = 0; row < rows; ++row) {
    WriteRow(row, screenCells + static_cast<ptrdiff_t>(row) * columns, columns);
    // WriteRow counted this row, so the count is taken back: a screen of 25 rows adds one to
    // screenWrites and nothing to rowWrites.
    --rowWrites;
  }
}

void FakeTerminal::Update() { ++updates; }

void FakeTerminal::SetCursor(int row, int col) {
  cursorRow = row;
  cursorCol = col;
}

void FakeTerminal::ShowCursor(bool visible) { cursorVisible = visible; }

TerminalInput FakeTerminal::ReadInput() {
  if (inputs.empty()) {
    ++keysRanOut;
    if (onKeysRanOut != nullptr) onKeysRanOut();
    // Reads 1 to 1000 past the end still get Esc; read 1001 aborts.
    if (keysRanOut > kReadsPastTheEnd) {
      std::fputs("the scripted keys ran out and Esc does not end the loop\n", stderr);
      std::abort();
    }
    return TerminalInput{false, KeyPair{0x1B, 0x01}, 0, 0};
  }
  TerminalInput input = inputs.front();
  inputs.pop_front();
  // The grid is replaced together with info, since row offsets are worked out from info.columns.
  if (input.resized) {
    info.columns = input.columns;
    info.rows = input.rows;
    cells = UnwrittenCells(input.rows, input.columns);
  }
  return input;
}

bool FakeTerminal::PollInput(TerminalInput& input) {
  // Looks that find nothing count too, and an empty queue is no failure here.
  ++polls;
  if (typedAhead.empty()) return false;
  input = typedAhead.front();
  typedAhead.pop_front();
  return true;
}

void FakeTerminal::PushKey(KeyPair key) { inputs.push_back(TerminalInput{false, key, 0, 0}); }

void FakeTerminal::PushKeys(const std::vector<KeyPair>& newKeys) {
  for (KeyPair key : newKeys) PushKey(key);
}

// Columns come first here, while the constructor takes rows first.
void FakeTerminal::PushResize(int columns, int rows) {
  inputs.push_back(TerminalInput{true, KeyPair{0, 0}, columns, rows});
}

const Cell* FakeTerminal::RowStart(int row) const {
  if (row < 0 || row >= info.rows) return nullptr;
  // Points into the grid itself, so it holds only until the next resize is read.
  return cells.data() + static_cast<ptrdiff_t>(row) * info.columns;
}

std::string FakeTerminal::RowText(int row) const {
  const Cell* start = RowStart(row);
  return start == nullptr ? std::string() : CellText(start, info.columns);
}

std::string FakeTerminal::RowAttributes(int row) const {
  const Cell* start = RowStart(row);
  return start == nullptr ? std::string() : CellAttributes(start, info.columns);
}

std::vector<Cell> FakeTerminal::RowCells(int row) const {
  const Cell* start = RowStart(row);
  return start == nullptr ? std::vector<Cell>{} : std::vector<Cell>(start, start + info.columns);
}

std::string FakeTerminal::RowUtf8(int row) const {
  std::string text;
  for (const Cell& cell : RowCells(row)) {
    // The glyph was written out with its left half, so the text can have fewer characters than the
    // row has columns.
    if (cell.ch == kWideRightHalf) continue;
    AppendUtf8(text, cell.ch == 0 ? U' ' : cell.ch);
    for (char32_t mark : cell.marks)
      if (mark != 0) AppendUtf8(text, mark);
  }
  return text;
}
