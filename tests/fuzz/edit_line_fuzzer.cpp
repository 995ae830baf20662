// The line editor on arbitrary key scripts, driven through the fake terminal
// and held against a small model of it: a string and an insertion point.
// Before every key is read the screen shows the field as drawn with a
// stretch of the model's text in it, blanks after the text and nothing else
// changed; the cursor stands on the point's character in that stretch (past
// the last one at the end of the text), and the stretch is the whole field
// where the text is long enough, from the text's start where it fits. Enter
// leaves the model's text in the buffer, Esc an empty one, and the editor
// reads no key after either. The buffer is allocated at exactly its size,
// so that ASan catches a write past it.
//
// Byte 0 chooses Esc or Enter as the script's last key (bit 0), whether the
// buffer has the name box's size or 1 + byte 1 % 65 bytes (bit 1), and
// whether the field is 1 + byte 1 % 64 characters wide or as wide as the
// buffer allows up to the name box's width (bit 2); byte 2 the length of the
// starting text; bytes 3 to 5 the terminal's size and the field's row and
// column. The starting text follows, then the keys: a printable
// byte types itself, a control byte and the one after it are a raw
// (character, scan code) pair, and a byte from 0x80 on names a key by its
// low four bits: the cursor keys, Del and Backspace in their usual pairs, a
// resize (three more bytes: the size, the field's new row and column) or a
// raw pair of the next two bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "fuzz_support.h"
#include "support/fake_terminal.h"
#include "viewer/box.h"
#include "viewer/line_editor.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/terminal.h"
#include "viewer/write_dialog.h"

namespace {

constexpr uint8_t kScreenAttr = 0x07, kFieldAttr = 0x0F;
// The field's row outside its cells, so that a write beside them shows.
constexpr uint8_t kBesideField = 0xB1;

bool IsPrintable(KeyCode key) { return key >= 0x20 && key <= 0x7E; }

// What the editor should do with each key, as its key table says.
struct Model {
  std::string text;
  int point = 0;
  int capacity = 0;  // characters the buffer holds, its size - 1
  int width = 1;     // characters the field shows
  FieldPlace place{};
  bool ended = false;
  KeyCode endKey = 0;

  void Apply(KeyCode key) {
    const int length = static_cast<int>(text.size());
    if (IsPrintable(key)) {
      if (length < capacity) text.insert(static_cast<size_t>(point++), 1, static_cast<char>(key));
    } else if (key == Key::Left) {
      if (point > 0) --point;
    } else if (key == Key::Right) {
      if (point < length) ++point;
    } else if (key == Key::Home) {
      point = 0;
    } else if (key == Key::End) {
      point = length;
    } else if (key == Key::Del) {
      if (point < length) text.erase(static_cast<size_t>(point), 1);
    } else if (key == Key::Backspace) {
      if (point > 0) text.erase(static_cast<size_t>(--point), 1);
    } else if (key == Key::Enter || key == Key::Esc) {
      ended = true;
      endKey = key;
    }
  }
};

// One input of the script; a resize also says where the field goes.
struct Step {
  TerminalInput input;
  FieldPlace place;
};

// Reads the script's bytes; past their end every read gives 0.
struct ScriptReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Done() const { return at >= size; }
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

int ColumnsOf(uint8_t size) { return kMinimumColumns + (size & 0x0F) * 8; }
int RowsOf(uint8_t size) { return kMinimumRows + (size >> 4) * 2; }

// The field's cells (a blank, its width, the cursor's cell after the last
// character) fit the row whatever the bytes.
FieldPlace PlaceOf(uint8_t size, uint8_t row, uint8_t column, int width) {
  return {row % RowsOf(size), 1 + column % (ColumnsOf(size) - width - 1), width};
}

class CheckedTerminal : public FakeTerminal {
 public:
  CheckedTerminal(int rows, int columns, Model& model, std::vector<Step> steps)
      : FakeTerminal(rows, columns), model_(model), steps_(std::move(steps)) {}

  TerminalInput ReadInput() override {
    CheckField();
    if (next_ < steps_.size() && steps_[next_].input.resized) CheckScreen();
    if (model_.ended) FuzzCheckFailed("a key read after Enter or Esc", __FILE__, __LINE__);
    if (next_ == steps_.size()) FuzzCheckFailed("the script ran out", __FILE__, __LINE__);
    const Step& step = steps_[next_++];
    if (step.input.resized) {
      model_.place = step.place;
    } else {
      model_.Apply(KeyCodeFromPair(step.input.key.character, step.input.key.scan));
    }
    inputs.push_back(step.input);
    return FakeTerminal::ReadInput();
  }

  // The screen as the field's drawing left it, every cell.
  void TakeDrawn() { drawn_ = cells; }

  // The field's row: its cells as drawn with the stretch of the model's
  // text that the cursor's place gives over them, and the cursor on the
  // point's character.
  void CheckField() const {
    const FieldPlace place = model_.place;
    const int length = static_cast<int>(model_.text.size());
    FUZZ_CHECK(info.columns == screenColumns && info.rows == screenRows);
    FUZZ_CHECK(drawn_.size() == cells.size());
    FUZZ_CHECK(length <= model_.capacity);
    FUZZ_CHECK(cursorRow == place.row);
    const int cursorCell = cursorCol - place.column;
    const int first = model_.point - cursorCell;
    FUZZ_CHECK(cursorCell >= 0 &&
               cursorCell <= (model_.point < length ? place.width - 1 : place.width));
    FUZZ_CHECK(first >= 0 && first <= std::max(length - place.width, 0));
    const size_t rowStart = static_cast<size_t>(place.row) * static_cast<size_t>(info.columns);
    for (int col = 0; col < info.columns; ++col) {
      Cell expected = drawn_[rowStart + static_cast<size_t>(col)];
      const int at = col - place.column;
      if (at >= 0 && at < place.width) {
        expected.ch = first + at < length
                          ? static_cast<unsigned char>(
                                model_.text[static_cast<size_t>(first) + static_cast<size_t>(at)])
                          : U' ';
      }
      FUZZ_CHECK(cells[rowStart + static_cast<size_t>(col)] == expected);
    }
  }

  // Every other row as drawn.
  void CheckScreen() const {
    for (int row = 0; row < info.rows; ++row) {
      if (row == model_.place.row) continue;
      const size_t start = static_cast<size_t>(row) * static_cast<size_t>(info.columns);
      const auto first = cells.begin() + static_cast<ptrdiff_t>(start);
      FUZZ_CHECK(
          std::equal(first, first + info.columns, drawn_.begin() + static_cast<ptrdiff_t>(start)));
    }
  }

 private:
  Model& model_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<Cell> drawn_;
};

// The input being run, for the drawing that the editor calls back.
CheckedTerminal* running = nullptr;
Model* drawnModel = nullptr;

// The field at the model's place, as a caller draws it before the editor
// starts and again after a resize: the screen blank but for the field's row,
// whose cells are blanks in the field's colour and the rest a pattern.
// Flushed, so that the screen as drawn can be taken. The box is the whole
// screen.
FieldBox DrawFieldAtItsPlace() {
  const FieldPlace place = drawnModel->place;
  ClearRows(0, screenRows - 1, kScreenAttr);
  FillChars(place.row, 0, kBesideField, screenColumns);
  FillChars(place.row, place.column - 1, ' ', place.width + 2);
  FillAttr(place.row, place.column - 1, kFieldAttr, place.width + 2);
  FlushScreen();
  running->TakeDrawn();
  return {{0, screenRows - 1}, place};
}

// The field draws the whole screen itself, and nothing is closed here.
void DrawNothing() {}
void UncoverNothing(BoxRows) {}
constexpr Backdrop kBlankBackdrop = {DrawNothing, UncoverNothing};
constexpr Prompt kFieldPrompt = {&kBlankBackdrop, DrawFieldAtItsPlace};

std::vector<Step> ReadKeys(ScriptReader& script, int width, bool endWithEsc) {
  std::vector<Step> steps;
  auto pair = [&](uint8_t character, uint8_t scan) {
    steps.push_back({TerminalInput{false, KeyPair{character, scan}, 0, 0}, {}});
  };
  // The pairs a PC keyboard gives for the editing keys, two forms of the
  // keypad's where it has two.
  constexpr KeyPair kNamed[] = {{0xE0, 0x4B}, {0, 0x4B},    {0xE0, 0x4D}, {0, 0x4D},
                                {0, 0x47},    {0xE0, 0x4F}, {0xE0, 0x53}, {0, 0x53},
                                {0x08, 0x0E}, {0xE0, 0x47}, {0, 0x4F}};
  constexpr int kResize = sizeof kNamed / sizeof kNamed[0];
  while (!script.Done()) {
    const uint8_t byte = script.Next();
    if (IsPrintable(byte)) {
      pair(byte, 0x10);
    } else if (byte < 0x80) {
      pair(byte, script.Next());
    } else if ((byte & 0x0F) < kResize) {
      pair(kNamed[byte & 0x0F].character, kNamed[byte & 0x0F].scan);
    } else if ((byte & 0x0F) == kResize) {
      const uint8_t size = script.Next();
      const uint8_t row = script.Next();
      const FieldPlace place = PlaceOf(size, row, script.Next(), width);
      steps.push_back({TerminalInput{true, KeyPair{0, 0}, ColumnsOf(size), RowsOf(size)}, place});
    } else {
      const uint8_t character = script.Next();
      pair(character, script.Next());
    }
  }
  if (endWithEsc) {
    pair(0x1B, 0x01);
  } else {
    pair(0x0D, 0x1C);
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  settings = Settings{};
  const bool endWithEsc = (data[0] & 1) != 0;
  const int bufferSize = (data[0] & 2) != 0 ? kFileNameCharacters + 1 : 1 + data[1] % 65;
  Model model;
  model.capacity = bufferSize - 1;
  model.width =
      (data[0] & 4) != 0 ? 1 + data[1] % 64 : std::clamp(model.capacity, 1, kFieldCharacters);
  const int startLength = data[2] % bufferSize;
  const uint8_t screenSize = data[3];
  model.place = PlaceOf(screenSize, data[4], data[5], model.width);

  ScriptReader script{data + 6, size - 6};
  // The bytes after the text are none of it: the editor must not take them.
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(bufferSize)]);
  std::memset(buffer.get(), 0xFF, static_cast<size_t>(bufferSize));
  for (int k = 0; k < startLength && !script.Done(); ++k)
    model.text += static_cast<char>(0x20 + script.Next() % 95);
  std::memcpy(buffer.get(), model.text.data(), model.text.size());
  buffer[model.text.size()] = '\0';
  model.point = static_cast<int>(model.text.size());

  CheckedTerminal terminal(RowsOf(screenSize), ColumnsOf(screenSize), model,
                           ReadKeys(script, model.width, endWithEsc));
  running = &terminal;
  drawnModel = &model;
  UseTerminal(&terminal);
  OpenScreen();
  // The field drawn blank; the editor writes the starting text into it.
  FieldBox box = DrawFieldAtItsPlace();
  const KeyCode key = EditLine(kFieldPrompt, box, buffer.get(), bufferSize);
  terminal.CheckField();
  terminal.CheckScreen();
  CloseScreen();
  UseTerminal(nullptr);
  running = nullptr;
  drawnModel = nullptr;

  FUZZ_CHECK(model.ended && key == model.endKey);
  if (key == Key::Esc) {
    FUZZ_CHECK(buffer[0] == '\0');
  } else {
    const size_t length = std::strlen(buffer.get());
    FUZZ_CHECK(length == model.text.size() && length <= static_cast<size_t>(model.capacity));
    FUZZ_CHECK(std::memcmp(buffer.get(), model.text.data(), length) == 0);
    for (size_t k = 0; k < length; ++k)
      FUZZ_CHECK(IsPrintable(static_cast<unsigned char>(buffer[k])));
  }
  return 0;
}
