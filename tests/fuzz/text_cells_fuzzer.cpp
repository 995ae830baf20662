// A line's bytes laid out as screen cells, on arbitrary bytes: emoji joined
// by zero-width joiners, modifiers, variation selectors, regional
// indicators, combining marks, controls and broken sequences. Whatever the
// bytes, no cell may carry a character that could change the terminal or
// that terminals draw in a width other than the one counted, the cells
// written at an offset are the whole line's from there, and the count of a
// line's cells is the layout's. Byte 0 chooses UTF-8 (bit 0) and the Legacy
// form (bit 1), in which every byte takes one cell; bytes 1 and 2 the
// columns skipped and the width of the window.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "fuzz_support.h"
#include "viewer/screen/text_cells.h"

namespace {

// What may reach the terminal in a cell: no C0 or C1 control, DEL, joiner,
// bidirectional control or separator.
bool Drawable(char32_t ch) {
  return ch >= 0x20 && !(ch >= 0x7F && ch < 0xA0) && ch != 0x200D &&
         !(ch >= 0x202A && ch <= 0x202E) && !(ch >= 0x2066 && ch <= 0x2069) && ch != 0x2028 &&
         ch != 0x2029;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  utf8Text = (data[0] & 1) != 0;
  const TextForm form = (data[0] & 2) != 0 ? TextForm::Legacy : TextForm::Utf8;
  const int skip = data[1];
  const int width = data[2] + 1;
  const uint8_t* text = data + 3;
  const int length = static_cast<int>(size - 3);

  const int total = TextCells(text, length, form);
  FUZZ_CHECK(total >= 0 && total <= 2 * length);
  if (!utf8Text || form == TextForm::Legacy) FUZZ_CHECK(total == length);
  std::vector<Cell> whole(static_cast<size_t>(total) + 1);
  FUZZ_CHECK(LayOutText(text, length, 0, whole.data(), total + 1, 0x07, form) == total);
  for (int i = 0; i < total; ++i) {
    const Cell& cell = whole[static_cast<size_t>(i)];
    FUZZ_CHECK(cell.ch == kWideRightHalf || Drawable(cell.ch));
    FUZZ_CHECK(cell.ch != kWideRightHalf ||
               (i > 0 && whole[static_cast<size_t>(i) - 1].ch != kWideRightHalf));
    for (char32_t mark : cell.marks)
      FUZZ_CHECK(mark == 0 || (Drawable(mark) && wcwidth(static_cast<wchar_t>(mark)) == 0));
  }

  // A window from `skip` on shows the same cells, but for a wide character
  // cut by either edge, which shows as blanks.
  std::vector<Cell> window(static_cast<size_t>(width));
  const int written = LayOutText(text, length, skip, window.data(), width, 0x07, form);
  const int expected = total - skip < 0 ? 0 : (total - skip < width ? total - skip : width);
  FUZZ_CHECK(written == expected);
  for (int i = 0; i < written; ++i) {
    const Cell& shown = window[static_cast<size_t>(i)];
    const Cell& laid = whole[static_cast<size_t>(skip) + static_cast<size_t>(i)];
    FUZZ_CHECK(shown == laid || shown.ch == U' ');
  }

  // The tail that fits `width` cells begins a whole character at most that
  // wide.
  const int tail = TailOffset(text, length, width, form);
  FUZZ_CHECK(tail >= 0 && tail <= length);
  FUZZ_CHECK(tail == 0 || total - TextCells(text, tail, form) <= width);
  return 0;
}
