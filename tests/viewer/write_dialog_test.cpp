// The write-composite dialog driven by scripted keys on the fake terminal,
// in a directory of the test's own: the boxes as they read, the line editor,
// the confirmation, and the message that each failure of the writing shows.
#include "viewer/write_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "compare/composite.h"
#include "output/composite_writer.h"
#include "support/run_binary.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

using Keys = std::vector<KeyCode>;

Keys Typed(const std::string& text) { return Keys(text.begin(), text.end()); }

Keys operator+(Keys keys, const Keys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// On 25 rows the name box takes rows 7 to 16, its field row 11 from column
// 7; the confirmation rows 9 to 15; a message box rows 10 to 14.
constexpr int kFieldRow = 11, kFieldColumn = 7, kConfirmRow = 11, kMessageRow = 12;
constexpr uint8_t kDialogAttr = 0x3F, kMessageAttr = 0x4F, kHighlightAttr = 0x0F;

std::string Field(const Snapshot& screen, int row = kFieldRow, int column = kFieldColumn) {
  return RenderRow(screen.text[static_cast<size_t>(row)].substr(static_cast<size_t>(column), 64));
}

bool Shows(const Snapshot& screen, int row, const std::string& text) {
  return screen.text[static_cast<size_t>(row)].find(text) != std::string::npos;
}

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

class WriteDialogTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    savedCalls_ = fileWriteCalls;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // A small composite: two common lines around one deletion and one
    // insertion, the change first on the screen on row 2.
    Build({{Kind::Common, "alpha"},
           {Kind::Deleted, "beta"},
           {Kind::Inserted, "gamma"},
           {Kind::Common, "delta"}});
  }

  void TearDown() override {
    fileWriteCalls = savedCalls_;
    ViewerTest::TearDown();
    static_cast<void>(chdir("/"));
  }

  void Build(const std::vector<std::pair<Kind, std::string>>& lines) {
    CompositeLines composite;
    for (const auto& [kind, text] : lines) {
      composite.entries.push_back({kind, static_cast<int16_t>(composite.entries.size() + 1)});
      composite.texts.push_back(text);
    }
    UseComposite(std::move(composite));
  }

  // Runs the viewer on `keys` then Esc; screens[k] is the screen after k
  // keys. Each Key::Resize takes the next size of `resizes`.
  const std::vector<Snapshot>& Run(const Keys& keys, const std::vector<TerminalSize>& resizes = {},
                                   int rows = 25, int columns = 80) {
    return RunKeys(keys, {columns, rows}, resizes);
  }

 public:
  // The failure cases prepare the directory through these.
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Contents(const std::string& name) const { return ReadFileBytes(Path(name)); }
  TempDir dir_;

 private:
  FileWriteCalls savedCalls_{};
};

// ---- The name box ----

TEST_F(WriteDialogTest, NameBoxStandsAtItsRowsWithItsHighlightedKeys) {
  const auto& screens = Run({Key::F2, Key::Esc});
  const Snapshot& box = screens[1];
  EXPECT_EQ(RenderRows(box.text, 7, 17),
            "\n"
            "    ╔════════════════════════════════════════════════════════════════════╗\n"
            "    ║                        Composite File Name                         ║\n"
            "    ╟────────────────────────────────────────────────────────────────────╢\n"
            "    ║                                                                    ║\n"
            "    ╟────────────────────────────────────────────────────────────────────╢\n"
            "    ║ Use  → ,  ← ,  Backspace ,  Del ,  End , and  Home  to edit.  Use  ║\n"
            "    ║  ◄─┘  to accept and  Esc  to cancel.                               ║\n"
            "    ╚════════════════════════════════════════════════════════════════════╝\n"
            "\n"
            "\n");
  const std::string dialog(76, static_cast<char>(kDialogAttr));
  for (int row : {7, 8, 9, 10, 15, 16})
    EXPECT_EQ(box.attributes[static_cast<size_t>(row)].substr(1, 76), dialog) << row;
  // The entry field, and each key name with a blank either side.
  std::string field = dialog;
  field.replace(5, 66, 66, static_cast<char>(kHighlightAttr));
  EXPECT_EQ(box.attributes[11].substr(1, 76), field);
  std::string editKeys = dialog;
  for (auto [col, length] : {std::pair{10, 3}, {15, 3}, {20, 11}, {33, 5}, {40, 5}, {51, 6}})
    editKeys.replace(static_cast<size_t>(col - 1), static_cast<size_t>(length),
                     static_cast<size_t>(length), static_cast<char>(kHighlightAttr));
  EXPECT_EQ(box.attributes[13].substr(1, 76), editKeys);
  std::string acceptKeys = dialog;
  for (auto [col, length] : {std::pair{6, 5}, {26, 5}})
    acceptKeys.replace(static_cast<size_t>(col - 1), static_cast<size_t>(length),
                       static_cast<size_t>(length), static_cast<char>(kHighlightAttr));
  EXPECT_EQ(box.attributes[14].substr(1, 76), acceptKeys);
  // The shadow: grey on black on columns 77 and 78 and on row 17.
  EXPECT_EQ(box.attributes[8].substr(77, 2), "\x07\x07");
  EXPECT_EQ(box.attributes[17].substr(3, 76), std::string(76, '\x07'));
  EXPECT_EQ(box.cursorRow, kFieldRow);
  EXPECT_EQ(box.cursorCol, kFieldColumn);
  EXPECT_TRUE(box.cursorVisible);

  // Esc closed it: the view as it was, the cursor on its row.
  const Snapshot& closed = screens[2];
  EXPECT_EQ(closed.text, screens[0].text);
  EXPECT_EQ(closed.attributes, screens[0].attributes);
  EXPECT_EQ(closed.cursorRow, screens[0].cursorRow);
  EXPECT_EQ(closed.cursorCol, 0);
}

// On a wider and taller terminal the box keeps its size and everything in
// it moves right by (W - 80) / 2; its rows follow the screen's height.
TEST_F(WriteDialogTest, NameBoxMovesWithTheWidthRule) {
  const Snapshot narrow = Run({Key::F2, Key::Esc})[1];
  for (auto [columns, rows] : {std::pair{120, 40}, {81, 24}, {200, 50}}) {
    const Snapshot wide = Run({Key::F2, Key::Esc}, {}, rows, columns)[1];
    const int shift = (columns - 80) / 2;
    const int top = (rows - 10) / 2;
    for (size_t k = 0; k < 10; ++k) {
      const size_t row = static_cast<size_t>(top) + k;
      const size_t narrowRow = 7 + k;
      EXPECT_EQ(wide.text[row].substr(static_cast<size_t>(shift) + 1, 76),
                narrow.text[narrowRow].substr(1, 76))
          << columns << "x" << rows << " row " << row;
      EXPECT_EQ(wide.attributes[row].substr(static_cast<size_t>(shift) + 1, 78),
                narrow.attributes[narrowRow].substr(1, 78))
          << columns << "x" << rows << " row " << row;
    }
    EXPECT_EQ(wide.cursorRow, top + 4);
    EXPECT_EQ(wide.cursorCol, shift + kFieldColumn);
  }
}

// ---- The line editor ----

struct EditCase {
  const char* what;
  Keys keys;          // after F2
  std::string field;  // the field's text then
  int cursorColumn;
};

std::string Repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

// 70 characters, each telling its place.
const std::string kLong = [] {
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>('0' + i % 10);
  for (int i = 0; i < 70; i += 10) text[static_cast<size_t>(i)] = static_cast<char>('A' + i / 10);
  return text;
}();

const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"typing", Typed("abc"), "abc", 10},
      {"inserting in the middle", Typed("abc") + Keys{Key::Left, Key::Left} + Typed("X"), "aXbc",
       9},
      {"Del at the start", Typed("abcd") + Keys{Key::Home, Key::Del}, "bcd", 7},
      {"Del keeps the cursor", Typed("abcd") + Keys{Key::Left, Key::Left, Key::Del}, "abd", 9},
      {"Del at the end does nothing", Typed("ab") + Keys{Key::Del}, "ab", 9},
      {"Backspace at the end", Typed("abc") + Keys{Key::Backspace}, "ab", 9},
      {"Backspace in the middle", Typed("abcd") + Keys{Key::Left, Key::Left, Key::Backspace}, "acd",
       8},
      {"Backspace at the start does nothing", Typed("abc") + Keys{Key::Home, Key::Backspace}, "abc",
       7},
      {"Left stops at the start", Typed("ab") + Keys{Key::Left, Key::Left, Key::Left}, "ab", 7},
      {"Right stops at the end", Typed("ab") + Keys{Key::Home, Key::Right, Key::Right, Key::Right},
       "ab", 9},
      {"End", Typed("abc") + Keys{Key::Home, Key::End}, "abc", 10},
      {"blanks are characters", Typed("a b  c"), "a b  c", 13},
      {"other keys do nothing",
       Typed("ab") + Keys{Key::F1, Key::F5, Key::Up, Key::Down, Key::PgUp, Key::PgDn, Key::AltN,
                          Key::Ins, Key::ShiftDel, '\t'},
       "ab", 9},
      {"64 characters fill the field",
       Typed(Repeat('a', 63) + "b") + Keys{Key::Home, Key::Del, Key::End, Key::Backspace} +
           Typed("xy"),
       Repeat('a', 62) + "xy", 71},
      // Longer names scroll: the field shows 64 characters, the cursor may
      // stand on the cell after them.
      {"a longer name shows its end", Typed(kLong), kLong.substr(6), 71},
      {"Home shows its start", Typed(kLong) + Keys{Key::Home}, kLong.substr(0, 64), 7},
      {"Left scrolls back only past the first character shown", Typed(kLong) + Keys(64, Key::Left),
       kLong.substr(6, 64), 7},
      {"one more Left", Typed(kLong) + Keys(65, Key::Left), kLong.substr(5, 64), 7},
      {"Right scrolls on only past the last character shown",
       Typed(kLong) + Keys{Key::Home} + Keys(63, Key::Right), kLong.substr(0, 64), 70},
      {"one more Right", Typed(kLong) + Keys{Key::Home} + Keys(64, Key::Right), kLong.substr(1, 64),
       70},
      {"Backspace at the end brings the start back in", Typed(kLong) + Keys{Key::Backspace},
       kLong.substr(5, 64), 71},
      {"Del in a scrolled field", Typed(kLong) + Keys(3, Key::Left) + Keys{Key::Del},
       kLong.substr(5, 62) + kLong.substr(68), 69},
      {"typing in a scrolled field",
       Typed(kLong) + Keys{Key::Home, Key::End, Key::Left} + Typed("#"),
       kLong.substr(7, 62) + "#" + kLong.substr(69), 70},
      {"as many characters as a path may have", Typed(Repeat('a', kFileNameCharacters - 1) + "bcd"),
       Repeat('a', 63) + "b", 71},
  };
  return cases;
}

TEST_F(WriteDialogTest, EditLineActsOnEachKeyOfItsTable) {
  for (const EditCase& c : EditCases()) {
    SCOPED_TRACE(c.what);
    const auto& screens = Run(Keys{Key::F2} + c.keys + Keys{Key::Esc});
    const Snapshot& editing = screens[screens.size() - 2];  // waiting for the Esc
    EXPECT_EQ(Field(editing), c.field);
    EXPECT_EQ(editing.cursorRow, kFieldRow);
    EXPECT_EQ(editing.cursorCol, c.cursorColumn);
    EXPECT_EQ(editing.text[kFieldRow].substr(71, 3), "  \xBA");  // nothing past the field
  }
}

// Esc empties the name: the next F2 opens with an empty field.
TEST_F(WriteDialogTest, EscEmptiesTheName) {
  const auto& screens = Run(Keys{Key::F2} + Typed("abc") + Keys{Key::Esc, Key::F2, Key::Esc});
  const Snapshot& again = screens[screens.size() - 2];
  EXPECT_EQ(Field(again), "");
  EXPECT_EQ(again.cursorCol, kFieldColumn);
  EXPECT_FALSE(std::filesystem::exists(Path("abc")));
}

// ---- Writing ----

// Enter writes the composite as it stands and ends the dialog with no
// message: the view as it was, the cursor back in column 0.
TEST_F(WriteDialogTest, EnterWritesTheCompositeAndShowsTheViewAgain) {
  const auto& screens = Run(Keys{Key::F2} + Typed("out.txt") + Keys{Key::Enter});
  EXPECT_EQ(Contents("out.txt"), "alpha\nbeta\ngamma\ndelta\n");
  const Snapshot& after = screens.back();
  // Drawn again whole: whatever took the bytes may have written over it.
  EXPECT_EQ(after.repaints, screens[0].repaints + 1);
  EXPECT_EQ(after.text, screens[0].text);
  EXPECT_EQ(after.cursorRow, screens[0].cursorRow);
  EXPECT_EQ(after.cursorCol, 0);
  EXPECT_TRUE(after.cursorVisible);
}

// A composite longer than the progress step shows how far the write got
// each step while more follows, and writes the same bytes; the keys typed
// meanwhile wait for afterwards, and Esc among them changes nothing.
TEST_F(WriteDialogTest, ALongWriteShowsProgressAndWritesTheSameBytes) {
  const int saved = writeProgressEntries;
  writeProgressEntries = 1;
  typedAhead_ = {Key::Esc, Key::Down};
  const auto& screens = Run(Keys{Key::F2} + Typed("out.txt") + Keys{Key::Enter});
  writeProgressEntries = saved;
  EXPECT_EQ(Contents("out.txt"), "alpha\nbeta\ngamma\ndelta\n");
  std::vector<std::string> shown;
  for (const Snapshot& polled : PolledScreens()) shown.push_back(RenderRow(polled.text[24]));
  EXPECT_EQ(shown, (std::vector<std::string>{"Writing... 25%", "Writing... 50%", "Writing... 50%",
                                             "Writing... 75%"}));
  EXPECT_EQ(screens.back().cursorRow, screens[0].cursorRow + 1);  // the Down kept
  EXPECT_EQ(screens.back().text[24], screens[0].text[24]);
}

// A name longer than the field is written whole, and offered again whole
// at the next F2, its end in the field.
TEST_F(WriteDialogTest, ANameLongerThanTheFieldIsWrittenWhole) {
  const std::string directory(70, 'd');
  ASSERT_EQ(mkdir(Path(directory).c_str(), 0755), 0);
  const std::string name = directory + "/out.txt";  // 78 characters
  const auto& screens =
      Run(Keys{Key::F2} + Typed(name) + Keys{Key::Enter, Key::F2, Key::Home, Key::Esc});
  EXPECT_EQ(Contents(name), "alpha\nbeta\ngamma\ndelta\n");
  const Snapshot& again = screens[screens.size() - 3];
  EXPECT_EQ(Field(again), name.substr(name.size() - 64));
  EXPECT_EQ(again.cursorCol, kFieldColumn + 64);
  EXPECT_EQ(Field(screens[screens.size() - 2]), name.substr(0, 64));
}

// The name written to is the text as edited: the characters deleted from
// its end are gone from the buffer too.
TEST_F(WriteDialogTest, EnterTakesTheNameAsEdited) {
  Run(Keys{Key::F2} + Typed("outxy") + Keys{Key::Backspace, Key::Left, Key::Del, Key::Enter});
  EXPECT_EQ(Contents("out"), "alpha\nbeta\ngamma\ndelta\n");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"out"});
}

// Enter then Esc at "File already exists" keeps the file and the name; Enter
// then Enter replaces the file.
TEST_F(WriteDialogTest, ConfirmationGuardsAnExistingFile) {
  dir_.Write("out.txt", "old\n");
  const auto& screens = Run(Keys{Key::F2} + Typed("out.txt") +
                            Keys{Key::Enter, Key::Down, Key::Esc, Key::F2, Key::Esc});
  const Snapshot& asking = screens[9];
  EXPECT_EQ(RenderRows(asking.text, 9, 16),
            "\n"
            "                 ╔════════════════════════════════════════════╗\n"
            "                 ║ File already exists                        ║\n"
            "                 ╟────────────────────────────────────────────╢\n"
            "                 ║ Use  ◄─┘  to continue and  Esc  to cancel. ║\n"
            "                 ╚════════════════════════════════════════════╝\n"
            "\n"
            "\n");
  std::string keys(52, static_cast<char>(kMessageAttr));
  keys.replace(9, 5, 5, static_cast<char>(kHighlightAttr));
  keys.replace(31, 5, 5, static_cast<char>(kHighlightAttr));
  EXPECT_EQ(asking.attributes[13].substr(14, 52), keys);
  EXPECT_FALSE(asking.cursorVisible);
  EXPECT_EQ(screens[10].text, asking.text);  // Down did nothing
  const Snapshot& kept = screens[11];
  EXPECT_EQ(kept.text, screens[0].text);
  EXPECT_TRUE(kept.cursorVisible);
  EXPECT_EQ(kept.cursorRow, screens[0].cursorRow);
  // The name was kept: the next F2 shows it with the cursor after it.
  const Snapshot& again = screens[12];
  EXPECT_EQ(Field(again), "out.txt");
  EXPECT_EQ(again.cursorCol, kFieldColumn + 7);
  EXPECT_EQ(Contents("out.txt"), "old\n");

  const auto& replacing = Run(Keys{Key::F2} + Typed("out.txt") + Keys{Key::Enter, Key::Enter});
  EXPECT_TRUE(Shows(replacing[9], kConfirmRow, "File already exists"));
  EXPECT_EQ(Contents("out.txt"), "alpha\nbeta\ngamma\ndelta\n");
  EXPECT_EQ(replacing.back().text, replacing[0].text);
}

// ---- Failures ----

ssize_t NoSpace(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

int FailingSync(int) {
  errno = EIO;
  return -1;
}

// A pseudo-terminal of the test's own.
struct Pty {
  int master = -1;
  std::string name;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) name = ptsname(master);
  }
};

struct FailureCase {
  const char* what;
  const char* name;
  Keys after;  // after the name: Enter, and Enter again at the confirmation
  const char* message;
  std::function<void(const WriteDialogTest&)> prepare;
};

// One way to each message the writing can end in.
const std::vector<FailureCase>& FailureCases() {
  static const std::vector<FailureCase> cases = {
      {"the existence test failing",
       "loop",
       {Key::Enter},
       "Hardware error accessing file",
       [](const WriteDialogTest& test) {
         ASSERT_EQ(symlink("loop", test.Path("loop").c_str()), 0);
       }},
      {"a directory as the name",
       "sub",
       {Key::Enter},
       "File is a directory",
       [](const WriteDialogTest& test) { test.dir_.Write("sub/keep", "old\n"); }},
      {"a name ending in a slash",
       "new/",
       {Key::Enter},
       "File is a directory",
       [](const WriteDialogTest&) {}},
      {"the directory above",
       "..",
       {Key::Enter},
       "File is a directory",
       [](const WriteDialogTest&) {}},
      {"a link to a directory",
       "to sub",
       {Key::Enter},
       "File is a directory",
       [](const WriteDialogTest& test) {
         test.dir_.Write("sub/keep", "old\n");
         ASSERT_EQ(symlink("sub", test.Path("to sub").c_str()), 0);
       }},
      {"a terminal",
       "tty",
       {Key::Enter},
       "Unable to write to terminal",
       [](const WriteDialogTest& test) {
         static Pty pty;
         ASSERT_FALSE(pty.name.empty());
         ASSERT_EQ(symlink(pty.name.c_str(), test.Path("tty").c_str()), 0);
       }},
      {"a link planted in a shared sticky directory",
       "shared/planted",
       {Key::Enter},
       "Link in shared directory not followed",
       [](const WriteDialogTest& test) {
         test.dir_.Write("shared/keep", "old\n");
         ASSERT_EQ(chmod(test.Path("shared").c_str(), 01777), 0);
         ASSERT_EQ(symlink("keep", test.Path("shared/planted").c_str()), 0);
         // Another user's link, as root can make one; else the user's own
         // link in a directory of another user's, which the rule refuses
         // all the same.
         if (geteuid() == 0) {
           ASSERT_EQ(lchown(test.Path("shared/planted").c_str(), 4321, 4321), 0);
         }
       }},
      {"the directory refusing the rename",
       "out.txt",
       {Key::Enter, Key::Enter},
       "Unable to replace file",
       [](const WriteDialogTest& test) {
         test.dir_.Write("out.txt", "old\n");
         fileWriteCalls.rename = [](const char*, const char*) {
           errno = EPERM;
           return -1;
         };
       }},
      {"an empty name", "", {Key::Enter}, "Unable to open file", [](const WriteDialogTest&) {}},
      {"the disk full",
       "out.txt",
       {Key::Enter},
       "Write error for file",
       [](const WriteDialogTest&) { fileWriteCalls.write = NoSpace; }},
      {"the bytes not reaching the disk",
       "out.txt",
       {Key::Enter, Key::Enter},
       "Unable to close file",
       [](const WriteDialogTest& test) {
         test.dir_.Write("out.txt", "old\n");
         fileWriteCalls.fsync = FailingSync;
       }},
  };
  return cases;
}

// Each failure shows its message in a message box until a key, and the view
// comes back as it was.
TEST_F(WriteDialogTest, EveryFailureShowsItsMessageUntilAKey) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    c.prepare(*this);
    const auto& screens = Run(Keys{Key::F2} + Typed(c.name) + c.after + Keys{Key::Down});
    fileWriteCalls = kSystemWriteCalls;
    const Snapshot& message = screens[screens.size() - 2];
    EXPECT_TRUE(Shows(message, kMessageRow, std::string("\xBA ") + c.message + " \xBA"))
        << RenderScreen(message.text);
    EXPECT_EQ(message.attributes[kMessageRow][40], static_cast<char>(kMessageAttr));
    EXPECT_FALSE(message.cursorVisible);
    const Snapshot& after = screens.back();
    EXPECT_EQ(after.text, screens[0].text);
    EXPECT_EQ(after.cursorRow, screens[0].cursorRow);
    EXPECT_TRUE(after.cursorVisible);
  }
}

// ---- A FIFO whose reader stops reading ----

// The reader opened the FIFO and reads no more: once the replacing is
// confirmed and the write waits, keys
// are read, any but Esc dropped; Esc gives the write up with its message,
// and the view comes back as it was.
TEST_F(WriteDialogTest, EscGivesUpAWriteToAFifoThatTakesNoBytes) {
  std::vector<std::pair<Kind, std::string>> lines;
  for (int k = 0; k < 100; ++k) lines.emplace_back(Kind::Common, std::string(2000, 'x'));
  Build(lines);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto& screens = Run(Keys{Key::F2} + Typed("fifo") +
                            Keys{Key::Enter, Key::Enter, 'x', Key::F3, Key::Esc, Key::Down});
  close(reader);
  ASSERT_EQ(screens.size(), 12u);
  const Snapshot& message = screens[10];
  EXPECT_TRUE(Shows(message, kMessageRow, "\xBA Write error for file \xBA"))
      << RenderScreen(message.text);
  EXPECT_EQ(screens.back().text, screens[0].text);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
}

// ---- A resize while the dialog is open ----

// The name typed so far and the cursor's place in it are kept, the box
// stands at its new place; the confirmation box moves too.
TEST_F(WriteDialogTest, AResizeKeepsTheNameTypedSoFar) {
  dir_.Write("abXc", "old\n");
  const auto& screens = Run(Keys{Key::F2} + Typed("abc") + Keys{Key::Left, Key::Resize} +
                                Typed("X") + Keys{Key::Resize, Key::Enter, Key::Resize, Key::Enter},
                            {{120, 40}, {200, 30}, {80, 24}});
  const Snapshot& wider = screens[6];  // after the first resize
  ASSERT_EQ(wider.text.size(), 40u);
  EXPECT_EQ(Field(wider, 19, 27), "abc");
  EXPECT_EQ(wider.cursorRow, 19);
  EXPECT_EQ(wider.cursorCol, 29);
  EXPECT_EQ(RenderRow(wider.text[17].substr(20)),
            "    ║                        Composite File Name                         ║");
  const Snapshot& widest = screens[8];
  ASSERT_EQ(widest.text.size(), 30u);
  EXPECT_EQ(Field(widest, 14, 67), "abXc");
  EXPECT_EQ(widest.cursorCol, 70);
  const Snapshot& asking = screens[10];  // the confirmation, moved to 80 x 24
  ASSERT_EQ(asking.text.size(), 24u);
  EXPECT_TRUE(Shows(asking, 10, "\xBA File already exists"));
  EXPECT_EQ(asking.text[10].find("\xBA File already exists"), 17u);
  EXPECT_EQ(Contents("abXc"), "alpha\nbeta\ngamma\ndelta\n");
  const Snapshot& after = screens.back();
  EXPECT_EQ(RenderRow(after.text[23]),
            "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split");
  for (int row = 1; row < 23; ++row)
    EXPECT_EQ(after.text[static_cast<size_t>(row)].find('\xBA'), std::string::npos) << row;
  EXPECT_EQ(after.cursorRow, screens[0].cursorRow);
}

}  // namespace

// ---- Lines as read ----

// Files read from disk, merged with F7, F8 and Del and written with F2:
// every line as its file held it (tabs, trailing blanks, its own line end),
// a common line as file one holds it, and a last line without a line end
// given file one's usual one where a line follows it. With TABSOUT the
// lines are their stored forms with tabs, each still with its own end.
TEST_F(WriteDialogTest, F2WritesEachLineAsItWasRead) {
  const std::string one = "#!/bin/sh\n\tkeep\t  \r\nold\r\nsame  \nend one";
  const std::string two = "#!/bin/sh\r\n        keep\nnew\tx\rsame\nend two\r\nmore";
  struct Case {
    const char* what;
    Keys keys;
    int tabsOut;
    std::string expected;
  };
  const Case cases[] = {
      {"all", {}, 0, "#!/bin/sh\n\tkeep\t  \r\nold\r\nnew\tx\rsame  \nend one\nend two\r\nmore"},
      {"F7", {Key::F7}, 0, "#!/bin/sh\n\tkeep\t  \r\nnew\tx\rsame  \nend two\r\nmore"},
      {"F8", {Key::F8}, 0, "#!/bin/sh\n\tkeep\t  \r\nold\r\nsame  \nend one"},
      {"Del", {Key::Del}, 0, "#!/bin/sh\n\tkeep\t  \r\nnew\tx\rsame  \nend one\nend two\r\nmore"},
      {"F8 with tabs", {Key::F8}, 1, "#!/bin/sh\n\tkeep\r\nold\r\nsame\nend one"},
      {"all with tabs",
       {},
       1,
       "#!/bin/sh\n\tkeep\r\nold\r\nnew\tx\rsame\nend one\nend two\r\nmore"},
  };
  UseFiles(dir_.Write("one", one), dir_.Write("two", two));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.tabsOut = c.tabsOut;
    std::filesystem::remove(Path("out.txt"));
    Run(c.keys + Keys{Key::F2} + Typed("out.txt") + Keys{Key::Enter});
    EXPECT_EQ(Contents("out.txt"), c.expected);
    for (int index = 0; index < runTables.compositeCount; ++index) {
      CompositeEntry& entry = runTables.compositeList[index];
      if (entry.kind == Kind::RemovedDeletion) entry.kind = Kind::Deleted;
      if (entry.kind == Kind::RemovedInsertion) entry.kind = Kind::Inserted;
    }
  }
  // The files may change or go while the viewer is open: what was read is
  // written.
  std::filesystem::remove(Path("one"));
  dir_.Write("two", "other\n");
  settings.tabsOut = 0;
  std::filesystem::remove(Path("out.txt"));
  Run(Keys{Key::F8, Key::F2} + Typed("out.txt") + Keys{Key::Enter});
  EXPECT_EQ(Contents("out.txt"), one);
}

// A shell script whose lines end in LF, merged with lines of a copy with
// CR LF, still runs: its first line keeps its LF.
TEST_F(WriteDialogTest, AMergedShellScriptStillRuns) {
  UseFiles(dir_.Write("one.sh", "#!/bin/sh\nprintf 'a\\tb\\n'\necho old\n"),
           dir_.Write("two.sh", "#!/bin/sh\r\nprintf 'a\\tb\\n'\r\necho new\r\n"));
  Run(Keys{Key::F7, Key::F2} + Typed("merged.sh") + Keys{Key::Enter});
  ASSERT_EQ(chmod(Path("merged.sh").c_str(), 0700), 0);
  const RunResult result = RunOsprelThrough({Path("merged.sh")}, {}, dir_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "a\tb\nnew\r\n");
}
