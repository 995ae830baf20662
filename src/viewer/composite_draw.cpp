#include "viewer/composite_draw.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/assert.h"
#include "base/memory.h"
#include "viewer/changed_text.h"
#include "viewer/kind_counts.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/text_cells.h"
#include "viewer/search.h"

namespace {

enum class Visibility : uint8_t { Never, WhileNotHidden, Always };
using enum Visibility;

// Rows: CompositeView, FileOneView, FileTwoView. Columns: the kinds in their
// order Common, Inserted, Deleted, RemovedInsertion, RemovedDeletion.
constexpr Visibility kVisibility[3][5] = {
    {Always, Always, Always, WhileNotHidden, WhileNotHidden},
    {Always, Never, Always, Never, WhileNotHidden},
    {Always, Always, Never, WhileNotHidden, Never},
};

// Attribute entries by kind: common lines, file one's, file two's; and the
// entries of their changed text.
constexpr ColourEntry kKindAttribute[5] = {kCommonAttr, kFileTwoAttr, kFileOneAttr, kFileTwoAttr,
                                           kFileOneAttr};
constexpr ColourEntry kChangedAttribute[5] = {kCommonAttr, kChangedTwoAttr, kChangedOneAttr,
                                              kChangedTwoAttr, kChangedOneAttr};

// File two's window of the split view: its rows take their numbers from
// viewState.fileTwoNumbers.
bool InFileTwoPane() { return pane == Pane::LowerPane || pane == Pane::RightPane; }
int ScreenRowOf(int row) { return pane == Pane::LowerPane ? lowerPaneTop + row - 1 : row; }
bool IsRemoved(Kind kind) {
  return kind == Kind::RemovedInsertion || kind == Kind::RemovedDeletion;
}

// Writes `number` in decimal from the start of `field`, then ':'.
void WriteNumber(Cell* field, int number, uint8_t attr) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < 11);
  for (int i = 0; i < count; ++i)
    field[i] = GlyphCell(static_cast<uint8_t>(digits[count - 1 - i]), attr);
  field[count] = GlyphCell(':', attr);
}

void WriteNumberField(Cell* cells, int row, int index, uint8_t attr) {
  const CompositeEntry& entry = runTables.compositeList[index];
  WriteNumber(cells, InFileTwoPane() ? viewState.fileTwoNumbers[row - 1] : LineNumberOf(index),
              attr);
  // The mark stands after the colon of the widest number.
  if (IsRemoved(entry.kind)) cells[NumberColumns() - 2] = GlyphCell(kCheckMark, attr);
}

// The marks drawn on entry `index` when it shows `line`: none while the
// marking is off, and none on a line other than the entry's own (file two's
// form of a common line).
LineMarks MarksToDraw(int index, LineRef line) {
  if (!viewState.markChangedWords || line != runTables.compositeLines[index])
    return LineMarks{false, nullptr, 0};
  return MarksOf(index);
}

// A line of more bytes than kLongLineBytes is laid out, when scrolled
// sideways, from the last of its points (TextPlaces, a point every
// kPlaceStep cells) before the first cell shown, so that a draw does work in
// proportion to the screen. The points of the lines drawn last are kept,
// with each line's cells.
constexpr int kLongLineBytes = 4096;
constexpr int kPlaceStep = 256;
constexpr int kPlaceSlots = 256;

struct LinePlaces {
  LineRef line = nullptr;
  TextForm form = TextForm::Utf8;
  int cells = 0;
  int count = 0;
  TextPlace* places = nullptr;
};
LinePlaces placeSlots[kPlaceSlots];
int nextPlaceSlot = 0;

bool IsLongLine(int length) { return length > kLongLineBytes; }

const LinePlaces& PlacesOf(LineRef line, int length, TextForm form) {
  for (const LinePlaces& slot : placeSlots)
    if (slot.line == line && slot.form == form) return slot;
  LinePlaces& slot = placeSlots[nextPlaceSlot];
  nextPlaceSlot = (nextPlaceSlot + 1) % kPlaceSlots;
  std::free(slot.places);
  const int capacity = length / kPlaceStep + 1;
  slot.places =
      static_cast<TextPlace*>(CheckedMalloc(sizeof(TextPlace) * static_cast<size_t>(capacity)));
  slot.line = line;
  slot.form = form;
  slot.count = TextPlaces(line, length, form, kPlaceStep, slot.places, capacity, slot.cells);
  return slot;
}

// The last point of a long line at most `skip` cells in, else its start.
TextPlace PlaceBefore(LineRef line, int length, TextForm form, int skip) {
  if (!IsLongLine(length) || skip < kPlaceStep) return TextPlace{0, 0};
  const LinePlaces& slot = PlacesOf(line, length, form);
  const TextPlace* after =
      std::upper_bound(slot.places, slot.places + slot.count, skip,
                       [](int cells, const TextPlace& place) { return cells < place.column; });
  return after == slot.places ? TextPlace{0, 0} : after[-1];
}

int CellsOfText(LineRef line, int length, TextForm form) {
  return IsLongLine(length) ? PlacesOf(line, length, form).cells : TextCells(line, length, form);
}

// Text rows first to last of the current pane become blank rows.
void ClearTextRows(int first, int last) {
  if (first > last) return;
  const int shift = ScreenRowOf(1) - 1;
  ClearRows(first + shift, last + shift, Attribute(kCommonAttr));
  for (int row = first; row <= last; ++row) viewState.rowMap[row - 1] = -1;
}

}  // namespace

void FreeLinePlaces() {
  for (LinePlaces& slot : placeSlots) {
    std::free(slot.places);
    slot = LinePlaces{};
  }
  nextPlaceSlot = 0;
}

int NumberColumns() {
  int columns = kNumberColumns;
  for (int beyond = std::max(runTables.lineCountOne, runTables.lineCountTwo) / 100000; beyond > 0;
       beyond /= 10)
    ++columns;
  return columns;
}

bool IsLineShown(Kind kind) {
  const Visibility visibility =
      kVisibility[static_cast<uint8_t>(viewState.viewMode)][static_cast<uint8_t>(kind)];
  return visibility == Always || (visibility == WhileNotHidden && viewState.hideRemoved == 0);
}

bool IsLineHidden(Kind kind) { return !IsLineShown(kind); }

uint8_t ShownKinds() {
  KindSet kinds = 0;
  for (uint8_t kind = 0; kind < 5; ++kind)
    if (IsLineShown(static_cast<Kind>(kind))) kinds |= KindBit(static_cast<Kind>(kind));
  return kinds;
}

uint8_t ChangeKinds() { return ShownKinds() & ~KindBit(Kind::Common); }

int LineNumberOf(int index) {
  const CompositeEntry& entry = runTables.compositeList[index];
  if (entry.kind != Kind::Common || viewState.viewMode != ViewMode::FileTwoView) return entry.line;
  return KindsBefore(kFileTwoKinds, index) + 1;
}

// The stops of Alt-N and Alt-P are exactly the shown entries that are not
// common, in every view and with removed lines shown or hidden.
bool IsChangeLine(Kind kind) { return kind != Kind::Common && IsLineShown(kind); }

int DrawFileLabel(int row, int col, const char* label, uint8_t attr, const char* name) {
  PutText(row, col, label);
  FillAttr(row, col, attr, kLabelCells);
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  const int length = static_cast<int>(std::strlen(name));
  const int cells = std::min<int>(LabelNameCells(), viewState.lineCells);
  const TextForm form = FormOfText(bytes, length);
  const int from = TailOffset(bytes, length, cells, form);
  const int count =
      LayOutText(bytes + from, length - from, 0, viewState.lineBuffer, cells, 0, form);
  PutCellChars(row, col + 4, viewState.lineBuffer, count);
  return count;
}

LineRef LineOfRow(int row, int index) {
  if (viewState.commonLinesMayDiffer && viewState.viewMode == ViewMode::FileTwoView) {
    const int number =
        pane != Pane::WholeScreen ? viewState.fileTwoNumbers[row - 1] : LineNumberOf(index);
    OSPREL_ASSERT(runTables.lineTableTwo != nullptr && number >= 1 &&
                  number <= runTables.lineCountTwo);
    return runTables.lineTableTwo[number - 1];
  }
  return runTables.compositeLines[index];
}

namespace {

bool InFileTwo(Kind kind) { return kind == Kind::Inserted || kind == Kind::RemovedInsertion; }

// Most lines are ASCII: their bytes are looked at eight at a time first.
bool IsAscii(const uint8_t* bytes, int length) {
  uint64_t any = 0;
  int at = 0;
  for (; at + 8 <= length; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    any |= word;
  }
  for (; at < length; ++at) any |= bytes[at];
  return (any & 0x8080808080808080ULL) == 0;
}

bool LineIsUtf8(LineRef line) {
  const int length = HeaderOf(line).length;
  return IsAscii(line, length) || FormOfText(line, length) == TextForm::Utf8;
}

TextForm FormOf(bool valid) { return valid ? TextForm::Utf8 : TextForm::Legacy; }

}  // namespace

void FindFileForms() {
  bool oneValid = true;
  bool twoValid = true;
  const bool ownTable = runTables.lineTableTwo != nullptr;
  // A line is read only while its file may still be all UTF-8.
  for (int index = 0; index < runTables.compositeCount; ++index) {
    const Kind kind = runTables.compositeList[index].kind;
    const bool ofOne = !InFileTwo(kind) && oneValid;
    const bool ofTwo =
        !ownTable && kind != Kind::Deleted && kind != Kind::RemovedDeletion && twoValid;
    if (!ofOne && !ofTwo) continue;
    const bool valid = LineIsUtf8(runTables.compositeLines[index]);
    if (ofOne) oneValid = valid;
    if (ofTwo) twoValid = valid;
  }
  for (int line = 0; ownTable && twoValid && line < runTables.lineCountTwo; ++line)
    twoValid = LineIsUtf8(runTables.lineTableTwo[line]);
  viewState.fileOneForm = FormOf(oneValid);
  viewState.fileTwoForm = FormOf(twoValid);
}

TextForm FormOfEntry(int index) {
  const bool two = viewState.viewMode == ViewMode::FileTwoView ||
                   (viewState.viewMode == ViewMode::CompositeView &&
                    InFileTwo(runTables.compositeList[index].kind));
  return two ? viewState.fileTwoForm : viewState.fileOneForm;
}

int WidestLineCells(const int32_t* map, int rows) {
  int widest = 0;
  for (int row = 1; row <= rows && map[row - 1] != -1; ++row) {
    const LineRef line = LineOfRow(row, map[row - 1]);
    const LineHeader header = HeaderOf(line);
    widest = std::max(widest,
                      header.indent + CellsOfText(line, header.length, FormOfEntry(map[row - 1])));
  }
  return widest;
}

// The line's display form is its indent in blanks, then its text; hScroll
// cells of it are scrolled off to the left.
void DrawLine(int row, int index) {
  const ColumnSpan columns = WindowColumns(pane);
  const int width = columns.width;
  const CompositeEntry entry = runTables.compositeList[index];
  const LineRef line = LineOfRow(row, index);
  const LineHeader header = HeaderOf(line);
  const uint8_t attr = Attribute(kKindAttribute[static_cast<uint8_t>(entry.kind)]);
  OSPREL_ASSERT(width <= viewState.lineCells);
  Cell* cells = viewState.lineBuffer;
  std::fill(cells, cells + width, Cell{U' ', {}, attr});
  int col = 0;
  if (viewState.showNumbers == 1) {
    WriteNumberField(cells, row, index, attr);
    col = NumberColumns();
  }
  const int textStart = col;
  const int hScroll = viewState.hScroll;
  const int indentCells = std::min(std::max(header.indent - hScroll, 0), width - col);
  const int skip = std::max(hScroll - header.indent, 0);
  const TextForm form = FormOfEntry(index);
  const LineMarks marks = MarksToDraw(index, line);
  const uint8_t markedAttr = Attribute(kChangedAttribute[static_cast<uint8_t>(entry.kind)]);
  if (marks.indentMarked)
    for (int i = col; i < col + indentCells; ++i) cells[i].attr = markedAttr;
  col += indentCells;
  if (col < width)
    LayOutMarkedTextFrom(PlaceBefore(line, header.length, form, skip), line, header.length, skip,
                         cells + col, width - col, attr, marks.textSpans, marks.textSpanCount,
                         markedAttr, form);
  if (HasSearchPattern() && textStart < width)
    ReverseMatches(line, form, cells, textStart, width, hScroll);
  PutCells(ScreenRowOf(row), columns.first, cells, width);
  viewState.rowMap[row - 1] = static_cast<int32_t>(index);
}

void RedrawText() {
  const int lastRow = screenRows - 2;
  int row = 1;
  for (int index = NextOfKinds(ShownKinds(), std::max<int>(viewState.rowMap[0], 0));
       index >= 0 && row <= lastRow; index = NextOfKinds(ShownKinds(), index + 1))
    DrawLine(row++, index);
  ClearTextRows(row, lastRow);
}

// n = screenRows - 3 entries move, as many as the rows the screen layer moves.
void ScrollText(ScrollDirection direction) {
  const int moved = screenRows - 3;
  if (moved <= 0 || moved >= viewState.mapEntries) return;
  int32_t* map = viewState.rowMap;
  const size_t bytes = sizeof(int32_t) * static_cast<size_t>(moved);
  if (direction == ScrollDirection::Up) {
    ScrollRowsUp();
    std::memmove(map, map + 1, bytes);
  } else {
    ScrollRowsDown();
    std::memmove(map + 1, map, bytes);
  }
}

void RedrawRows(int first, int last) {
  int row = std::max(first, 1);
  last = std::min(last, screenRows - 2);
  for (; row <= last && viewState.rowMap[row - 1] != -1; ++row)
    DrawLine(row, viewState.rowMap[row - 1]);
  ClearTextRows(row, last);
}
