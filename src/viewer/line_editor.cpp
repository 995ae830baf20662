#include "viewer/line_editor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "viewer/screen/screen.h"

namespace {

// The text between start and end (`length` characters) is the buffer's;
// the buffer holds no NUL at `length` until Enter puts one there.
struct Editing {
  FieldPlace place;
  char* text;
  int capacity;  // characters the text may hold
  int length;
  int point;  // the insertion point, 0 to length
};

bool IsPrintable(KeyCode key) { return key >= 0x20 && key <= 0x7E; }

void MoveCursor(const Editing& edit) { SetCursor(edit.place.row, edit.place.column + edit.point); }

// The insertion point after a key that moves it, -1 after any other key.
int PointAfter(const Editing& edit, KeyCode key) {
  switch (key) {
    case Key::Left:
      return edit.point > 0 ? edit.point - 1 : edit.point;
    case Key::Right:
      return edit.point < edit.length ? edit.point + 1 : edit.point;
    case Key::Home:
      return 0;
    case Key::End:
      return edit.length;
    default:
      return -1;
  }
}

// Characters `from` to the end of the text written to their cells again.
void RewriteFrom(const Editing& edit, int from) {
  PutChars(edit.place.row, edit.place.column + from,
           reinterpret_cast<const uint8_t*>(edit.text + from), edit.length - from);
}

void Insert(Editing& edit, char character) {
  if (edit.length >= edit.capacity) return;
  std::memmove(edit.text + edit.point + 1, edit.text + edit.point,
               static_cast<size_t>(edit.length - edit.point));
  edit.text[edit.point] = character;
  ++edit.length;
  RewriteFrom(edit, edit.point);
  FlushScreen();
  ++edit.point;
  MoveCursor(edit);
}

// The character at the insertion point goes; the cursor stays.
void DeleteAtPoint(Editing& edit) {
  if (edit.point >= edit.length) return;
  std::memmove(edit.text + edit.point, edit.text + edit.point + 1,
               static_cast<size_t>(edit.length - edit.point - 1));
  --edit.length;
  RewriteFrom(edit, edit.point);
  PutChar(edit.place.row, edit.place.column + edit.length, ' ');
  FlushScreen();
}

// The key that ends the editing, the buffer's text ended there.
KeyCode Finish(Editing& edit, KeyCode key) {
  if (key == Key::Esc) {
    edit.text[0] = '\0';
  } else {
    edit.text[edit.length] = '\0';
  }
  return key;
}

// Any key but Enter and Esc.
void ApplyKey(Editing& edit, KeyCode key) {
  if (IsPrintable(key)) {
    Insert(edit, static_cast<char>(key));
  } else if (key == Key::Del) {
    DeleteAtPoint(edit);
  } else if (key == Key::Backspace && edit.point > 0) {
    --edit.point;
    MoveCursor(edit);
    DeleteAtPoint(edit);
  } else if (const int point = PointAfter(edit, key); point >= 0) {
    edit.point = point;
    MoveCursor(edit);
  }
}

}  // namespace

KeyCode EditLine(const Prompt& prompt, FieldBox& box, char* buffer, int size) {
  const int length = static_cast<int>(std::strlen(buffer));
  Editing edit{box.field, buffer, size - 1, length, length};
  RewriteFrom(edit, 0);
  FlushScreen();
  MoveCursor(edit);
  // After a resize: the box at its new place with the text typed so far.
  auto drawAgain = [&] {
    box = prompt.draw();
    edit.place = box.field;
    RewriteFrom(edit, 0);
    FlushScreen();
    MoveCursor(edit);
    return box.rows;
  };
  for (;;) {
    const KeyCode key = WaitForKey(*prompt.backdrop, box.rows, drawAgain);
    if (key == Key::Enter || key == Key::Esc) return Finish(edit, key);
    ApplyKey(edit, key);
  }
}
