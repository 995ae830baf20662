#include "support/fake_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "viewer/screen/screen.h"

namespace {

void FailTheRunningTest() { ADD_FAILURE() << "the scripted keys ran out"; }

}  // namespace

void (*FakeTerminal::onKeysRanOut)() = FailTheRunningTest;

FakeTerminal::FakeTerminal(int rows, int columns, bool colour)
    : info{true, columns, rows, colour},
      cells(static_cast<size_t>(rows > 0 ? rows : 0) * kRowBytes, 0) {}

TerminalInfo FakeTerminal::Open() {
  open = info.textMode;
  return info;
}

void FakeTerminal::Close() { open = false; }

void FakeTerminal::WriteRow(int row, const uint8_t* rowCells) {
  ++rowWrites;
  if (row < 0 || static_cast<size_t>(row + 1) * kRowBytes > cells.size()) return;
  std::memcpy(cells.data() + static_cast<size_t>(row) * kRowBytes, rowCells, kRowBytes);
}

void FakeTerminal::WriteScreen(const uint8_t* screenCells, int rows) {
  ++screenWrites;
  size_t bytes = std::min(cells.size(), static_cast<size_t>(rows > 0 ? rows : 0) * kRowBytes);
  std::memcpy(cells.data(), screenCells, bytes);
}

void FakeTerminal::Update() { ++updates; }

void FakeTerminal::SetCursor(int row, int col) {
  cursorRow = row;
  cursorCol = col;
}

void FakeTerminal::ShowCursor(bool visible) { cursorVisible = visible; }

KeyPair FakeTerminal::ReadKey() {
  if (keys.empty()) {
    ++keysRanOut;
    if (onKeysRanOut != nullptr) onKeysRanOut();
    return KeyPair{0x1B, 0x01};
  }
  KeyPair key = keys.front();
  keys.pop_front();
  return key;
}

void FakeTerminal::PushKey(KeyPair key) { keys.push_back(key); }

void FakeTerminal::PushKeys(const std::vector<KeyPair>& newKeys) {
  keys.insert(keys.end(), newKeys.begin(), newKeys.end());
}

std::string FakeTerminal::RowText(int row) const {
  std::string text;
  if (row < 0 || static_cast<size_t>(row + 1) * kRowBytes > cells.size()) return text;
  for (int col = 0; col < kScreenColumns; ++col)
    text += static_cast<char>(cells[static_cast<size_t>(row) * kRowBytes + 2 * col]);
  return text;
}

std::string FakeTerminal::RowAttributes(int row) const {
  std::string attributes;
  if (row < 0 || static_cast<size_t>(row + 1) * kRowBytes > cells.size()) return attributes;
  for (int col = 0; col < kScreenColumns; ++col)
    attributes += static_cast<char>(cells[static_cast<size_t>(row) * kRowBytes + 2 * col + 1]);
  return attributes;
}
