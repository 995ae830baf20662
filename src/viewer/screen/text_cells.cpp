#include "viewer/screen/text_cells.h"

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

Unit NextUnit(const uint8_t* text, int available, bool haveBase) {
  const uint8_t byte = text[0];
  if (!utf8Text) return ByteGlyph(byte);
  if (byte < 0x80) return byte < 0x20 || byte == 0x7F ? ByteGlyph(byte) : Unit{1, byte, 1, false};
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

namespace {

// The attribute of each character by the byte it begins at: `attr`, or
// `markedAttr` within the sorted, disjoint spans.
class ByteAttributes {
 public:
  ByteAttributes(uint8_t attr, const ByteSpan* spans, int spanCount, uint8_t markedAttr)
      : attr_(attr), spans_(spans), left_(spanCount), markedAttr_(markedAttr) {}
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
  const ByteSpan* spans_;
  int left_;
  uint8_t markedAttr_;
};

// `column` counts the text's cells from its start; a mark joins the last
// cell written when its character was written whole, the window's last cell
// too, and a marked mark marks that cell.
int LayOut(const uint8_t* text, int length, int skip, Cell* out, int width,
           ByteAttributes attributes) {
  int written = 0;
  int column = 0;
  bool baseWritten = false;
  for (int at = 0; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, column > 0);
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

int LayOutText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr) {
  return LayOut(text, length, skip, out, width, ByteAttributes(attr, nullptr, 0, attr));
}

int LayOutMarkedText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr,
                     const ByteSpan* spans, int spanCount, uint8_t markedAttr) {
  return LayOut(text, length, skip, out, width, ByteAttributes(attr, spans, spanCount, markedAttr));
}

int TextCells(const uint8_t* text, int length) {
  int cells = 0;
  for (int at = 0; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, cells > 0);
    at += unit.bytes;
    cells += unit.width;
  }
  return cells;
}

int TailOffset(const uint8_t* text, int length, int cells) {
  int remaining = TextCells(text, length);
  int column = 0;
  for (int at = 0; at < length;) {
    const Unit unit = NextUnit(text + at, length - at, column > 0);
    if (unit.width > 0 && remaining <= cells) return at;
    at += unit.bytes;
    column += unit.width;
    remaining -= unit.width;
  }
  return length;
}
