// How text becomes screen cells: the bytes of a line shown as characters
// where the locale and the bytes allow it, and as code page 437 glyphs
// everywhere else, so that nothing in a file reaches the terminal as a
// control sequence.
#pragma once

#include <cstdint>

// Combining characters a cell keeps after its character; more are dropped.
inline constexpr int kCellMarks = 2;

// The right half of a wide character: a cell of its own, drawn by the left
// half.
inline constexpr char32_t kWideRightHalf = 0x110000;

// One screen cell: a character, the combining characters joined to it, and
// its attribute byte.
struct Cell {
  char32_t ch = U' ';
  char32_t marks[kCellMarks] = {};
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A cell showing the code page 437 glyph of `byte`.
Cell GlyphCell(uint8_t byte, uint8_t attr);

// Whether LayOutText decodes UTF-8 (a UTF-8 locale: the viewer sets it when
// the screen opens) or shows every byte as its glyph.
extern bool utf8Text;

// How a text's bytes above 0x7F are read in a UTF-8 locale: as UTF-8, or,
// for a text that is not valid UTF-8 (Latin-1 or Windows-1252 most often),
// each byte as its Windows-1252 character. Without a UTF-8 locale every byte
// is its glyph either way.
enum class TextForm : uint8_t { Utf8, Legacy };

// Legacy when the `length` bytes are not valid UTF-8, else Utf8.
TextForm FormOfText(const uint8_t* text, int length);

// Lays out `length` bytes of `text` as cells and writes those from cell
// `skip` of the text on into out[0, width), each in `attr`; returns how many
// were written. In UTF-8, a valid sequence shows as its character: two
// cells for an East Asian wide one, none of its own for a combining or
// zero-width one, which joins the cell before it (the glyphs of its bytes at
// the start of the text). Malformed and overlong sequences, surrogates, C0
// and C1 controls, DEL, the bidirectional overrides and isolates, the line
// and paragraph separators, the zero-width joiner and characters without a
// width show each of their bytes as its glyph. A wide character cut by either edge is a blank.
// In the Legacy form every byte takes one cell: a byte above 0x7F shows as
// its Windows-1252 character where that code page gives it one that takes
// one cell, as its glyph where it gives none (0x81, 0x8D, 0x8F, 0x90, 0x9D);
// the controls show as their glyphs in both forms.
int LayOutText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr,
               TextForm form = TextForm::Utf8);

// Bytes begin to end - 1 of a text.
struct MarkedSpan {
  int begin;
  int end;
};

// LayOutText with the characters that begin within `spans` (sorted and
// disjoint) in `markedAttr`: every cell such a character takes, the blanks
// of one cut by an edge included, and the cell that a marked combining
// character joins.
int LayOutMarkedText(const uint8_t* text, int length, int skip, Cell* out, int width, uint8_t attr,
                     const MarkedSpan* spans, int spanCount, uint8_t markedAttr,
                     TextForm form = TextForm::Utf8);

// A point that the layout of a text passes between two of its characters:
// `byte` the offset of the next one, `column` the cells of those before it.
struct TextPlace {
  int byte;
  int column;
};

// Points that the layout of `length` bytes of `text` passes, each at the
// first character that begins `step` or more cells past the one before
// (the first past cell `step`), at most `capacity` of them, in order;
// returns how many, and the text's cells in `cells`. A long line is laid
// out from the last of them before its first visible cell.
int TextPlaces(const uint8_t* text, int length, TextForm form, int step, TextPlace* places,
               int capacity, int& cells);

// LayOutMarkedText begun at `from`, one of TextPlaces' points for the same
// text and form whose column is at most `skip`: the same cells.
int LayOutMarkedTextFrom(TextPlace from, const uint8_t* text, int length, int skip, Cell* out,
                         int width, uint8_t attr, const MarkedSpan* spans, int spanCount,
                         uint8_t markedAttr, TextForm form = TextForm::Utf8);

// The number of cells `length` bytes of `text` take.
int TextCells(const uint8_t* text, int length, TextForm form = TextForm::Utf8);

// TextCells(text, offset, form) for offsets asked in increasing order along
// one text of `length` bytes: `place` (from {0, 0}) is moved on along the
// text's layout to the last point at most `offset` bytes in, so that the
// offsets of a whole line take one walk along it.
int TextCellsFrom(TextPlace& place, const uint8_t* text, int length, int offset,
                  TextForm form = TextForm::Utf8);

// The byte offset in `text` from which the last `cells` cells of it begin
// (a whole character at most that wide; 0 when all of it fits).
int TailOffset(const uint8_t* text, int length, int cells, TextForm form = TextForm::Utf8);
