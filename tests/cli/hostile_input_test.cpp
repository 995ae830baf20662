// Input an attacker or an unlucky user might give: binary bytes, the limits
// exactly and one past them, awkward names and kinds of file, and a
// configuration file of huge tokens. Each gets its output or its message,
// never a crash; a time limit turns a hang into a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_binary.h"

namespace {

using namespace cli;

struct HostileCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> arguments;
  std::string out;      // "{0}": the directory's name
  std::string message;  // "{0}" and "{d}" the same
  int status;
  const char* shell = nullptr;  // run before the binary, which it runs as "$0" "$@"
  bool unreadableTwo = false;   // file two's permissions are taken away
};

// Far beyond what a run of these files takes, even under the sanitizers.
const std::vector<std::string> kTimeLimit = {"/usr/bin/timeout", "-s", "KILL", "120"};

// For rows whose files are called one and two; rows with other names spell the header out. The {0}
// stays until the test knows its directory.
const std::string kHeader = "File one:  {0}/one\r\nFile two:  {0}/two\r\n\r\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Going on behind the inserted text keeps it from being searched again. An empty from would
  // never let the loop end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string Bytes(int first, int last) {
  std::string bytes;
  // Both ends are included, so Bytes(0, 8) is nine bytes. The counter is an int because one of a
  // byte's size could never exceed 255, and Bytes(0, 255) would not end.
  for (int byte = first; byte <= last; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

std::vector<HostileCase> Cases() {
  const std::string x2048(2048, 'x'), y2048(2048, 'y');
  const std::string tabs256(256, '\t');
  const std::string nul(1, '\0');
  return {
      // Every byte value in turn: TAB expands, LF and CR end lines, and
      // Ctrl-Z ends the file; trailing blanks go.
      {"a binary file of every byte value",
       {{"one", Bytes(0, 255)}, {"two", "x\n"}},
       {"one", "two", "/S"},
       kHeader + "Delete lines 1-3:\r\n" + Bytes(0, 8) + "\r\n\x0b\x0c\r\n" + Bytes(14, 25) +
           "\r\nInsert after line 3:\r\nx\r\n",
       "Working..\n\n",
       1},
      {"bytes from ESC to 0xFF are text",
       {{"one", "a\n" + Bytes(27, 255) + "\n"}, {"two", "a\n"}},
       {"one", "two", "/S"},
       kHeader + "Delete line 2:\r\n" + Bytes(27, 255) + "\r\n",
       "Working.\n\n",
       1},
      {"a binary file ends at its Ctrl-Z",
       {{"one", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}, {"two", "\x89PNG\n"}},
       {"one", "two", "/S"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"NUL bytes",
       {{"one", std::string("\0\0\0\n\0\n", 6)}, {"two", std::string("\0\0\0\n\0\0\n", 7)}},
       {"one", "two", "/S"},
       kHeader + "Delete line 2:\r\n" + nul + "\r\nInsert after line 2:\r\n" + nul + nul + "\r\n",
       "Working..\n\n",
       1},
      {"NUL and 0xFF bytes under all line ends",
       {{"one", std::string("\xff\0\xff\n\0\r", 6)}, {"two", std::string("\xff\0\xff\r\n\0", 6)}},
       {"one", "two", "/D"},
       "",
       "Working.\n\nFiles are identical\n",
       0},

      {"lines of exactly 2048 columns",
       {{"one", x2048 + "\n"}, {"two", y2048}},
       {"one", "two", "/S"},
       kHeader + "Delete line 1:\r\n" + x2048 + "\r\nInsert after line 1:\r\n" + y2048 + "\r\n",
       "Working.\n\n",
       1},
      {"2048 columns reached by tabs",
       {{"one", std::string(255, '\t') + "xxxxxxxx\n"},
        {"two", std::string(2040, ' ') + "xxxxxxxx"}},
       {"one", "two", "/D"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"a line of 2049 columns",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", "a\n"}, {"two", "a\n" + x2048 + "y\n"}},
       {"one", "two"},
       "",
       "Line 2 in file {0}/two exceeds 2048 characters\n",
       2},
      {"a tab past column 2048",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", tabs256 + "x\n"}, {"two", "a\n"}},
       {"one", "two"},
       "",
       "Line 1 in file {0}/one exceeds 2048 characters\n",
       2},
      {"one line of 100 000 bytes",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", "a\n"}, {"two", std::string(100000, 'z')}},
       {"one", "two"},
       "",
       "Line 1 in file {0}/two exceeds 2048 characters\n",
       2},
      {"one line of 100 000 bytes through a pipe",
       {{"OSPREL.INI", "LIM YES\n"}, {"long", std::string(100000, 'z') + "\n"}, {"two", "a\n"}},
       {"-", "two"},
       "",
       "Line 1 in file - exceeds 2048 characters\n",
       2,
       "/bin/cat long | exec \"$0\" \"$@\""},

      {"16368 lines",
       {{"one", NumberedLines("line ", 16368)}, {"two", NumberedLines("line ", 16367)}},
       {"one", "two", "/D"},
       "16367 16367 1 1\r\n",
       "Working.\n\n",
       1},
      {"16369 lines",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", "a\n"}, {"two", NumberedLines("line ", 16369)}},
       {"one", "two"},
       "",
       "File {0}/two contains more than 16368 lines\n",
       2},
      {"16368 lines and a last one without its line end",
       {{"OSPREL.INI", "LIMITS YES\n"},
        {"one", NumberedLines("line ", 16368) + "last"},
        {"two", "a\n"}},
       {"one", "two"},
       "",
       "File {0}/one contains more than 16368 lines\n",
       2},

      {"lines of only tabs are empty lines",
       {{"one", "\t\n\t\t\t\r\n" + tabs256 + "\n"}, {"two", "\n   \n\n"}},
       {"one", "two", "/D", "/T2"},
       "",
       "Working.\n\nFiles are identical\n",
       0},

      // Joined emoji, a skin-tone modifier, variation selectors and a flag
      // are bytes like any other to the comparison and the outputs.
      {"lines with joiners, modifiers and variation selectors",
       {{"one",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 "
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB\n\xE2\x9D\xA4\xEF\xB8\x8F "
         "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\n"},
        {"two",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xF0\x9F\x91\x8D\n\xE2\x9D\xA4\xEF\xB8\x8F "
         "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\n"}},
       {"one", "two", "/S"},
       kHeader + "Delete line 1:\r\n\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 "
                 "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB\r\n"
                 "Insert after line 1:\r\n\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 "
                 "\xF0\x9F\x91\x8D\r\n",
       "Working..\n\n",
       1},
      {"names with spaces",
       {{"my file", "a\n"}, {"your file", "b\n"}},
       {"my file", "your file", "/S"},
       "File one:  {0}/my file\r\nFile two:  {0}/your file\r\n\r\n"
       "Delete line 1:\r\na\r\nInsert after line 1:\r\nb\r\n",
       "Working.\n\n",
       1},
      {"a file called -x given as ./-x",
       {{"-x", "a\n"}, {"two", "b\n"}},
       {"./-x", "two", "/S"},
       "File one:  {0}/-x\r\nFile two:  {0}/two\r\n\r\n"
       "Delete line 1:\r\na\r\nInsert after line 1:\r\nb\r\n",
       "Working.\n\n",
       1},
      {"names that are not UTF-8",
       {{"\xff\xfe", "a\n"}, {"caf\xe9", "b\n"}},
       {"\xff\xfe", "caf\xe9", "/S"},
       "File one:  {0}/\xff\xfe\r\nFile two:  {0}/caf\xe9\r\n\r\n"
       "Delete line 1:\r\na\r\nInsert after line 1:\r\nb\r\n",
       "Working.\n\n",
       1},
      // A backslash is part of a name: a name ending in one is no directory,
      // and one inside a name separates nothing.
      {"a name ending in a backslash",
       {{"d\\", "a\n"}, {"t2", "b\n"}},
       {"d\\", "t2", "/D"},
       "0 0 1 1\r\n1 0 2 1\r\n",
       "Working.\n\n",
       1},
      {"a missing name ending in a backslash is not completed",
       {{"t2", "b\n"}},
       {"d\\", "t2"},
       "",
       "File or path name not found for file {0}/d\\\n",
       2},
      {"a backslash inside a name",
       {{"old/y.txt", "a\n"}, {"x\\y.txt", "b\n"}},
       {"old/", "x\\y.txt"},
       "",
       "File or path name not found for file {0}/old/x\\y.txt\n",
       2},
      {"names with control bytes, to a pipe as they are",
       {{"a\x1b[2J\n", "a\n"}, {"two", "b\n"}},
       {"a\x1b[2J\n", "two", "/S"},
       "File one:  {0}/a\x1b[2J\n\r\nFile two:  {0}/two\r\n\r\n"
       "Delete line 1:\r\na\r\nInsert after line 1:\r\nb\r\n",
       "Working.\n\n",
       1},
      {"a missing name that is not UTF-8",
       {{"one", "a\n"}},
       {"one", "nosuch\xe9\xff"},
       "",
       "File or path name not found for file {0}/nosuch\\xe9\\xff\n",
       2},
      {"a missing file",
       {{"one", "a\n"}},
       {"one", "missing"},
       "",
       "File or path name not found for file {0}/missing\n",
       2},
      {"an empty name",
       {{"one", "a\n"}},
       {"one", ""},
       "",
       "File or path name not found for file {0}/\n",
       2},
      {"a directory",
       {{"one", "a\n"}, {"sub/two", "a\n"}},
       {"sub", "one"},
       "",
       "Unable to open file {0}/sub\n",
       2},
      {"a FIFO given as a file",
       {{"two", "a\nx\nc\n"}},
       {"fifo", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "Working...\n\n",
       1,
       "/usr/bin/mkfifo fifo && { printf 'a\\nb\\nc\\n' >fifo & } && exec \"$0\" \"$@\""},
      {"an unreadable file",
       {{"one", "a\n"}, {"two", "b\n"}},
       {"one", "two"},
       "",
       "Access denied for file {0}/two\n",
       2,
       nullptr,
       true},

      // No buffer of the program's lives on the stack, so 64 KB are enough
      // for the outputs (the viewer's terminal library wants more); a soft
      // limit below the need is raised, a hard one is reported.
      {"a stack limit of 64 KB",
       {{"one", "a\nb\n"}, {"two", "a\nc\n"}},
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "Working..\n\n",
       1,
       "ulimit -s 64 && exec \"$0\" \"$@\""},
      {"a soft stack limit below 64 KB",
       {{"one", "a\nb\n"}, {"two", "a\nc\n"}},
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "Working..\n\n",
       1,
       "ulimit -S -s 32 && exec \"$0\" \"$@\""},
      {"a hard stack limit below 64 KB",
       {{"one", "a\n"}, {"two", "b\n"}},
       {"one", "two", "/D"},
       "",
       "64 KB or more of stack required\n",
       2,
       "ulimit -s 32 && exec \"$0\" \"$@\""},
      // Standard output is a pipe, so the unified output is chosen, which
      // needs no more stack than the other outputs (the viewer's need is
      // tried on a terminal, in the tmux tests).
      {"a hard stack limit below what the viewer needs, with no viewer",
       {{"one", "a\n"}, {"two", "a\n"}},
       {"one", "two"},
       "",
       "Working.\n\nFiles are identical\n",
       0,
       "ulimit -s 128 && exec \"$0\" \"$@\""},

      // The window of 4608 bytes slides while each of these is open.
      {"OSPREL.INI with a 5000-byte string",
       {{"OSPREL.INI", "ONESTART '" + std::string(5000, 's') + "'\n"}, {"one", "a\n"}},
       {"one", "one"},
       "",
       "Token too long on line 1 in file {d}/OSPREL.INI\n",
       2},
      {"OSPREL.INI with a 5000-letter word",
       {{"OSPREL.INI", "CASE\n" + std::string(5000, 'W')}, {"one", "a\n"}},
       {"one", "one"},
       "",
       "Token too long on line 2 in file {d}/OSPREL.INI\n",
       2},
      {"OSPREL.INI with a 5000-digit number",
       {{"OSPREL.INI", "TABWIDTH " + std::string(5000, '4')}, {"one", "a\n"}},
       {"one", "one"},
       "",
       "Token too long on line 1 in file {d}/OSPREL.INI\n",
       2},
      {"OSPREL.INI with a 4000-letter word, within the window",
       {{"OSPREL.INI", std::string(4000, 'W')}, {"one", "a\n"}},
       {"one", "one"},
       "",
       "Invalid command \"" + std::string(4000, 'W') + "\" on line 1 in file {d}/OSPREL.INI\n",
       2},
      {"OSPREL.INI with a 4000-byte marker, within the window",
       {{"OSPREL.INI", "ONESTART '" + std::string(4000, 'm') + "'"},
        {"one", "a\nb\n"},
        {"two", "a\n"}},
       {"one", "two", "/C"},
       "1:     a\r\n" + std::string(4000, 'm') + "\r\n2:     b\r\n$$$$$  {0}/one END  $$$$$\r\n",
       "Working.\n\n",
       1},
  };
}

TEST(CliHostileInput, EveryCaseGivesItsOutputOrMessageAndNeverHangs) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    std::vector<std::string> launcher = kTimeLimit;
    if (c.unreadableTwo) {
      // Root reads every file: the binary runs as nobody then.
      std::vector<std::string> withoutRoot;
      if (!LauncherWithoutRoot(withoutRoot)) continue;
      launcher.insert(launcher.end(), withoutRoot.begin(), withoutRoot.end());
      chmod(dir.path().c_str(), 0755);
      chmod((dir.path() + "/two").c_str(), 0);
    }
    if (c.shell != nullptr) launcher.insert(launcher.end(), {"/bin/sh", "-c", c.shell});
    RunResult result = RunOsprelThrough(launcher, c.arguments, dir.path());
    const auto expand = [&](const std::string& text) {
      return Replace(Replace(text, "{0}", dir.path()), "{d}", dir.path());
    };
    EXPECT_EQ(result.out, expand(c.out));
    EXPECT_EQ(Message(result.err), expand(c.message));
    EXPECT_EQ(result.status, c.status);
  }
}

}  // namespace
