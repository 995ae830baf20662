/*
 * Lays out each line as one block, the header directly followed by the text, and builds a table of
 * pointers to the texts, so a line's header lies just before the address in the table. Two helpers
 * cut a string into such lines.
 */
#include "support/stored_lines.h"

#include <cstring>

StoredLines::StoredLines(const std::vector<std::string>& lines) {
  records_.reserve(lines.size());
  for (const std::string& line : lines) {
    // "  ab " gives indent 2 and length 2; a line of blanks only keeps 0 for both.
    size_t first = line.find_first_not_of(' ');
    LineHeader header{0, 0};
    std::string text;
    if (first != std::string::npos) {
      size_t last = line.find_last_not_of(' ');
      text = line.substr(first, last - first + 1);
      header.length = static_cast<int32_t>(text.size());
      header.indent = static_cast<int32_t>(first);
    }
    std::vector<uint8_t> record(sizeof header + text.size());
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, text.data(), text.size());
    records_.push_back(std::move(record));
  }
  for (auto& record : records_) refs_.push_back(record.data() + sizeof(LineHeader));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // With <=, a text ending in '\n' yields a last empty line, and an empty text yields one.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> CharacterLines(const std::string& text) {
  std::vector<std::string> lines;
  for (char c : text) lines.emplace_back(1, c);
  return lines;
}
