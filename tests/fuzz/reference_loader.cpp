/*
 * Reads bytes into expected lines in one forward pass and compares stored or expected lines with
 * each other. ReferenceLoadBytes expands tabs into a scratch buffer holding one line at a time,
 * and at each line end Normalised turns that buffer into an indent and a text. A limit that is
 * passed ends the reading with its outcome and no lines. StoredAsTheReference then holds a line
 * table against the result, so it must be given the same bytes and settings.
 */
#include "reference_loader.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;

// The line of `column` characters in `full`, stored.
ReferenceLine Normalised(const char* full, size_t column, bool stripTrailing) {
  ReferenceLine line;
  size_t first = 0;
  while (first < column && full[first] == ' ') ++first;
  // A line of blanks only becomes indent 0 and empty text, whether or not trailing blanks are
  // stripped. Past this point full[first] is not a blank, which stops the stripping loop below
  // without a bounds test.
  if (first == column) return line;
  size_t end = column;
  if (stripTrailing) {
    while (full[end - 1] == ' ') --end;
  }
  line.indent = static_cast<int>(first);
  line.text.assign(full + first, end - first);
  return line;
}

// Only ASCII letters fold; bytes from 0x80 on compare as they are.
uint8_t Folded(uint8_t byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + 0x20) : byte;
}

}  // namespace

ReferenceLoad ReferenceLoadBytes(const uint8_t* data, size_t size, int tabWidth, bool stripTrailing,
                                 bool limited) {
  ReferenceLoad load;
  // Past the bytes stands the end of the file.
  auto at = [&](size_t i) { return i < size ? data[i] : kEndOfFile; };
  if (limited && at(0) == kEndOfFile) {
    load.outcome = ReferenceOutcome::Empty;
    return load;
  }
  // No std::string here: its inline members may come from a copy built
  // with coverage, which slows this loop tenfold. Without the limits a line
  // is no longer than the bytes after tab expansion.
  const size_t room = limited ? size_t{kMaxColumns} : (size + 1) * static_cast<size_t>(tabWidth);
  std::unique_ptr<char[]> buffer(new char[room]);
  char* full = buffer.get();
  const size_t columns = limited ? size_t{kMaxColumns} : room;
  const size_t lines = limited ? size_t{kMaxLines} : SIZE_MAX;
  size_t column = 0;
  auto fail = [&](ReferenceOutcome outcome) {
    load.outcome = outcome;
    load.lines.clear();
    return load;
  };
  for (size_t i = 0;;) {
    uint8_t c = at(i);
    if (c == kTab) {
      // Blanks up to the next tab stop, at least one: with width 8, column 5 gives 3 and column 8
      // gives 8.
      size_t blanks = static_cast<size_t>(tabWidth) - column % static_cast<size_t>(tabWidth);
      if (column + blanks > columns) return fail(ReferenceOutcome::LongLine);
      for (; blanks > 0; --blanks) full[column++] = ' ';
      ++i;
    } else if (c == kReturn || c == kLineFeed || c == kEndOfFile) {
      // The end right after a line end adds no empty line, while an unended last line is still
      // stored.
      if (c == kEndOfFile && column == 0) break;
      if (c == kReturn) ++i;
      if (load.lines.size() == lines) return fail(ReferenceOutcome::TooManyLines);
      load.lines.push_back(Normalised(full, column, stripTrailing));
      column = 0;
      if (at(i) == kEndOfFile) break;
      // Takes a lone LF or the LF of a CR LF, so CR LF ends one line but CR CR ends two.
      if (at(i) == kLineFeed) ++i;
    } else {
      if (column == columns) return fail(ReferenceOutcome::LongLine);
      full[column++] = static_cast<char>(c);
      ++i;
    }
  }
  return load;
}

bool StoredAsTheReference(const LineRef* table, int count, const ReferenceLoad& reference) {
  if (reference.outcome != ReferenceOutcome::Lines) return false;
  if (static_cast<size_t>(count) != reference.lines.size()) return false;
  for (int i = 0; i < count; ++i) {
    const ReferenceLine& line = reference.lines[static_cast<size_t>(i)];
    if (LineIndent(table[i]) != line.indent) return false;
    // Equal lengths must be established before memcmp reads the stored text.
    if (LineLength(table[i]) != static_cast<int>(line.text.size())) return false;
    if (std::memcmp(table[i], line.text.data(), line.text.size()) != 0) return false;
  }
  return true;
}

bool ReferenceLinesEqual(const ReferenceLine& one, const ReferenceLine& two, bool ignoreLeading,
                         bool ignoreCase) {
  if (!ignoreLeading && one.indent != two.indent) return false;
  if (one.text.size() != two.text.size()) return false;
  for (size_t i = 0; i < one.text.size(); ++i) {
    uint8_t a = static_cast<uint8_t>(one.text[i]), b = static_cast<uint8_t>(two.text[i]);
    if (ignoreCase ? Folded(a) != Folded(b) : a != b) return false;
  }
  return true;
}
