// Blanks back to tabs on arbitrary lines, each stored as the loader stores
// it: its tabs expanded, its leading blanks taken off as the indent, its
// trailing blanks dropped when they are stripped. The converted form is
// never longer than indent + length; its tabs, expanded to the stops, give
// back exactly the line's full form; from the first quote character on it
// is the stored text byte for byte. Before that quote the conversion is the
// one the tab rules allow and no other: the indent is indent / W tabs and
// indent % W blanks; a tab covers at least two columns (a single blank just
// before a stop stays a blank) and begins at a stop or just after a
// character that is no blank; and no two blanks stand just before a stop.
// The line and the output are allocated at exactly their sizes, so that
// ASan catches a read or a write past either.
//
// Byte 0 chooses the tab width (2 to 64), byte 1 whether trailing blanks
// are stripped and, with byte 2, how many blanks go before the line's bytes,
// which follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/settings.h"
#include "fuzz_support.h"
#include "input/line_store.h"
#include "output/line_form.h"

namespace {

bool IsQuote(uint8_t byte) { return byte == '\'' || byte == '"'; }

// The line as read with its tabs expanded, or false when it is wider than a
// line may be. A line end or a Ctrl-Z would have ended the line: each is a
// blank here.
bool ReadLine(const uint8_t* bytes, size_t size, int leading, int width, std::string& line) {
  line.assign(static_cast<size_t>(leading), ' ');
  for (size_t k = 0; k < size; ++k) {
    const uint8_t byte = bytes[k];
    if (byte == '\t') {
      line.append(static_cast<size_t>(width - static_cast<int>(line.size()) % width), ' ');
    } else if (byte == '\n' || byte == '\r' || byte == 0x1A) {
      line += ' ';
    } else {
      line += static_cast<char>(byte);
    }
    if (line.size() > static_cast<size_t>(kMaxColumns)) return false;
  }
  return true;
}

// The stored record of `line`: its header, then its text. A line of blanks
// only is stored empty, with no indent.
std::unique_ptr<uint8_t[]> StoreLine(const std::string& line, bool stripTrailing) {
  const size_t first = line.find_first_not_of(' ');
  LineHeader header{0, 0};
  std::string text;
  if (first != std::string::npos) {
    const size_t last = stripTrailing ? line.find_last_not_of(' ') : line.size() - 1;
    text = line.substr(first, last - first + 1);
    header = {static_cast<int32_t>(text.size()), static_cast<int32_t>(first)};
  }
  std::unique_ptr<uint8_t[]> record(new uint8_t[sizeof header + text.size()]);
  std::memcpy(record.get(), &header, sizeof header);
  std::memcpy(record.get() + sizeof header, text.data(), text.size());
  return record;
}

// `bytes` with every tab expanded to the next stop of `width`.
std::string Expanded(const uint8_t* bytes, int count, int width) {
  std::string expanded;
  for (int k = 0; k < count; ++k) {
    if (bytes[k] == '\t') {
      expanded.append(static_cast<size_t>(width - static_cast<int>(expanded.size()) % width), ' ');
    } else {
      expanded += static_cast<char>(bytes[k]);
    }
  }
  return expanded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  settings = Settings{};
  settings.tabWidth = static_cast<int16_t>(2 + data[0] % 63);
  settings.tabsOut = 1;
  const int width = settings.tabWidth;
  const bool stripTrailing = (data[1] & 1) != 0;
  const int leading = data[2] * 8 + (data[1] >> 1) % 8;
  std::string line;
  if (!ReadLine(data + 3, size - 3, leading, width, line)) return 0;
  const std::unique_ptr<uint8_t[]> record = StoreLine(line, stripTrailing);
  const LineRef stored = record.get() + sizeof(LineHeader);
  const int indent = LineIndent(stored);
  const int length = LineLength(stored);
  const std::string fullForm =
      std::string(static_cast<size_t>(indent), ' ') +
      std::string(reinterpret_cast<const char*>(stored), static_cast<size_t>(length));

  std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(indent + length)]);
  const int count = static_cast<int>(BlanksToTabs(stored, out.get()));
  FUZZ_CHECK(count >= 0 && count <= indent + length);
  FUZZ_CHECK(Expanded(out.get(), count, width) == fullForm);

  // From the first quote on: the stored text as it stands.
  int quote = 0;
  while (quote < length && !IsQuote(stored[quote])) ++quote;
  const int tail = length - quote;
  FUZZ_CHECK(count >= tail);
  FUZZ_CHECK(std::memcmp(out.get() + count - tail, stored + quote, static_cast<size_t>(tail)) == 0);

  // Up to it: the indent, then the text's runs of blanks as the tab rules
  // turn them.
  const int head = count - tail;
  const int indentTabs = indent / width;
  const int indentBlanks = indent % width;
  FUZZ_CHECK(head >= indentTabs + indentBlanks);
  for (int k = 0; k < indentTabs + indentBlanks; ++k)
    FUZZ_CHECK(out[static_cast<size_t>(k)] == (k < indentTabs ? uint8_t{'\t'} : uint8_t{' '}));
  int column = 0;
  for (int k = 0; k < head; ++k) {
    const uint8_t byte = out[static_cast<size_t>(k)];
    const uint8_t before = k > 0 ? out[static_cast<size_t>(k - 1)] : 0;
    if (byte == '\t') {
      const int covered = width - column % width;
      FUZZ_CHECK(covered >= 2);
      FUZZ_CHECK(column % width == 0 || (before != ' ' && before != '\t'));
      column += covered;
    } else {
      FUZZ_CHECK(!(byte == ' ' && before == ' ' && (column + 1) % width == 0));
      ++column;
    }
  }
  FUZZ_CHECK(column == indent + quote);
  return 0;
}
