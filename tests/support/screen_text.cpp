#include "support/screen_text.h"

#include "viewer/screen/code_page_437.h"

namespace {

void AppendUtf8(std::string& out, char32_t glyph) {
  if (glyph < 0x80) {
    out += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    out += static_cast<char>(0xC0 | (glyph >> 6));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (glyph >> 12));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  }
}

constexpr bool InBasicPlane(const char32_t (&glyphs)[256]) {
  for (char32_t glyph : glyphs)
    if (glyph >= 0x10000) return false;
  return true;
}
// So AppendUtf8 never needs more than three bytes.
static_assert(InBasicPlane(kCodePage437));

}  // namespace

std::string RenderRow(std::string_view characters) {
  std::string out;
  for (unsigned char c : characters) AppendUtf8(out, kCodePage437[c]);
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
