/*
 * Drives the viewer through scripted keys and keeps a snapshot of the display at each read. A test
 * first fills the run tables, from files or from a composite given directly; RunKeys then puts a
 * recording terminal in place, queues the keys and runs the viewer to its end. The run tables
 * point into memory the fixture holds, so TearDown cuts those links before that memory goes.
 */
#include "support/viewer_run.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "base/settings.h"
#include "compare/edit_search.h"
#include "input/loader.h"
#include "input/read_form.h"
#include "viewer/viewer.h"

namespace {

Kind KindOfLetter(char letter) {
  switch (letter) {
    case 'D':
      return Kind::Deleted;
    case 'I':
      return Kind::Inserted;
    case 'd':
      return Kind::RemovedDeletion;
    case 'i':
      return Kind::RemovedInsertion;
    default:
      return Kind::Common;
  }
}

}  // namespace

Snapshot RecordingTerminal::Now() const {
  // A whole-screen write adds one to the sum, just as a single row does.
  Snapshot screen{{}, {}, cursorRow, cursorCol, cursorVisible, rowWrites + screenWrites, repaints};
  for (int row = 0; row < info.rows; ++row) {
    screen.text.push_back(RowText(row));
    screen.attributes.push_back(RowAttributes(row));
  }
  return screen;
}

TerminalInput RecordingTerminal::ReadInput() {
  // Taken before the input leaves the queue, so it shows the effect of the keys before it, and a
  // resize still appears at the old size.
  screens.push_back(Now());
  return FakeTerminal::ReadInput();
}

bool RecordingTerminal::PollInput(TerminalInput& input) {
  // Kept apart from screens, so that looks without waiting do not shift the index of the screens
  // by key.
  polledScreens.push_back(Now());
  return FakeTerminal::PollInput(input);
}

// The decoder takes a character key's character whatever its scan code, so
// every one but Tab comes with 0x10.
KeyPair PairOf(KeyCode key) {
  switch (key) {
    case Key::Enter:
      return {0x0D, 0x1C};
    case Key::Esc:
      return {0x1B, 0x01};
    case Key::Backspace:
      return {0x08, 0x0E};
    case Key::ShiftDel:
      return {'.', 0x53};
    case Key::ShiftIns:
      return {'0', 0x52};
    case Key::Del:
    case Key::Ins:
      return {0xE0, static_cast<uint8_t>(key & 0xFF)};
    case '\t':
      return {0x09, 0x0F};
    default:
      break;
  }
  // Codes from 0x100 up give character 0 and their low byte as scan code: 0x13B becomes {0, 0x3B}.
  if (key < 0x100) return {static_cast<uint8_t>(key), 0x10};
  return {0, static_cast<uint8_t>(key & 0xFF)};
}

CompositeLines LettersComposite(const std::string& kinds, const std::vector<std::string>& texts) {
  CompositeLines composite;
  int one = 1, two = 1;
  for (char letter : kinds) {
    const bool inFileOne = letter == 'C' || letter == 'D' || letter == 'd';
    const bool inFileTwo = letter == 'C' || letter == 'I' || letter == 'i';
    const int number = inFileOne ? one : two;
    composite.entries.push_back({KindOfLetter(letter), number});
    const size_t index = composite.texts.size();
    // An empty string in texts counts as not given, so a test can skip an index and still get the
    // default text there.
    if (index < texts.size() && !texts[index].empty()) {
      composite.texts.push_back(texts[index]);
    } else {
      // Appended, not joined with +, which g++ 12 takes for an overlapping
      // copy when optimising (GCC bug 105329).
      composite.texts.emplace_back(1, static_cast<char>(std::tolower(letter)));
      composite.texts.back() += std::to_string(number);
    }
    one += inFileOne;
    two += inFileTwo;
  }
  return composite;
}

void ViewerTest::SetUp() {
  settings = Settings{};
  // The names point into the fixture's own strings, which is why TearDown resets them to null.
  fileOneName = one_.data();
  fileTwoName = two_.data();
}

void ViewerTest::TearDown() {
  // The viewer's terminal belongs to this fixture, so it is detached before the fixture is
  // destroyed.
  UseTerminal(nullptr);
  fileOneName = fileTwoName = nullptr;
  // Cleared before the blocks are freed, so the run tables do not keep pointers to freed memory.
  runTables = RunTables{};
  for (void* block : loaded_) std::free(block);
  loaded_.clear();
  FreeReadForm(readForms[0]);
  FreeReadForm(readForms[1]);
}

namespace {

void NoSearchHook() {}
// A hook that must not return: a failed search ends the whole test binary.
[[noreturn]] void SearchFailed() { std::abort(); }

}  // namespace

void ViewerTest::UseFiles(const std::string& one, const std::string& two) {
  PrefixSharing sharing;
  int counts[2] = {};
  LineRef* tables[2] = {};
  for (int file = 0; file < 2; ++file) {
    TextBlock* first = NewTextBlock();
    const std::string& path = file == 0 ? one : two;
    counts[file] = LoadFile(path.c_str(), path.c_str(), first, &sharing, &readForms[file]);
    for (const TextBlock* block = first; block != nullptr; block = block->next)
      if (block->used > 0) loaded_.push_back(block->data);
    tables[file] = static_cast<LineRef*>(std::malloc(sizeof(LineRef) * counts[file]));
    BuildLineTable(tables[file], counts[file], first, &sharing);
    // File one's table goes into sharing at the end of the first pass, so that file two is loaded
    // and its table built with it at hand. File one therefore has to come first.
    sharing.tableOne = tables[0];
    sharing.countOne = counts[0];
  }
  loaded_.push_back(tables[1]);
  runTables.lineTableOne = tables[0];
  runTables.lineCountOne = counts[0];
  runTables.lineTableTwo = tables[1];
  runTables.lineCountTwo = counts[1];
  constexpr SearchHooks kHooks = {NoSearchHook, NoSearchHook, SearchFailed, SearchFailed,
                                  NoSearchHook};
  EditNode* head = SearchEditList(tables[0], counts[0], tables[1], counts[1], kNoEditLimit, kHooks);
  BuildComposite(runTables, head,
                 counts[0] + static_cast<int>(CountComposite(counts[0], counts[1], head)));
  // The list can go only now, as the composite was built from it.
  FreeEditList(head);
  loaded_.push_back(runTables.compositeLines);
  loaded_.push_back(runTables.compositeList);
}

void ViewerTest::UseComposite(CompositeLines composite) {
  // The run tables point at this vector, so EntryAt shows what the viewer changed. It is not
  // listed in loaded_, because the vector frees its own memory.
  entries_ = std::move(composite.entries);
  stored_ = std::make_unique<StoredLines>(composite.texts);
  runTables.compositeLines = stored_->table();
  runTables.compositeList = entries_.data();
  runTables.compositeCount = static_cast<int32_t>(entries_.size());
}

void ViewerTest::SetFileTwo(const std::vector<std::string>& lines) {
  storedTwo_ = std::make_unique<StoredLines>(lines);
  runTables.lineTableTwo = storedTwo_->table();
  runTables.lineCountTwo = storedTwo_->count();
}

const std::vector<Snapshot>& ViewerTest::RunKeys(const std::vector<KeyCode>& keys,
                                                 TerminalSize size,
                                                 const std::vector<TerminalSize>& resizes) {
  // Each run replaces the terminal, so a reference to the screens returned by an earlier run is
  // dead from here on. A test that compares two runs must copy the first one's screens.
  terminal_ = std::make_unique<RecordingTerminal>(size.rows, size.columns);
  // Set before the viewer runs, because Open hands out a copy of info.
  terminal_->info.utf8 = utf8Terminal_;
  UseTerminal(terminal_.get());
  size_t resize = 0;
  for (KeyCode key : keys) {
    // A Key::Resize with no size left queues nothing, so the run then has one screen fewer than
    // its keys suggest.
    if (key != Key::Resize) {
      terminal_->PushKey(PairOf(key));
    } else if (resize < resizes.size()) {
      terminal_->PushResize(resizes[resize].columns, resizes[resize].rows);
      ++resize;
    }
  }
  // The second Esc answers the leave question, when lines were removed or
  // restored; the screen with its box is not one of the keys' screens.
  terminal_->PushKey(PairOf(Key::Esc));
  terminal_->PushKey(PairOf(Key::Esc));
  for (KeyCode key : typedAhead_)
    terminal_->typedAhead.push_back(TerminalInput{false, PairOf(key), 0, 0});
  RunViewer();
  // An empty queue means the second Esc was read too, and its screen is dropped. With three keys,
  // the viewer reads four times if it leaves at once and five if it asks; four screens remain
  // either way.
  if (terminal_->inputs.empty()) terminal_->screens.pop_back();
  return terminal_->screens;
}
