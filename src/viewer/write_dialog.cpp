// The write-composite dialog (F2): a name box with its line editor, the
// confirmation before an existing file is replaced, and a message box for
// each failure of the writing, which the output layer does.
#include "viewer/write_dialog.h"

#include <cstdint>
#include <string_view>

#include "output/composite_writer.h"
#include "viewer/box.h"
#include "viewer/composite_view.h"
#include "viewer/line_editor.h"
#include "viewer/message_box.h"
#include "viewer/screen/screen.h"
#include "viewer/view_state.h"

namespace {

// ---- The boxes, laid out for 80 columns and moved right by BoxShift() ----

// The name box: rows T to T + 9 with its shadow on row T + 10.
constexpr char kNameTitle[] = "Composite File Name";
// The key names on the help rows: 0x1A and 0x1B are the arrows, 0x11 0xC4
// 0xD9 the Enter key's glyph.
constexpr char kEditKeys[] =
    "Use  \x1A ,  \x1B ,  Backspace ,  Del ,  End , and  Home  to edit.  Use";
constexpr char kAcceptKeys[] = " \x11\xC4\xD9  to accept and  Esc  to cancel.";
static_assert(std::string_view(kEditKeys).size() == 65 &&
              std::string_view(kAcceptKeys).size() == 36);
constexpr int kFieldCells = kFieldCharacters + 2;  // a blank either side of the name

int NameBoxTop() { return (screenRows - 10) / 2; }

// The box unflushed, its field blank.
FieldBox DrawNameBox() {
  const int top = NameBoxTop();
  const int shift = BoxShift();
  DrawBox(top, 1 + shift, top + 9, 76 + shift, Attribute(kBoxAttr));
  PutText(top + 2, 29 + shift, kNameTitle);
  DrawDivider(top + 3, 4 + shift, 73 + shift);
  FillAttr(top + 4, 6 + shift, Attribute(kHighlightAttr), kFieldCells);
  DrawDivider(top + 5, 4 + shift, 73 + shift);
  PutText(top + 6, 6 + shift, kEditKeys);
  HighlightKeys(top + 6, 6, 10 + shift, 3, 15 + shift, 3, 20 + shift, 11, 33 + shift, 5, 40 + shift,
                5, 51 + shift, 6);
  PutText(top + 7, 6 + shift, kAcceptKeys);
  HighlightKeys(top + 7, 2, 6 + shift, 5, 26 + shift, 5);
  return {{top, top + 10}, {top + 4, 7 + shift, kFieldCharacters}};
}

constexpr Prompt kNamePrompt = {&kCompositeBackdrop, DrawNameBox};

// The confirmation: rows U to U + 6 with its shadow on row U + 7.
constexpr char kFileExists[] = "File already exists";
constexpr char kContinueKeys[] = "Use  \x11\xC4\xD9  to continue and  Esc  to cancel.";

int ConfirmBoxTop() { return (screenRows - 7) / 2; }

BoxRows DrawConfirmBox() {
  const int top = ConfirmBoxTop();
  const int shift = BoxShift();
  DrawBox(top, 14 + shift, top + 6, 65 + shift, Attribute(kMessageBoxAttr));
  PutText(top + 2, 19 + shift, kFileExists);
  DrawDivider(top + 3, 17 + shift, 62 + shift);
  PutText(top + 4, 19 + shift, kContinueKeys);
  HighlightKeys(top + 4, 2, 23 + shift, 5, 45 + shift, 5);
  FlushScreen();
  return {top, top + 7};
}

// Enter goes on to the writing, Esc gives it up; no other key counts.
bool ConfirmReplacing() {
  BoxRows rows = DrawConfirmBox();
  ToggleCursor();
  KeyCode key = Key::Esc;
  do {
    key = WaitForKey(kCompositeBackdrop, rows, DrawConfirmBox);
  } while (key != Key::Enter && key != Key::Esc);
  CloseBox(kCompositeBackdrop, rows);
  ToggleCursor();
  return key == Key::Enter;
}

// By WriteResult.
constexpr std::string_view kWriteMessages[] = {
    {},
    "Unable to open file",
    "Write error for file",
    "Unable to close file",
    "File is a directory",
    "Unable to write to terminal",
    "Link in shared directory not followed",
    "Unable to replace file",
};
static_assert(sizeof kWriteMessages / sizeof kWriteMessages[0] ==
              static_cast<size_t>(WriteResult::ReplaceRefused) + 1);
constexpr std::string_view kHardwareError = "Hardware error accessing file";

constexpr std::string_view WriteMessage(WriteResult result) {
  return kWriteMessages[static_cast<uint8_t>(result)];
}

// The names refused before the question, by Existence.
constexpr std::string_view kRefusals[] = {
    {},
    {},
    kHardwareError,
    WriteMessage(WriteResult::Directory),
    WriteMessage(WriteResult::Terminal),
    WriteMessage(WriteResult::LinkRefused),
};
static_assert(sizeof kRefusals / sizeof kRefusals[0] ==
              static_cast<size_t>(Existence::LinkRefused) + 1);

// While a FIFO or a device takes no bytes, the keys are read: Esc gives the
// write up, a resize draws the view again, any other key is dropped.
bool WaitForRoomOrEsc(int fd) {
  for (;;) {
    KeyCode key = Key::Esc;
    if (WaitForRoomOrKey(fd, key)) return true;
    if (key == Key::Esc) return false;
    if (key == Key::Resize) {
      kCompositeBackdrop.redraw();
      FlushScreen();
    }
  }
}

// Each writeProgressEntries entries of a long composite, the status line
// shows how far the write got. Keys typed meanwhile are kept for afterwards;
// Esc among them is passed over, so that what is written stays as F2 writes
// it (a FIFO or a device that takes no bytes is given up with Esc while the
// write waits for it).
void ShowWriteProgress(int done, int total) {
  ShowProgressLine("Writing", done, total);
  EscTyped();
}

// Whatever took the bytes (a FIFO whose reader shares the terminal, a
// device) may have written over the screen: it is drawn again whole.
void DrawViewAgain() {
  kCompositeBackdrop.redraw();
  FlushScreen();
  RepaintScreen();
  SetCursor(viewState.cursorRow, 0);
}

// After Enter in the name box: an existing file is replaced only once the
// user confirmed it; a name that is never written is refused at once.
void WriteToNamedFile(const char* name) {
  const Existence existence = TestExistence(name);
  const std::string_view refusal = kRefusals[static_cast<uint8_t>(existence)];
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  if (existence == Existence::Exists && !ConfirmReplacing()) return;
  const WriteResult result = WriteCompositeToFile(name, WaitForRoomOrEsc, ShowWriteProgress);
  DrawViewAgain();
  if (result == WriteResult::Written) {
    viewState.unwrittenChanges = false;
  } else {
    ShowMessage(WriteMessage(result));
  }
}

}  // namespace

int WriteCompositeDialog(int cursorRow) {
  viewState.cursorRow = static_cast<int16_t>(cursorRow);
  FieldBox box = DrawNameBox();
  char* name = viewState.compositeFileName;
  const KeyCode key = EditLine(kNamePrompt, box, name, sizeof viewState.compositeFileName);
  CloseBox(kCompositeBackdrop, box.rows);
  if (key == Key::Enter) WriteToNamedFile(name);
  return viewState.cursorRow;
}
