#include "viewer/search.h"

#include <regex.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/assert.h"
#include "base/memory.h"
#include "compare/composite.h"
#include "viewer/line_editor.h"
#include "viewer/screen/text_cells.h"
#include "viewer/view_state.h"

SearchDirection lastSearchDirection = SearchDirection::Forward;
int searchProgressEntries = 1 << 16;

namespace {

// The pattern in force, and the display form of the line last matched: its
// indent in blanks, then its bytes (a NUL among them included: the match is
// told the length).
struct SearchState {
  bool compiled = false;
  regex_t regex{};
  char* text = nullptr;
  int capacity = 0;
};

SearchState search;

constexpr char kInvalidLead[] = "Invalid pattern: ";

// Printable ASCII only, at most what the message holds: the library's text
// may come translated, in any bytes.
void CopySafe(const char* from, char* to, int room) {
  int length = 0;
  for (; from[length] != '\0' && length < room - 1; ++length) {
    const auto byte = static_cast<unsigned char>(from[length]);
    to[length] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
  }
  to[length] = '\0';
}

// The line's display form in search.text; its length in bytes.
int DisplayForm(LineRef line) {
  const LineHeader header = HeaderOf(line);
  const int length = header.indent + header.length;
  if (length + 1 > search.capacity) {
    search.capacity = length + 1;
    search.text =
        static_cast<char*>(CheckedRealloc(search.text, static_cast<size_t>(search.capacity)));
  }
  std::memset(search.text, ' ', static_cast<size_t>(header.indent));
  std::memcpy(search.text + header.indent, line, static_cast<size_t>(header.length));
  search.text[length] = '\0';
  return length;
}

// The first match in bytes from..length of the display form: false when
// there is none.
bool MatchFrom(int from, int length, regmatch_t& match) {
  match.rm_so = from;
  match.rm_eo = length;
  const int flags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
  return regexec(&search.regex, search.text, 1, &match, flags) == 0;
}

// The cell at which byte `offset` of the display form begins.
int CellAt(LineRef line, TextForm form, int indent, int offset) {
  if (offset <= indent) return offset;
  return indent + TextCells(line, offset - indent, form);
}

// The reverse of a cell's colours: foreground and background swapped (the
// bright bit has no place in a background and is dropped), blinking kept.
uint8_t Reversed(uint8_t attr) {
  return static_cast<uint8_t>(((attr & 0x07) << 4) | ((attr >> 4) & 0x07) | (attr & 0x80));
}

// Which entry the walk looks at in step `step` (1 to count).
int EntryAtStep(int from, int step, bool forward, bool& wrapped) {
  const int count = runTables.compositeCount;
  int index = forward ? from + step : from - step;
  wrapped = index >= count || index < 0;
  if (index >= count) index -= count;
  if (index < 0) index += count;
  return index;
}

// The answer's lead, for the drawer that a resize calls again.
char statusLead = '/';

FieldBox DrawStatusQuestion() {
  const int row = screenRows - 1;
  ClearRows(row, row, Attribute(kOuterLinesAttr));
  PutChar(row, 0, static_cast<uint8_t>(statusLead));
  return {{row, row + 1}, {row, 1, screenColumns - 2}};
}

}  // namespace

PatternChange SetSearchPattern(const char* text, bool ignoreCase, SearchMessage& message) {
  message.text[0] = '\0';
  if (text[0] == '\0') {
    DropSearchPattern();
    return PatternChange::Cleared;
  }
  regex_t regex;
  const int result = regcomp(&regex, text, REG_EXTENDED | (ignoreCase ? REG_ICASE : 0));
  if (result != 0) {
    char reason[kSearchMessageSize];
    regerror(result, &regex, reason, sizeof reason);
    std::strcpy(message.text, kInvalidLead);
    const int lead = static_cast<int>(std::strlen(kInvalidLead));
    CopySafe(reason, message.text + lead, kSearchMessageSize - lead);
    return PatternChange::Invalid;
  }
  if (search.compiled) regfree(&search.regex);
  search.regex = regex;
  search.compiled = true;
  return PatternChange::Set;
}

bool HasSearchPattern() { return search.compiled; }

void DropSearchPattern() {
  if (search.compiled) regfree(&search.regex);
  search.compiled = false;
  std::free(search.text);
  search.text = nullptr;
  search.capacity = 0;
}

bool LineMatches(LineRef line) {
  OSPREL_ASSERT(search.compiled);
  regmatch_t found;
  return MatchFrom(0, DisplayForm(line), found);
}

bool FirstMatch(LineRef line, TextForm form, MatchCells& match) {
  OSPREL_ASSERT(search.compiled);
  const int length = DisplayForm(line);
  regmatch_t found;
  if (!MatchFrom(0, length, found)) return false;
  const int indent = HeaderOf(line).indent;
  match = {CellAt(line, form, indent, static_cast<int>(found.rm_so)),
           CellAt(line, form, indent, static_cast<int>(found.rm_eo))};
  return true;
}

// Each match begins after the last one ended; one of no characters moves
// the start on by a byte, so that the walk along the line always ends.
void ReverseMatches(LineRef line, TextForm form, Cell* cells, int textStart, int width,
                    int hScroll) {
  OSPREL_ASSERT(search.compiled);
  const int length = DisplayForm(line);
  const LineHeader header = HeaderOf(line);
  const int indent = header.indent;
  // The matches come in order, so their cells are counted in one walk along
  // the line.
  TextPlace place{0, 0};
  auto cellAt = [&](int offset) {
    return offset <= indent
               ? offset
               : indent + TextCellsFrom(place, line, header.length, offset - indent, form);
  };
  regmatch_t found;
  for (int from = 0; from <= length && MatchFrom(from, length, found);) {
    const int start = static_cast<int>(found.rm_so);
    const int end = static_cast<int>(found.rm_eo);
    from = end > start ? end : end + 1;
    const int first = std::max(cellAt(start) - hScroll + textStart, textStart);
    const int last = std::min(cellAt(end) - hScroll + textStart, width);
    for (int cell = first; cell < last; ++cell) cells[cell].attr = Reversed(cells[cell].attr);
  }
}

SearchHit FindEntry(int from, SearchDirection direction, bool (*candidate)(int index),
                    LineRef (*lineOf)(int index)) {
  const int count = runTables.compositeCount;
  const bool forward = direction == SearchDirection::Forward;
  SearchHit hit{-1, false, false, false};
  for (int step = 1; step <= count; ++step) {
    if (step % searchProgressEntries == 0) {
      ShowProgressLine("Searching", step, count, "  Esc ends");
      hit.progressShown = true;
      if (EscTyped()) {
        hit.ended = true;
        return hit;
      }
    }
    bool wrapped = false;
    const int index = EntryAtStep(from, step, forward, wrapped);
    if (!candidate(index) || !LineMatches(lineOf(index))) continue;
    hit.index = index;
    hit.wrapped = wrapped;
    return hit;
  }
  return hit;
}

void ScrollToShow(MatchCells match, int width) {
  int scroll = viewState.hScroll;
  if (match.last > scroll + width) scroll = match.last - width;
  if (match.first < scroll) scroll = match.first;
  viewState.hScroll = std::max(scroll, 0);
}

bool ParseLineNumber(const char* text, int& number) {
  if (text[0] == '\0') return false;
  number = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
    const int digit = *at - '0';
    number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
  }
  return true;
}

KeyCode AskOnStatusLine(const Backdrop& backdrop, char lead, char* buffer, int size) {
  statusLead = lead;
  buffer[0] = '\0';
  FieldBox box = DrawStatusQuestion();
  const Prompt prompt = {&backdrop, DrawStatusQuestion};
  const KeyCode key = EditLine(prompt, box, buffer, size);
  CloseBox(backdrop, box.rows);
  return key;
}
