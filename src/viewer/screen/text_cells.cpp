#include "viewer/screen/text_cells.h"

#include <algorithm>
#include <cwchar>

#include "base/utf8.h"
#include "viewer/screen/code_page_437.h"

bool utf8Text = false;

namespace {

// One step of the layout: a character of `width` cells (0: a combining
// character for the cell before), or a byte shown as its glyph.
struct Unit {
  int bytes;
  char32_t ch;
  int width;
  bool glyph;
};

Unit ByteGlyph(uint8_t byte) { return Unit{1, kCodePage437[byte], 1, true}; }

// Windows-1252's characters for the bytes 0x80 to 0x9F, 0 where it defines
// none; from 0xA0 on its characters are Latin-1's, the byte's own value.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A byte above 0x7F of a Legacy text: its character where the terminal
// draws it in one cell, so that each byte keeps its cell, else its glyph.
Unit LegacyUnit(uint8_t byte) {
  const char32_t ch = byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
  if (ch == 0 || wcwidth(static_cast<wchar_t>(ch)) != 1) return ByteGlyph(byte);
  return Unit{1, ch, 1, false};
}

// Characters that could change how a terminal shows what follows them, or
// that it shows as nothing at all. The zero-width joiner is one: terminals
// draw a sequence joined by it (an emoji family) in as few as two cells, or
// as its parts, each its own way, so the row after it would no longer stand
// where its cells were counted; shown as its bytes, it leaves nothing to
// join.
bool Rejected(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069) || ch == 0x2028 || ch == 0x2029 || ch == 0x200D;
}

Unit NextUnit(const uint8_t* text, int available, bool haveBase, TextForm form) {
  const uint8_t byte = text[0];
  if (!utf8Text) return ByteGlyph(byte);
  if (byte < 0x80) return byte < 0x20 || byte == 0x7F ? ByteGlyph(byte) : Unit{1, byte, 1, false};
  if (form == TextForm::Legacy) return LegacyUnit(byte);
  char32_t ch = 0;
  const int length = Utf8SequenceLength(text, available, ch);
  if (length == 0 || Rejected(ch)) return ByteGlyph(byte);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  if (width < 0 || width > 2 || (width == 0 && !haveBase)) return ByteGlyph(byte);
  return Unit{length, ch, width, false};
}

void JoinMark(Cell& cell, char32_t mark) {
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
}

}  // namespace

Cell GlyphCell(uint8_t byte, uint8_t attr) { return Cell{kCodePage437[byte], {}, attr}; }

TextForm FormOfText(const uint8_t* text, int length) {
  return IsValidUtf8(text, length) ? TextForm::Utf8 : TextForm::Legacy;
}

namespace {

// The attribute of each character by the byte it begins at: `attr`, or
// `markedAttr` within the sorted, disjoint spans.
class ByteAttributes {
 public:
  ByteAttributes(uint8_t attr, const MarkedSpan* spans, int spanCount, uint8_t markedAttr)
      : attr_(attr), spans_(spans), left_(spanCount), markedAttr_(markedAttr) {}
  // Bytes from `byte` on are asked for: the spans that end before it are passed.
  void StartAt(int byte) {
    const MarkedSpan* past = std::upper_bound(
        spans_, spans_ + left_, byte, [](int at, const MarkedSpan& span) { return at < span.end; });
    left_ -= static_cast<int>(past - spans_);
    spans_ = past;
  }
  // Bytes are asked for in increasing order.
  bool Marked(int byte) {
    while (left_ > 0 && spans_->end <= byte) {
      ++spans_;
      --left_;
    }
    return left_ > 0 && spans_->begin <= byte;
  }
  uint8_t Of(bool marked) const { return marked ? markedAttr_ : attr_; }

 private:
  uint8_t attr_;
  const MarkedSpan* spans_;
  int left_;
  uint8_t markedAttr_;
};

// `column` counts the text's cells from its start; a mark joins the last
// cell written when its character was written whole, the window's last cell
// too, and a marked mark marks that cell.
// From `from` on, which the walk from the start passes with every cell
// before it skipped (so no cell is written yet and no mark has a base).
int LayOut(const uint8_t* text, int length, int skip, Cell* out, int width,
           ByteAttributes attributes, TextForm form, TextPlace from = TextPlace{0, 0}) {
  int written = 0;
  int column = from.column;
  bool baseWritten = false;
  attributes.StartAt(from.byte);
  for (int at = from.byte; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, column > 0, form);
    if (unit.width > 0 && written == width) break;
    const bool marked = attributes.Marked(at);
    const uint8_t attr = attributes.Of(marked);
    at += unit.bytes;
    if (unit.width == 0) {
      if (baseWritten) {
        Cell& base = out[written - (out[written - 1].ch == kWideRightHalf ? 2 : 1)];
        JoinMark(base, unit.ch);
        if (marked) base.attr = out[written - 1].attr = attr;
      }
      continue;
    }
    const int first = column;
    column += unit.width;
    baseWritten = false;
    if (column <= skip) continue;
    if (first < skip || written + unit.width > width) {
      // Cut by the left or the right edge: blanks where the part shows.
      for (int c = first < skip ? skip : first; c < column && written < width; ++c)
        out[written++] = Cell{U' ', {}, attr};
      continue;
    }
    out[written++] = Cell{unit.ch, {}, attr};
    if (unit.width == 2) out[written++] = Cell{kWideRightHalf, {}, attr};
    baseWritten = true;
  }
  return written;
}

}  // namespace

int LayOutText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr,
               TextForm form) {
  return LayOut(text, length, skip, out, width, ByteAttributes(attr, nullptr, 0, attr), form);
}

int LayOutMarkedText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr,
                     const MarkedSpan* spans, int spanCount, uint8_t markedAttr, TextForm form) {
  return LayOut(text, length, skip, out, width, ByteAttributes(attr, spans, spanCount, markedAttr),
                form);
}

int LayOutMarkedTextFrom(TextPlace from, const uint8_t* text, int length, int skip, Cell* out,
                         int width, uint8_t attr, const MarkedSpan* spans, int spanCount,
                         uint8_t markedAttr, TextForm form) {
  return LayOut(text, length, skip, out, width, ByteAttributes(attr, spans, spanCount, markedAttr),
                form, from);
}

int TextPlaces(const uint8_t* text, int length, TextForm form, int step, TextPlace* places,
               int capacity, int& cells) {
  int count = 0;
  int column = 0;
  int next = step;
  for (int at = 0; at < length;) {
    if (column >= next && count < capacity) {
      places[count++] = TextPlace{at, column};
      next = column + step;
    }
    const Unit unit = NextUnit(text + at, length - at, column > 0, form);
    at += unit.bytes;
    column += unit.width;
  }
  cells = column;
  return count;
}

int TextCells(const uint8_t* text, int length, TextForm form) {
  int cells = 0;
  for (int at = 0; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, cells > 0, form);
    at += unit.bytes;
    cells += unit.width;
  }
  return cells;
}

// A character of the whole text that ends at or before `offset` is read the
// same in its first `offset` bytes; the bytes of one cut by `offset` are
// each a glyph there (a lone lead byte, then continuation bytes).
int TextCellsFrom(TextPlace& place, const uint8_t* text, int length, int offset, TextForm form) {
  while (place.byte < offset) {
    const Unit unit = NextUnit(text + place.byte, length - place.byte, place.column > 0, form);
    if (place.byte + unit.bytes > offset) break;
    place.byte += unit.bytes;
    place.column += unit.width;
  }
  return place.column + (offset - place.byte);
}

int TailOffset(const uint8_t* text, int length, int cells, TextForm form) {
  int remaining = TextCells(text, length, form);
  int column = 0;
  for (int at = 0; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, column > 0, form);
    if (unit.width > 0 && remaining <= cells) return at;
    at += unit.bytes;
    column += unit.width;
    remaining -= unit.width;
  }
  return length;
}
