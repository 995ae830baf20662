// Attribute bytes in the PC text-mode layout, as a terminal shows them.
#include "viewer/screen/cell_style.h"

#include <gtest/gtest.h>

namespace {

struct StyleCase {
  uint8_t attribute;
  bool colour;
  bool sixteenColours;
  CellStyle expected;
};

// Terminal colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white, 8 to 15 bright; the PC numbers blue 1, green 2, red 4.
constexpr StyleCase kCases[] = {
    // 16 colours: a bright foreground is colours 8 to 15
    {0x1B, true, true, {14, 4, false, false, false}},  // light cyan on blue
    {0x1C, true, true, {9, 4, false, false, false}},   // light red on blue
    {0x1A, true, true, {10, 4, false, false, false}},  // light green on blue
    {0x4F, true, true, {15, 1, false, false, false}},  // bright white on red
    {0x3F, true, true, {15, 6, false, false, false}},  // bright white on cyan
    {0x6E, true, true, {11, 3, false, false, false}},  // yellow on brown
    {0x07, true, true, {7, 0, false, false, false}},
    {0x70, true, true, {0, 7, false, false, false}},
    {0x08, true, true, {8, 0, false, false, false}},  // dark grey
    {0x25, true, true, {5, 2, false, false, false}},  // magenta on green
    {0x9E, true, true, {11, 4, false, true, false}},  // blinking yellow on blue
    // 8 colours: bright is bold
    {0x1B, true, false, {6, 4, true, false, false}},
    {0x4F, true, false, {7, 1, true, false, false}},
    {0x07, true, false, {7, 0, false, false, false}},
    {0x9C, true, false, {1, 4, true, true, false}},
    // No colours: the monochrome display's reading
    {0x07, false, true, {7, 0, false, false, false}},  // normal
    {0x70, false, true, {7, 0, false, false, true}},   // reverse
    {0x0F, false, true, {7, 0, true, false, false}},   // bold
    {0x0F, false, false, {7, 0, true, false, false}},
    {0x87, false, true, {7, 0, false, true, false}},  // blinking
    {0xF0, false, true, {7, 0, false, true, true}},
    {0x78, false, true, {7, 0, true, false, true}},  // dark grey on white
    {0x00, false, true, {7, 0, false, false, false}},
    // Colour bytes there: a background lighter than the text is reverse
    {0x1B, false, true, {7, 0, true, false, false}},
    {0x17, false, true, {7, 0, false, false, false}},
    {0x30, false, true, {7, 0, false, false, true}},
    {0x71, false, true, {7, 0, false, false, true}},
    {0x4F, false, true, {7, 0, true, false, false}},
    // The monochrome display's underline: foreground 1 on background 0
    {0x01, false, true, {7, 0, false, false, false, true}},
    {0x09, false, false, {7, 0, true, false, false, true}},
    {0x11, false, true, {7, 0, false, false, false}},
    {0x01, true, true, {4, 0, false, false, false}},
};

TEST(StyleOfAttribute, MapsThePcLayoutOntoTheTerminal) {
  for (const StyleCase& c : kCases) {
    const CellStyle got = StyleOfAttribute(c.attribute, c.colour, c.sixteenColours);
    const ::testing::Message context = ::testing::Message()
                                       << std::hex << "attribute 0x" << int(c.attribute)
                                       << (c.colour ? " colour" : " monochrome")
                                       << (c.sixteenColours ? " 16" : " 8");
    EXPECT_EQ(got.foreground, c.expected.foreground) << context;
    EXPECT_EQ(got.background, c.expected.background) << context;
    EXPECT_EQ(got.bold, c.expected.bold) << context;
    EXPECT_EQ(got.blink, c.expected.blink) << context;
    EXPECT_EQ(got.reverse, c.expected.reverse) << context;
    EXPECT_EQ(got.underline, c.expected.underline) << context;
  }
}

}  // namespace
