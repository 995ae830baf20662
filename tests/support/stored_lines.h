// Lines in the loader's stored form, made directly from strings, so that the
// engine and the writers can be tested without files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/line_store.h"

// Leading blanks become the indent and trailing blanks are dropped, as the
// loader stores them with stripTrailing set (no tabs are expanded).
class StoredLines {
 public:
  StoredLines() = default;
  explicit StoredLines(const std::vector<std::string>& lines);
  StoredLines(const StoredLines&) = delete;
  StoredLines& operator=(const StoredLines&) = delete;

  LineRef* table() { return refs_.data(); }
  int count() const { return static_cast<int>(refs_.size()); }

 private:
  std::vector<std::vector<uint8_t>> records_;
  std::vector<LineRef> refs_;
};

// The lines of a string split at '\n' ("a\nb" is two lines)
// (SplitLines), or each character one line (CharacterLines).
std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> CharacterLines(const std::string& text);
