#include "viewer/leave_question.h"

#include <string_view>

#include "viewer/composite_view.h"
#include "viewer/screen/screen.h"
#include "viewer/view_state.h"
#include "viewer/viewer_keys.h"

namespace {

// Laid out as the question before a file is replaced: rows U to U + 6 with
// the shadow on row U + 7, the text from five columns into the box, which
// is centred on the 80 columns and moved with the box shift.
constexpr char kNotWritten[] = "Composite file not written";
constexpr char kLeaveKeys[] = "Use  Esc  or  F3  again to exit, any other key to stay.";
constexpr int kKeysLength = static_cast<int>(std::string_view(kLeaveKeys).size());
static_assert(kKeysLength == 55);
constexpr int kBoxWidth = kKeysLength + 10;

BoxRows DrawLeaveBox() {
  const int top = (screenRows - 7) / 2;
  const int left = BoxShift() + (kMinimumColumns - kBoxWidth) / 2;
  const int right = left + kBoxWidth - 1;
  DrawBox(top, left, top + 6, right, Attribute(kMessageBoxAttr));
  PutText(top + 2, left + 5, kNotWritten);
  DrawDivider(top + 3, left + 3, right - 3);
  PutText(top + 4, left + 5, kLeaveKeys);
  HighlightKeys(top + 4, 2, left + 9, 5, left + 18, 4);
  FlushScreen();
  return {top, top + 7};
}

}  // namespace

bool ConfirmLeaveOver(const Backdrop& backdrop) {
  if (!viewState.unwrittenChanges) return true;
  BoxRows rows = DrawLeaveBox();
  const KeyCode key = WaitForKey(backdrop, rows, DrawLeaveBox);
  CloseBox(backdrop, rows);
  return IsLeaveKey(AsLeaveKey(key));
}

bool ConfirmLeave() {
  if (!viewState.unwrittenChanges) return true;
  ToggleCursor();
  const bool leave = ConfirmLeaveOver(kCompositeBackdrop);
  ToggleCursor();
  return leave;
}
