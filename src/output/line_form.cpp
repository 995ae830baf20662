/*
 * Turns a stored line, held as an indent count and its text, into output bytes: the indent is
 * spelled out as blanks or tabs, the text follows, and CR LF ends it.
 */
#include "output/line_form.h"

#include <cstring>

#include "base/characters.h"
#include "base/settings.h"

namespace {

// The line's full form, its indent as blanks.
size_t FullForm(LineRef line, uint8_t* out) {
  const LineHeader header = HeaderOf(line);
  std::memset(out, ' ', static_cast<size_t>(header.indent));
  std::memcpy(out + header.indent, line, static_cast<size_t>(header.length));
  return static_cast<size_t>(header.indent) + static_cast<size_t>(header.length);
}

}  // namespace

size_t FormLine(LineRef line, BlankForm form, uint8_t* out) {
  size_t count = form == BlankForm::Tabs ? BlanksToTabs(line, out) : FullForm(line, out);
  // Neither form exceeds indent + length bytes, so these two still fit in FormedSize.
  out[count++] = kReturn;
  out[count++] = kLineFeed;
  return count;
}

size_t BlanksToTabs(LineRef line, uint8_t* out) {
  const LineHeader header = HeaderOf(line);
  // Must not be zero, as it divides below; at width 8 an indent of 19 gives two tabs and three
  // blanks.
  const int width = settings.tabWidth;
  size_t count = 0;
  for (int tab = 0; tab < header.indent / width; ++tab) out[count++] = '\t';
  for (int blank = 0; blank < header.indent % width; ++blank) out[count++] = ' ';
  int64_t column = header.indent;
  for (int at = 0; at < header.length;) {
    const uint8_t character = line[at];
    // No closing quote is looked for.
    if (character == '\'' || character == '"') {
      std::memcpy(out + count, line + at, static_cast<size_t>(header.length - at));
      return count + static_cast<size_t>(header.length - at);
    }
    if (character != ' ') {
      out[count++] = character;
      ++column;
      ++at;
      continue;
    }
    // A run of blanks up to the next tab stop at most; one blank just
    // before a stop stays a blank.
    const int toStop = width - static_cast<int>(column % width);
    int run = 0;
    while (run < toStop && at + run < header.length && line[at + run] == ' ') ++run;
    column += run;
    at += run;
    // At width 8 and column 5, five blanks become a tab for three, then two blanks, since the next
    // stop is eight away.
    if (run == toStop && toStop > 1) {
      out[count++] = '\t';
    } else {
      for (int blank = 0; blank < run; ++blank) out[count++] = ' ';
    }
  }
  return count;
}
