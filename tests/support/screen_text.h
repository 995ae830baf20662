// Screens as they read: rows of code page 437 cell characters turned into
// UTF-8 text through the display's glyph table, so that a test writes what
// the user sees ("F7=√one", "╔═══╗").
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row, its trailing blanks dropped (0x00 shows as a blank too).
std::string RenderRow(std::string_view characters);

// Rows first to last of `rows`, each rendered and ended with '\n'.
std::string RenderRows(const std::vector<std::string>& rows, int first, int last);

// Every row of `rows`.
std::string RenderScreen(const std::vector<std::string>& rows);
