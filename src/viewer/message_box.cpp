#include "viewer/message_box.h"

#include <cstdint>

#include "base/assert.h"
#include "viewer/composite_view.h"
#include "viewer/screen/screen.h"
#include "viewer/view_state.h"

namespace {

// The box is the text's width and ten more, centred on the 80 columns laid
// out, then moved with the box shift; rows (screenRows - 5) / 2 and the four
// below, drawn and flushed.
BoxRows DrawMessageBox(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int top = (screenRows - 5) / 2;
  const int left = BoxShift() + (kMinimumColumns - 10 - length) / 2;
  DrawBox(top, left, top + 4, left + length + 9, Attribute(kMessageBoxAttr));
  PutChars(top + 2, left + 5, reinterpret_cast<const uint8_t*>(text.data()), length);
  FlushScreen();
  return {top, top + 5};
}

}  // namespace

void ShowMessageOver(const Backdrop& backdrop, std::string_view text) {
  OSPREL_ASSERT(text.size() <= 67);  // the box and its shadow stay on the screen
  BoxRows rows = DrawMessageBox(text);
  WaitForKey(backdrop, rows, [text] { return DrawMessageBox(text); });
  CloseBox(backdrop, rows);
}

void ShowMessage(std::string_view text) {
  ToggleCursor();
  ShowMessageOver(kCompositeBackdrop, text);
  ToggleCursor();
}
