// The viewer-wide state and the colours it draws in: what every screen of
// the viewer reads and the composite view keeps between commands.
#pragma once

#include <climits>
#include <cstdint>

#include "viewer/screen/screen.h"

// The whole composite, the lines of file one only, the lines of file two only.
enum class ViewMode : uint8_t { CompositeView = 0, FileOneView = 1, FileTwoView = 2 };

// The check mark of code page 437: F7=√one and F8=√two on the status line, and
// the mark of a removed line in its number field.
inline constexpr uint8_t kCheckMark = 0xFB;
// A file label ("One=", "Two=") colours its first three cells; the name
// follows from four columns on, only its last LabelNameCells() cells when
// longer (35 at 80 columns: the label fits a half of the top line).
inline constexpr int kLabelCells = 3;
inline int LabelNameCells() { return ScreenPanes().left.width - 4; }
// The longest path the system takes, its NUL included.
inline constexpr int kPathLimit = PATH_MAX;
// With numbers on, each text row begins with a number field: the number,
// ':', the removal mark and a blank, the number taking at least five
// columns (eight in all, up to 99999 lines) and as many as the largest
// number shown needs (NumberColumns, composite_draw.h).
inline constexpr int kNumberColumns = 8;

// The viewer-wide state, reset when the viewer starts. The window that rows
// are drawn into (pane, lowerPaneTop) is the screen layer's.
struct ViewState {
  ViewMode viewMode = ViewMode::CompositeView;
  uint8_t hideRemoved = 1;  // removed insertions and deletions are not shown
  uint8_t showNumbers = 0;  // each text row begins with the number field
  int32_t hScroll = 0;      // display columns scrolled off to the left
  // Leading blanks or letter case were ignored, so a common line may differ
  // in form between the files: file two's view shows file two's own lines.
  bool commonLinesMayDiffer = false;
  // How each file's lines are read: a file that is not valid UTF-8 shows
  // its bytes above 0x7F as Windows-1252 characters (FindFileForms).
  TextForm fileOneForm = TextForm::Utf8;
  TextForm fileTwoForm = TextForm::Utf8;
  // Lines were removed or restored since the composite was last written (or
  // since the viewer started): leaving asks first.
  bool unwrittenChanges = false;
  // The text row the cursor stands on, kept by the command loop between
  // commands (a command takes it and returns the new one).
  int16_t cursorRow = 0;
  // The name the write dialog last accepted (F2), offered again at its next
  // opening: at most kFileNameCharacters printable characters.
  char compositeFileName[kPathLimit] = {};
  // One row is composed here: lineCells cells, the screen's width.
  Cell* lineBuffer = nullptr;
  int16_t lineCells = 0;
  // The maps below have one entry per text row, mapEntries of them (the
  // screen's text rows), and live while the viewer runs.
  int16_t mapEntries = 0;
  // rowMap[r - 1]: the composite entry that text row r shows, -1 for an
  // empty row; rowMap[0] is the top line, from which drawing starts.
  int32_t* rowMap = nullptr;
  // The split view uses these: one map per window in rowMap's form, and
  // file two's line number on each row of file two's window.
  int32_t* paneOneMap = nullptr;
  int32_t* paneTwoMap = nullptr;
  int32_t* fileTwoNumbers = nullptr;
  // The lines of file one and of file two, as the composite holds them.
  int fileOneLines = 0;
  int fileTwoLines = 0;
  // The split view's layout, kept when it is left and opened again: 0 its
  // windows side by side, 1 one above the other.
  uint8_t splitLayout = 0;
  // Side by side, the split view's windows stand row for row (a), kept when
  // it is left and opened again.
  uint8_t splitAligned = 0;
  // The changed words of paired lines are drawn in their own colour (w).
  bool markChangedWords = true;
};

extern ViewState viewState;

// The entries of screenColours.attributes, by what each paints.
enum ColourEntry : uint8_t {
  kCommonAttr = 0,      // common lines and the rows past the last line
  kFileOneAttr = 1,     // deleted lines and file one's label
  kFileTwoAttr = 2,     // inserted lines and file two's label
  kOuterLinesAttr = 3,  // the top and status lines and the split view's frame
  kBoxAttr = 4,         // the help pages and the name box
  kMessageBoxAttr = 5,  // message boxes and the confirmation
  kHighlightAttr = 6,   // key names and the entry field
  kChangedOneAttr = 7,  // the changed text of a deleted line paired with an inserted one
  kChangedTwoAttr = 8,  // the changed text of an inserted line paired with a deleted one
};
inline uint8_t Attribute(ColourEntry entry) { return screenColours.attributes[entry]; }

// How far a long piece of work got, on the status line and flushed: `what`
// ("Writing"), "... ", the part of `total` that `done` is in percent, then
// `after`.
void ShowProgressLine(const char* what, int done, int total, const char* after = "");
