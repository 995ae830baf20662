#include "viewer/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "viewer/screen/screen.h"

namespace {

// The text between start and end (`length` characters) is the buffer's;
// the buffer holds no NUL at `length` until Enter puts one there. The field
// shows the text from `first` on.
struct Editing {
  FieldPlace place;
  char* text;
  int capacity;  // characters the text may hold
  int length;
  int point;  // the insertion point, 0 to length
  int first;  // the first character shown
};

bool IsPrintable(KeyCode key) { return key >= 0x20 && key <= 0x7E; }

// The point stays on a character shown, or at the end of the text on the
// cell after the last; the field shows as much text as it can before the
// end.
void Scroll(Editing& edit) {
  const int width = edit.place.width;
  const int lastCell = edit.point < edit.length ? width - 1 : width;
  edit.first = std::min(edit.first, std::max(edit.length - width, 0));
  edit.first = std::clamp(edit.first, edit.point - lastCell, edit.point);
}

void MoveCursor(const Editing& edit) {
  SetCursor(edit.place.row, edit.place.column + edit.point - edit.first);
}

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

// The field's characters written to its cells again, blanks past the text,
// then flushed with the cursor at the point.
void DrawField(Editing& edit) {
  Scroll(edit);
  const int shown = std::min(edit.length - edit.first, edit.place.width);
  PutChars(edit.place.row, edit.place.column,
           reinterpret_cast<const uint8_t*>(edit.text + edit.first), shown);
  FillChars(edit.place.row, edit.place.column + shown, ' ', edit.place.width - shown);
  FlushScreen();
  MoveCursor(edit);
}

void Insert(Editing& edit, char character) {
  if (edit.length >= edit.capacity) return;
  std::memmove(edit.text + edit.point + 1, edit.text + edit.point,
               static_cast<size_t>(edit.length - edit.point));
  edit.text[edit.point] = character;
  ++edit.length;
  ++edit.point;
  DrawField(edit);
}

// The character at the insertion point goes; the point stays.
void DeleteAtPoint(Editing& edit) {
  if (edit.point >= edit.length) return;
  std::memmove(edit.text + edit.point, edit.text + edit.point + 1,
               static_cast<size_t>(edit.length - edit.point - 1));
  --edit.length;
  DrawField(edit);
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
    DeleteAtPoint(edit);
  } else if (const int point = PointAfter(edit, key); point >= 0) {
    edit.point = point;
    const int first = edit.first;
    Scroll(edit);
    if (edit.first != first) {
      DrawField(edit);
    } else {
      MoveCursor(edit);
    }
  }
}

}  // namespace

KeyCode EditLine(const Prompt& prompt, FieldBox& box, char* buffer, int size) {
  const int length = static_cast<int>(std::strlen(buffer));
  Editing edit{box.field, buffer, size - 1, length, length, 0};
  DrawField(edit);
  // After a resize: the box at its new place with the text typed so far.
  auto drawAgain = [&] {
    box = prompt.draw();
    edit.place = box.field;
    DrawField(edit);
    return box.rows;
  };
  for (;;) {
    const KeyCode key = WaitForKey(*prompt.backdrop, box.rows, drawAgain);
    if (key == Key::Enter || key == Key::Esc) return Finish(edit, key);
    ApplyKey(edit, key);
  }
}
