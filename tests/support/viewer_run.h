// The viewer run on scripted keys over the fake terminal: the screen kept as
// it stood each time a key was read, keys given as the keyboard gives them,
// and a fixture that puts a composite in the run tables and leaves the
// settings, the names and the tables as it found them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compare/composite.h"
#include "support/fake_terminal.h"
#include "support/stored_lines.h"
#include "viewer/screen/screen.h"

// The display as it stood when a key was read.
struct Snapshot {
  std::vector<std::string> text;        // code page 437 bytes, one per column
  std::vector<std::string> attributes;  // attribute bytes, one per column
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = true;
  int writes = 0;    // rows and screens written so far
  int repaints = 0;  // whole-display redraws asked for so far
};

// A fake terminal that keeps the screen as it was each time a key is asked for.
class RecordingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  Snapshot Now() const;
  TerminalInput ReadInput() override;
  bool PollInput(TerminalInput& input) override;
  std::vector<Snapshot> screens;
  std::vector<Snapshot> polledScreens;  // as each look without waiting found it
};

// The (character, scan code) pair that the keyboard gives for each key; a
// character key ('x', '\t') gives its character.
KeyPair PairOf(KeyCode key);

struct TerminalSize {
  int columns;
  int rows;
};

// A composite list and the text of each of its lines, in list order.
struct CompositeLines {
  std::vector<CompositeEntry> entries;
  std::vector<std::string> texts;
};

// One entry per letter: C common, D deleted, I inserted, d a removed
// deletion, i a removed insertion. A line's text is its letter in lower case
// and its number in its file ("c12", "d3", "i4"), common lines numbered in
// file one, unless `texts` gives one for its index.
CompositeLines LettersComposite(const std::string& kinds,
                                const std::vector<std::string>& texts = {});

// Default settings, the names /w/one.txt and /w/two.txt; afterwards the real
// terminal, no names and empty run tables again.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The run tables' composite, kept until the next call.
  void UseComposite(CompositeLines composite);
  // File two's own lines, for the views that show them when leading blanks
  // or case were ignored.
  void SetFileTwo(const std::vector<std::string>& lines);
  // The files at `one` and `two` loaded, compared and their composite built
  // as a run does it, each line recorded as read; they must differ.
  void UseFiles(const std::string& one, const std::string& two);
  // Keys typed while the viewer is busy, which it finds when it looks
  // without waiting, in the next run; and how often the last run looked.
  std::vector<KeyCode> typedAhead_;
  int Polls() const { return terminal_->polls; }
  const std::vector<Snapshot>& PolledScreens() const { return terminal_->polledScreens; }

  // The composite's entry `index` as the viewer left it.
  const CompositeEntry& EntryAt(int index) const { return entries_[static_cast<size_t>(index)]; }

  // Runs the viewer on `keys` then Esc (twice when the viewer asks before
  // it leaves) on a terminal of `size`; screens[k] is the screen after k
  // keys, the last one the screen the first Esc found. Each Key::Resize stands for the next size of
  // `resizes`, which the terminal takes at that point; one past the last size
  // is passed over.
  const std::vector<Snapshot>& RunKeys(const std::vector<KeyCode>& keys, TerminalSize size,
                                       const std::vector<TerminalSize>& resizes);
  // The terminal of the next runs shows UTF-8 (the test sets a UTF-8
  // locale for the widths of its characters).
  bool utf8Terminal_ = false;

 private:
  std::string one_ = "/w/one.txt";
  std::string two_ = "/w/two.txt";
  std::vector<CompositeEntry> entries_;
  std::unique_ptr<StoredLines> stored_;
  std::unique_ptr<StoredLines> storedTwo_;
  std::unique_ptr<RecordingTerminal> terminal_;
  std::vector<void*> loaded_;  // what UseFiles allocated
};

// A composite given by letters, as LettersComposite reads them, and the
// viewer run on terminals of rows x columns.
class LettersViewTest : public ViewerTest {
 protected:
  void Build(const std::string& kinds, const std::vector<std::string>& texts = {}) {
    UseComposite(LettersComposite(kinds, texts));
  }

  // RunKeys on a terminal of rows x columns, each Key::Resize standing for
  // the next size of resizes_.
  const std::vector<Snapshot>& Run(const std::vector<KeyCode>& keys, int rows = 25,
                                   int columns = 80) {
    return RunKeys(keys, {columns, rows}, resizes_);
  }

  // The screen after all of `keys`.
  const Snapshot& After(const std::vector<KeyCode>& keys, int rows = 25, int columns = 80) {
    return Run(keys, rows, columns).back();
  }

  std::vector<TerminalSize> resizes_;
};
