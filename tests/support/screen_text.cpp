/*
 * Looks up each code page 437 byte in the glyph table and appends the glyph as UTF-8, building
 * rows into screens.
 */
#include "support/screen_text.h"

#include "support/fake_terminal.h"
#include "viewer/screen/code_page_437.h"

namespace {}  // namespace

std::string RenderRow(std::string_view characters) {
  std::string out;
  for (unsigned char c : characters) AppendUtf8(out, kCodePage437[c]);
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  return out.erase(out.find_last_not_of(' ') + 1);
}

std::string RenderRows(const std::vector<std::string>& rows, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) out += RenderRow(rows[static_cast<size_t>(row)]) + "\n";
  return out;
}

std::string RenderScreen(const std::vector<std::string>& rows) {
  return RenderRows(rows, 0, static_cast<int>(rows.size()) - 1);
}
