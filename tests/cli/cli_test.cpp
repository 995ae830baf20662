// The binary as a user runs it: standard output byte for byte, the message
// after the banner, and the exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_binary.h"

namespace {

using namespace cli;

// One run of the binary in a fresh directory: the files to write there first, the arguments, and
// the three results that must match exactly.
struct Case {
  const char* name;
  // Names are relative to the test's directory. An entry such as "sub/x" also makes the directory
  // sub, which one case then names as a file, and an entry OSPREL.INI configures the run.
  std::map<std::string, std::string> files;
  std::vector<std::string> arguments;
  std::string out;  // "{1}" and "{2}" stand for the full names of one and two
  // What follows the banner on standard error, the progress line included, with "{0}" for the
  // test's directory. It is compared whole, so one progress dot more or less fails the case.
  std::string message;
  // 0 when the files are identical, 1 when they differ, 2 for an error or the usage text.
  int status;
};

// Puts the full names into an expected output. With the directory /tmp/t, "{1} START" becomes
// "/tmp/t/one START". Each search starts again at the front of the text, so the directory's name
// must not itself hold "{1}" or "{2}", or the loop would find the mark again without end.
std::string Expand(std::string text, const std::string& directory) {
  const std::string one = directory + "/one", two = directory + "/two";
  for (size_t at; (at = text.find("{1}")) != std::string::npos;) text.replace(at, 3, one);
  for (size_t at; (at = text.find("{2}")) != std::string::npos;) text.replace(at, 3, two);
  return text;
}

const std::map<std::string, std::string> kAbc = {{"one", "a\nb\nc\n"}, {"two", "a\nx\nc\n"}};

// Comes before the changes in the /S output. Its marks stay in place until Expand() fills them in,
// so an expectation built on it must go through Expand(). Identical files give no output at all,
// not even this header.
const std::string kScriptHeader = "File one:  {1}\r\nFile two:  {2}\r\n\r\n";

// The exact usage text. It is compared whole on standard error, must begin the output of --help,
// and its length is used to cut the banner out of a real run, so a change to the program's text
// has to be made here too.
const std::string kUsage =
    "Form      OSPRELP fileone filetwo [options]\n"
    "\n"
    "Options   /B      Monochrome display.\n"
    "\t  /Tn     Tab width.  Range is 2-64.  Default is 8.\n"
    "\t  /25     Display 25 lines.\n"
    "\t  /43     Display 43 lines if you have an EGA.\n"
    "\t  /50     Display 50 lines if you have a VGA.\n"
    "\t  /S[-]   Write edit script to standard output.\n"
    "\t  /C      Write composite file to standard output.\n"
    "\t  /D      Write difference file to standard output.\n"
    "\t  /En     Maximum edit distance.  Range is 0-32736.  Default is 32736.\n"
    "\t  /I      Ignore leading space and tab characters.\n"
    "\t  /K      Consider upper-case and lower-case letters equivalent.\n"
    "\t  /Q      Quiet: no banner and no progress text.\n";

// The table is built by a function because the invalid options are added in a loop after the rows
// that are written out.
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"no arguments", {}, {}, "", kUsage, 2},
      {"one argument", {}, {"one"}, "", kUsage, 2},
      {"two names required", kAbc, {"one", "/S"}, "", "Two files required\n", 2},
      {"third name", kAbc, {"one", "two", "three"}, "", "More than two files\n", 2},
      {"option before a missing name", kAbc, {"one", "/X"}, "", "Invalid option \"/X\"\n", 2},

      {"edit script",
       kAbc,
       {"one", "two", "/S"},
       kScriptHeader + "Delete line 2:\r\nb\r\nInsert after line 2:\r\nx\r\n",
       "Working...\n\n",
       1},
      {"reversed edit script",
       kAbc,
       {"-s-", "one", "two"},
       kScriptHeader + "Insert after line 2:\r\nx\r\nDelete line 2:\r\nb\r\n",
       "Working...\n\n",
       1},
      {"difference file",
       kAbc,
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "Working...\n\n",
       1},
      {"composite file",
       kAbc,
       {"one", "/c", "two"},
       "1:     a\r\n$$$$$  {1} START  $$$$$\r\n2:     b\r\n$$$$$  {1} END  $$$$$\r\n"
       "$$$$$  {2} START  $$$$$\r\n2:     x\r\n$$$$$  {2} END  $$$$$\r\n3:     c\r\n",
       "Working...\n\n",
       1},
      {"script wins over composite",
       kAbc,
       {"one", "two", "/C", "/S"},
       kScriptHeader + "Delete line 2:\r\nb\r\nInsert after line 2:\r\nx\r\n",
       "Working...\n\n",
       1},
      {"script wins over differences",
       kAbc,
       {"one", "two", "/D", "/S-"},
       kScriptHeader + "Insert after line 2:\r\nx\r\nDelete line 2:\r\nb\r\n",
       "Working...\n\n",
       1},
      {"composite wins over differences",
       kAbc,
       {"one", "two", "/D", "/C"},
       "1:     a\r\n$$$$$  {1} START  $$$$$\r\n2:     b\r\n$$$$$  {1} END  $$$$$\r\n"
       "$$$$$  {2} START  $$$$$\r\n2:     x\r\n$$$$$  {2} END  $$$$$\r\n3:     c\r\n",
       "Working...\n\n",
       1},
      {"two changed blocks",
       {{"one", "a\nb\nc\nd\ne\n"}, {"two", "a\nx\nc\ne\n"}},
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n3 3 1 1\r\n",
       "Working....\n\n",
       1},
      {"insertion before the first line",
       {{"one", "b\n"}, {"two", "a\nb\n"}},
       {"one", "two", "/S"},
       kScriptHeader + "Insert after line 0:\r\na\r\n",
       "Working.\n\n",
       1},
      {"different one-line files",
       {{"one", "a"}, {"two", "b"}},
       {"one", "two", "/D"},
       "0 0 1 1\r\n1 0 2 1\r\n",
       "Working.\n\n",
       1},
      {"indentation printed as blanks",
       {{"one", "a\n\tb\n"}, {"two", "a\n"}},
       {"one", "two", "/S", "/T4"},
       kScriptHeader + "Delete line 2:\r\n    b\r\n",
       "Working.\n\n",
       1},
      {"a line with a NUL is written whole",
       {{"one", "a\n"}, {"two", std::string("a\n  x\0y\n", 8)}},
       {"one", "two", "/S"},
       kScriptHeader + std::string("Insert after line 1:\r\n  x\0y\r\n", 29),
       "Working.\n\n",
       1},

      {"files of empty lines only",
       {{"one", "\n"}, {"two", "\n\n"}},
       {"one", "two", "/D"},
       "1 1 2 1\r\n",
       "Working.\n\n",
       1},
      {"identical files",
       {{"one", "a\nb\n"}, {"two", "a\r\nb"}},
       {"one", "two", "/S"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"identical one-line files",
       {{"one", "a\n"}, {"two", "a"}},
       {"one", "two", "/C"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"files differing only in the first line",
       {{"one", "a\nb\n"}, {"two", "x\nb\n"}},
       {"one", "two", "/D"},
       "0 0 1 1\r\n1 0 2 1\r\n",
       "Working..\n\n",
       1},
      {"case differs without /K",
       {{"one", "abc\n"}, {"two", "ABC\n"}},
       {"one", "two", "/D"},
       "0 0 1 1\r\n1 0 2 1\r\n",
       "Working.\n\n",
       1},
      {"case ignored with /K",
       {{"one", "abc\n"}, {"two", "ABC\n"}},
       {"one", "two", "/D", "/k"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"indentation ignored with /I",
       {{"one", "    x\n"}, {"two", "x\n"}},
       {"one", "two", "/D", "/I"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"edit distance 0",
       kAbc,
       {"one", "two", "/E0", "/D"},
       "",
       "Working.\n\nMaximum edit distance of 0 exceeded\n",
       2},
      {"edit distance 1 against a changed line",
       kAbc,
       {"one", "two", "/E1", "/D"},
       "",
       "Working.\n\nMaximum edit distance of 1 exceeded\n",
       2},
      {"edit distance 2 against a changed line",
       kAbc,
       {"one", "two", "/E2", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "Working...\n\n",
       1},
      // A thousand lines with none in common: one search that meets in
      // iteration 1000, its dots in iterations 0, 160, ..., 960; with /E1500
      // it stops after iteration 750.
      {"many dots",
       {{"one", Repeat("a\n", 1000)}, {"two", Repeat("b\n", 1000)}},
       {"one", "two", "/D"},
       "0 0 1 1000\r\n1000 0 2 1000\r\n",
       "Working.......\n\n",
       1},
      {"many dots before the edit distance message",
       {{"one", Repeat("a\n", 1000)}, {"two", Repeat("b\n", 1000)}},
       {"one", "two", "/E1500", "/D"},
       "",
       "Working.....\n\nMaximum edit distance of 1500 exceeded\n",
       2},
      // Without an output option and with standard output not a terminal
      // the unified output is chosen: identical files write nothing.
      {"no terminal for the viewer, identical files",
       {{"one", "a\n"}, {"two", "a\n"}},
       {"one", "two", "/E0"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"edit distance 1 against one insertion",
       {{"one", "a\n"}, {"two", "a\nb\n"}},
       {"one", "two", "/E1", "/D"},
       "1 1 2 1\r\n",
       "Working.\n\n",
       1},

      {"file one missing",
       kAbc,
       {"none", "two"},
       "",
       "File or path name not found for file {0}/none\n",
       2},
      {"file two missing",
       kAbc,
       {"one", "nodir/two"},
       "",
       "File or path name not found for file {0}/nodir/two\n",
       2},
      {"file one's error comes first",
       {},
       {"none", "nodir/two"},
       "",
       "File or path name not found for file {0}/none\n",
       2},
      {"a directory",
       {{"one", "a\n"}, {"sub/x", "x\n"}},
       {"one", "sub"},
       "",
       "Unable to open file {0}/sub\n",
       2},
      {"empty file",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", ""}, {"two", "a\n"}},
       {"one", "two"},
       "",
       "File {0}/one is empty\n",
       2},
      {"file beginning with Ctrl-Z",
       {{"OSPREL.INI", "L YES\n"},
        {"one", "a\n"},
        {"two",
         "\x1a"
         "a\n"}},
       {"one", "two"},
       "",
       "File {0}/two is empty\n",
       2},
      {"line too long",
       {{"OSPREL.INI", "LIMITS YES\n"},
        {"one", "a\n" + std::string(2049, 'x') + "\n"},
        {"two", "a\n"}},
       {"one", "two"},
       "",
       "Line 2 in file {0}/one exceeds 2048 characters\n",
       2},
      {"too many lines",
       {{"OSPREL.INI", "LIMITS YES\n"}, {"one", Repeat("a\n", 16369)}, {"two", "a\n"}},
       {"one", "two"},
       "",
       "File {0}/one contains more than 16368 lines\n",
       2},
      {"composite at its limit",
       {{"OSPREL.INI", "LIMITS YES\n"},
        {"one", Repeat("a\n", 16367)},
        {"two", "b\n" + Repeat("a\n", 16367)}},
       {"one", "two", "/D"},
       "0 0 2 1\r\n",
       "Working.\n\n",
       1},
      {"composite too long",
       {{"OSPREL.INI", "LIMITS YES\n"},
        {"one", Repeat("a\n", 16368)},
        {"two", "b\n" + Repeat("a\n", 16367)}},
       {"one", "two", "/D"},
       "",
       "Working..\n\nComposite file contains more than 16368 lines\n",
       2},
  };
  // Two good names come first, so only the option can be at fault. The numbers fail by a leading
  // zero, a sign, trailing letters, a missing value, or a value outside the range: /T1 and /T65
  // lie just beside 2-64, and /E70000 is above 32736. The message must repeat the option as it was
  // typed.
  for (const char* option : {"/T08", "/T+8", "/T8x", "/T1", "/T65", "/T", "/E", "/E70000", "/E00",
                             "/S+", "-x", "/", "/25x"})
    cases.push_back({"invalid option",
                     kAbc,
                     {"one", "two", option},
                     "",
                     std::string("Invalid option \"") + option + "\"\n",
                     2});
  return cases;
}

// Runs each row and compares both streams and the status. The checks are EXPECT, so a failing row
// doesn't keep the later ones from running.
TEST(Cli, EveryCaseGivesItsOutputMessageAndStatus) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that an OSPREL.INI with LIMITS YES or a file of an earlier
    // case can't change the next run.
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    RunResult result = RunOsprel(c.arguments, dir.path());
    std::string message = c.message;
    // Only messages carry "{0}". Expand() fills in the full names of one and two and doesn't know
    // this mark.
    for (size_t at; (at = message.find("{0}")) != std::string::npos;)
      message.replace(at, 3, dir.path());
    EXPECT_EQ(result.out, Expand(c.out, dir.path()));
    // Message() also checks that the banner came first, so each row tests the banner as well.
    EXPECT_EQ(Message(result.err), message);
    EXPECT_EQ(result.status, c.status);
  }
}

// /Q and QUIET leave standard error to the messages: no banner before them
// or before the usage text, no progress text. Standard output is unchanged.
TEST(Cli, QuietLeavesOnlyTheMessages) {
  struct QuietCase {
    const char* name;
    // A null pointer writes no file.
    const char* ini;  // OSPREL.INI in the current directory, or none
    std::vector<std::string> arguments;
    std::string err;  // all of standard error; "{0}" is the directory
    int status;
  };
  // With no OSPREL.INI here, no QUIET can take the banner from the run that it is measured from.
  const TempDir empty;
  // Without arguments the binary writes the banner and then the usage text, so what stands before
  // the last kUsage.size() bytes is the banner.
  const std::string usage = RunOsprel({}, empty.path()).err;
  ASSERT_EQ(usage.rfind("Osprel, Version 1.40\n", 0), 0u) << usage;
  const std::string kBanner = usage.substr(0, usage.size() - kUsage.size());
  // The two rows with an error in OSPREL.INI show that QUIET works from the moment it is read: in
  // "QUIET 7" the error comes after it and has no banner, in "7 QUIET" the error comes first and
  // the banner is still written. After "--", /Q is a file name, so the banner stays there too.
  const QuietCase cases[] = {
      {"/Q", nullptr, {"one", "two", "/Q", "/S"}, "", 1},
      {"-q before the names", nullptr, {"-q", "one", "two", "/S"}, "", 1},
      {"QUIET", "QUIET\n", {"one", "two", "/S"}, "", 1},
      {"an abbreviation of QUIET", "tabw 4 q\n", {"one", "two", "/S"}, "", 1},
      {"identical files", nullptr, {"one", "one", "/Q", "/D"}, "Files are identical\n", 0},
      {"an error",
       nullptr,
       {"one", "none", "/Q"},
       "File or path name not found for file {0}/none\n",
       2},
      {"an option error", nullptr, {"one", "two", "/Q", "/X"}, "Invalid option \"/X\"\n", 2},
      {"the usage text", nullptr, {"/Q"}, kUsage, 2},
      {"the usage text with QUIET", "QUIET", {}, kUsage, 2},
      {"an error in the file after QUIET",
       "QUIET 7",
       {"one", "two"},
       "Command expected on line 1 in file {0}/OSPREL.INI\n",
       2},
      {"an error in the file before QUIET",
       "7 QUIET",
       {"one", "two"},
       kBanner + "Command expected on line 1 in file {0}/OSPREL.INI\n",
       2},
      {"/Q after -- is a name",
       nullptr,
       {"one", "--", "/Q"},
       kBanner + "File or path name not found for file /Q\n",
       2},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : kAbc) dir.Write(name, bytes);
    // The text goes in as given, also without a line end at its close, as in "QUIET".
    if (c.ini != nullptr) dir.Write("OSPREL.INI", c.ini);
    RunResult result = RunOsprel(c.arguments, dir.path());
    std::string err = c.err;
    for (size_t at; (at = err.find("{0}")) != std::string::npos;) err.replace(at, 3, dir.path());
    // Compared directly and not through Message(), which would fail for want of a banner.
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.status, c.status);
    // Every row with status 1 compares kAbc with a plain /S, so one expected script serves them
    // all. A new row with status 1 has to ask for the same output.
    if (c.status == 1) {
      EXPECT_EQ(result.out,
                Expand(kScriptHeader + "Delete line 2:\r\nb\r\nInsert after line 2:\r\nx\r\n",
                       dir.path()));
    }
  }
}

// The forms a Linux command line needs beside the options: absolute names,
// "--", "-" for standard input, process substitution, --help and --version.
// `shell`, when given, runs the binary as "$0" with the arguments as "$@";
// "{0}" in an argument is the test's directory.
struct LinuxCase {
  const char* name;
  // With a null pointer the binary is started directly.
  const char* shell;
  std::vector<std::string> arguments;
  // Compared as it stands, without Expand(). The rows that compare files use /D, whose output
  // holds no file names.
  std::string out;
  std::string message;  // after the banner; "(none)": nothing at all on standard error
  int status;
};

// In "standard input from where it stands" the shell's read takes the line "a", so file one is
// only "b" and "c". Against a, x, c that is one deletion, "0 0 1 1", and two insertions, "1 0 2
// 2"; a program that went back to the start of the input would give the usual kAbc result instead.
const LinuxCase kLinuxCases[] = {
    {"absolute names",
     nullptr,
     {"{0}/one", "{0}/two", "/D"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"an absolute name among options",
     nullptr,
     {"/D", "{0}/one", "two"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"-- ends the options",
     nullptr,
     {"/D", "--", "-x", "two"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"an option after -- is a name",
     nullptr,
     {"--", "one", "/D"},
     "",
     "File or path name not found for file /D\n",
     2},
    {"process substitution",
     "exec \"$0\" <(printf 'a\\nb\\nc\\n') <(printf 'a\\nx\\nc\\n') \"$@\"",
     {"/D"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"standard input from a pipe",
     "printf 'a\\nb\\nc\\n' | exec \"$0\" \"$@\"",
     {"-", "two", "/D"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"standard input as file two",
     "exec \"$0\" \"$@\" <two",
     {"one", "-", "/D"},
     "1 1 1 1\r\n2 1 2 1\r\n",
     "Working...\n\n",
     1},
    {"standard input from where it stands",
     "{ read first; exec \"$0\" \"$@\"; } <one",
     {"-", "two", "/D"},
     "0 0 1 1\r\n1 0 2 2\r\n",
     "Working..\n\n",
     1},
    {"standard input is a directory",
     "exec \"$0\" \"$@\" </",
     {"-", "two", "/D"},
     "",
     "Unable to open file -\n",
     2},
    {"standard input twice",
     nullptr,
     {"-", "-"},
     "",
     "Standard input can be only one of the files\n",
     2},
    {"--version", nullptr, {"--version"}, "Osprel, Version 1.40\n", "(none)", 0},
    {"--version among names",
     nullptr,
     {"one", "--version", "two"},
     "Osprel, Version 1.40\n",
     "(none)",
     0},
    {"--version after -- is a name",
     nullptr,
     {"one", "--", "--version"},
     "",
     "File or path name not found for file {0}/--version\n",
     2},
    {"/T1 is still an option", nullptr, {"one", "two", "/T1"}, "", "Invalid option \"/T1\"\n", 2},
};

TEST(Cli, LinuxFormsOfTheCommandLine) {
  for (const LinuxCase& c : kLinuxCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("one", kAbc.at("one"));
    dir.Write("two", kAbc.at("two"));
    // A copy of one under a name that looks like an option. Given after "--" it must yield the
    // kAbc differences, whereas before it "-x" is an invalid option.
    dir.Write("-x", kAbc.at("one"));
    std::vector<std::string> arguments = c.arguments;
    // Only a mark at the start of an argument is replaced, which is enough for absolute names.
    for (std::string& argument : arguments)
      if (argument.rfind("{0}", 0) == 0) argument.replace(0, 3, dir.path());
    // After -c and the script, bash takes the next word as $0 and the rest as "$@", so the
    // binary's path lands in $0. It has to be bash, since a plain POSIX shell need not know
    // process substitution.
    const std::vector<std::string> launcher =
        c.shell == nullptr ? std::vector<std::string>{}
                           : std::vector<std::string>{"/bin/bash", "-c", c.shell};
    RunResult result = RunOsprelThrough(launcher, arguments, dir.path());
    EXPECT_EQ(result.out, c.out);
    std::string message = c.message;
    for (size_t at; (at = message.find("{0}")) != std::string::npos;)
      message.replace(at, 3, dir.path());
    // Message() expects a banner, so a run that must leave standard error empty is checked apart.
    if (message == "(none)") {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(Message(result.err), message);
    }
    EXPECT_EQ(result.status, c.status);
  }
}

// Asked for, the usage text goes to standard output with status 0; for missing names it goes to
// standard error with status 2. What --help adds after it is only sampled, so its wording can
// change as long as these parts remain.
TEST(Cli, HelpIsTheUsageTextWithTheLinuxFormsAndTheKeys) {
  TempDir dir;
  RunResult result = RunOsprel({"--help"}, dir.path());
  // rfind() with position 0 can match only at the start, so this checks that the output begins
  // with the usage text.
  EXPECT_EQ(result.out.rfind(kUsage, 0), 0u) << result.out;
  for (const char* part :
       {"\n\t  --      ", "\n\t  -       ", "Alt-N", "F3", "\nLimits    None", "LIMITS YES"})
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, NamesAreCompletedMadeAbsoluteAndKeepTheirCase) {
  struct NameCase {
    std::vector<std::string> arguments;
    std::string one, two;  // relative to the directory
  };
  const NameCase cases[] = {
      {{"old/", "src/Prog.C"}, "old/Prog.C", "src/Prog.C"},
      {{"Prog.C", "save/"}, "Prog.C", "save/Prog.C"},
      {{"*.bak", "src/Prog.C"}, "Prog.bak", "src/Prog.C"},
      {{"Prog.C", "save/*"}, "Prog.C", "save/Prog"},
      {{"a.tar.gz", "*.old"}, "a.tar.gz", "a.tar.old"},
      {{"./sub/../Prog.C", "src//./Prog.C"}, "Prog.C", "src/Prog.C"},
      {{"MyDir/README.TXT", "b"}, "MyDir/README.TXT", "b"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    TempDir dir;
    // The two files must differ, because identical ones write no header to read the names from.
    dir.Write(c.one, "a\n");
    dir.Write(c.two, "b\n");
    // Makes the directory sub, which "./sub/../Prog.C" passes through.
    dir.Write("sub/.keep", "");
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("/S");
    RunResult result = RunOsprel(arguments, dir.path());
    std::string base = dir.path() + "/";
    // The header ends at the first empty line; the script after it doesn't matter here.
    EXPECT_EQ(result.out.substr(0, result.out.find("\r\n\r\n")),
              "File one:  " + base + c.one + "\r\nFile two:  " + base + c.two);
    EXPECT_EQ(result.status, 1) << result.err;
  }
}

// A name is opened as the shell would open it: with `link` standing for
// other/sub, link/../a.txt is other/a.txt, and the name shown says so.
TEST(Cli, ASymbolicLinkBeforeDotDotIsFollowed) {
  TempDir dir;
  dir.Write("other/sub/.keep", "");
  // The contents tell which file was opened. Only other/a.txt differs from b.txt, so if link/..
  // were shortened to the test's directory, a.txt would be read, the files would be identical, and
  // both the header and status 1 would be missing.
  dir.Write("other/a.txt", "x\n");
  dir.Write("a.txt", "y\n");
  dir.Write("b.txt", "y\n");
  // The target is relative to the directory that holds the link, so it points to other/sub inside
  // the test's directory.
  ASSERT_EQ(symlink("other/sub", (dir.path() + "/link").c_str()), 0);
  RunResult result = RunOsprel({"link/../a.txt", "b.txt", "/S"}, dir.path());
  const std::string base = dir.path() + "/";
  EXPECT_EQ(result.out.substr(0, result.out.find("\r\n\r\n")),
            "File one:  " + base + "other/a.txt\r\nFile two:  " + base + "b.txt");
  EXPECT_EQ(result.status, 1) << result.err;
}

// From a directory whose absolute name is longer than PATH_MAX the files
// are still read, and their names are shown as given.
TEST(Cli, NamesTooLongToBeMadeAbsoluteAreKept) {
  TempDir dir;
  // 200 characters stay below the 255 that Linux file systems commonly allow for one name, while
  // 25 levels of 201 with their slashes add 5025 characters to the path.
  const std::string component(200, 'd');
  std::string script;
  // The shell goes down one level at a time, since a single path of the full length would be
  // refused by the system.
  for (int level = 0; level < 25; ++level)
    script += "/bin/mkdir " + component + " && cd " + component + " && ";
  // Stops the test if the path isn't long enough to exceed the limit, as it would then prove
  // nothing.
  ASSERT_GT((dir.path().size() + 1) + 25 * (component.size() + 1), static_cast<size_t>(PATH_MAX));
  script += "printf 'a\\nb\\n' >F.txt && printf 'a\\nc\\n' >g.txt && exec \"$0\" \"$@\"";
  RunResult result =
      RunOsprelThrough({"/bin/bash", "-c", script}, {"F.txt", "g.txt", "/S"}, dir.path());
  EXPECT_EQ(result.out.substr(0, result.out.find("\r\n\r\n")),
            "File one:  F.txt\r\nFile two:  g.txt");
  EXPECT_EQ(result.status, 1) << result.err;
  // Too deep for the paths of std::filesystem; rm walks it by handles.
  EXPECT_EQ(std::system(("rm -rf '" + dir.path() + "/" + component + "'").c_str()), 0);
}

// The memory a file takes follows what is read of it, not its size on disk:
// a 4 GiB file whose Ctrl-Z comes after two lines is two lines.
TEST(Cli, AHugeFileEndsAtItsCtrlZ) {
  TempDir dir;
  const std::string path = dir.Write("one", "a\nb\n\x1a");
  // Lengthens the file without writing the data: after the Ctrl-Z come only zeros, which take no
  // room on file systems with sparse files. The shift is done in off_t because 4 << 30 doesn't fit
  // an int.
  ASSERT_EQ(truncate(path.c_str(), off_t{4} << 30), 0);
  dir.Write("two", "a\nc\n");
  RunResult result = RunOsprel({"one", "two", "/D"}, dir.path());
  EXPECT_EQ(result.out, "1 1 1 1\r\n2 1 2 1\r\n");
  EXPECT_EQ(result.status, 1) << result.err;
  // 256 << 10 KiB is 256 MiB, a sixteenth of the file's size.
  EXPECT_LT(result.peakKiB, 256L << 10) << "a 4 GiB file's size must not decide the memory";
}

// Nothing of a name in a message can steer the terminal: control bytes
// show as escapes, while UTF-8 letters stay as they are.
TEST(Cli, MessagesShowTheControlBytesOfNamesAsEscapes) {
  TempDir dir;
  RunResult result =
      RunOsprel({"nosuch\x1b]0;TITLE\x07\x7f", "caf\xc3\xa9\xc2\x9b\x9b\x01\n"}, dir.path());
  // Neither file exists, and file one's error comes first, so only the first name is shown. Escape
  // appears as \e, the other control bytes as \x and two digits.
  EXPECT_EQ(Message(result.err), "File or path name not found for file " + dir.path() +
                                     "/nosuch\\e]0;TITLE\\x07\\x7f\n");
  // No file named one exists here either, but the option is refused before a file is opened.
  result = RunOsprel({"one", "/\x1b[2J"}, dir.path());
  EXPECT_EQ(Message(result.err), "Invalid option \"/\\e[2J\"\n");
  // A C1 control in an overlong form, a surrogate and a character past
  // U+10FFFF are not characters either.
  result = RunOsprel({"one", "/\xe0\x82\x9b[2J\xed\xa0\x80\xf4\x90\x80\x80"}, dir.path());
  // The bytes are E0 82 9B for U+009B in three bytes instead of two, ED A0 80 for U+D800, and F4
  // 90 80 80 for U+110000. Every byte of such a sequence is escaped on its own, while "[2J" after
  // the first stays plain text.
  EXPECT_EQ(Message(result.err),
            "Invalid option \"/\\xe0\\x82\\x9b[2J\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\"\n");
  // File one has to exist now, so that the run gets as far as the error for file two.
  dir.Write("\x1b[31m", "a\n");
  result = RunOsprel({"\x1b[31m", "caf\xc3\xa9\xc2\x9b\x9b\x01\n"}, dir.path());
  // The letter C3 A9 stays, but C2 9B is well-formed UTF-8 for a control character and is escaped,
  // like the lone 9B. The newline within the name shows as \x0a; the one that ends the message
  // stays.
  EXPECT_EQ(Message(result.err), "File or path name not found for file " + dir.path() +
                                     "/caf\xc3\xa9\\xc2\\x9b\\x9b\\x01\\x0a\n");
  EXPECT_EQ(result.status, 2);
}

// To a pipe or a file the names in the /S header and the /C markers go as
// their bytes, whatever they hold (on a terminal they show with '?').
TEST(Cli, NamesInBatchOutputsKeepTheirBytesOffTheTerminal) {
  TempDir dir;
  const std::string name = "x\x1b]0;t\x07\nz";
  dir.Write(name, "a\n");
  dir.Write("two", "b\n");
  const std::string path = dir.path() + "/" + name;
  RunResult result = RunOsprel({name, "two", "/S"}, dir.path());
  // 11 is the length of "File one:  ", and 2 that of the line end. The piece is cut by length
  // because the name holds a newline itself, so the first line end isn't the end of the header
  // line.
  EXPECT_EQ(result.out.substr(0, 11 + path.size() + 2), "File one:  " + path + "\r\n");
  result = RunOsprel({name, "two", "/C"}, dir.path());
  EXPECT_NE(result.out.find("$$$$$  " + path + " START  $$$$$\r\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.status, 1);
}

// Neither name has anything to give the other's '*', so the first is looked up as it was typed and
// reported missing.
TEST(Cli, StarAgainstStarChangesNothing) {
  TempDir dir;
  RunResult result = RunOsprel({"*x", "*.c"}, dir.path());
  EXPECT_EQ(Message(result.err), "File or path name not found for file " + dir.path() + "/*x\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, ProgressDotsFollowEverySearchCall) {
  // Many scattered changes give many calls, each writing its first dot.
  TempDir dir;
  dir.Write("one", NumberedLines("line ", 400));
  std::string two;
  for (int i = 1; i <= 400; ++i)
    two += (i % 7 == 0 ? "changed " : "line ") + std::to_string(i) + "\n";
  dir.Write("two", two);
  RunResult result = RunOsprel({"one", "two", "/D"}, dir.path());
  std::string message = Message(result.err);
  ASSERT_EQ(message.rfind("Working.", 0), 0u) << message;
  EXPECT_EQ(message.substr(message.size() - 2), "\n\n");
  // Message() has removed the banner, whose "1.40" would otherwise add a dot to the count.
  size_t dots = std::count(message.begin(), message.end(), '.');
  EXPECT_GT(dots, 57u) << "at least one call per changed line";
  // "Working" is 7 characters long, so from position 7 on there may be only dots up to the two
  // closing newlines.
  EXPECT_EQ(message.find_first_not_of('.', 7), message.size() - 2);
}

// Two files of the same bytes, or one file named twice, end the run without
// a search (under LIMITS YES once loaded, else before); the same file as
// standard input is read apart from file one's bytes and searched. All must
// end alike: the same progress line, message and status for every output,
// with the distance bound, quiet, and the progress text turned off.
TEST(Cli, FilesOfTheSameBytesEndAsTheSearchEndsThem) {
  // The edges of what counts as a line: nothing at all, a Ctrl-Z alone, a last line without its
  // end, empty lines, blanks around text with CR LF and Ctrl-Z, and a file of many lines.
  const std::string texts[] = {
      "", "\x1a", "a", "a\n", "\n\n", "\tx\t \r\n\x1a\n", NumberedLines("line ", 3000)};
  const std::vector<std::string> options[] = {
      {"/D"}, {"/S"}, {"/C"}, {"/E0", "/D"}, {"/Q", "/D"}, {"/D", "/K", "/I", "/T64"}};
  const std::string limits = "LIMITS YES\n";
  for (const std::string& text : texts) {
    for (const std::string& configuration : {std::string(), std::string("WORKING NO\n"), limits}) {
      TempDir dir;
      dir.Write("one", text);
      dir.Write("two", text);
      dir.Write("OSPREL.INI", configuration);
      for (const std::vector<std::string>& option : options) {
        // Twelve characters are enough to tell the texts apart and keep the 3000 lines out of the
        // trace; PrintToString() makes the control bytes readable.
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 12)) + " " + configuration +
                     testing::PrintToString(option));
        // Adds the options after the names, so that all three runs of a round differ only in how
        // file two is given.
        auto run = [&](std::vector<std::string> arguments, const char* shell) {
          arguments.insert(arguments.end(), option.begin(), option.end());
          const std::vector<std::string> launcher =
              shell == nullptr ? std::vector<std::string>{}
                               : std::vector<std::string>{"/bin/sh", "-c", shell};
          return RunOsprelThrough(launcher, arguments, dir.path(), {"PATH=" + dir.path()});
        };
        // The reference run. Standard input carries the bytes of two, equal to those of one, and
        // the runs below must match it in output, message and status.
        const RunResult searched = run({"one", "-"}, "exec \"$0\" \"$@\" <two");
        // Under LIMITS YES an empty file is an error, so status 0 can't be asked of every text
        // there. The comparison with the reference run still holds for it.
        if (configuration != limits) {
          EXPECT_EQ(searched.status, 0) << searched.err;
        }
        for (const RunResult& same : {run({"one", "two"}, nullptr), run({"one", "one"}, nullptr)}) {
          EXPECT_EQ(same.out, searched.out);
          EXPECT_EQ(same.err, searched.err);
          EXPECT_EQ(same.status, searched.status);
        }
      }
    }
  }
}

TEST(Cli, AccessDeniedForAnUnreadableFile) {
  TempDir dir;
  dir.Write("one", "a\n");
  std::string two = dir.Write("two", "b\n");
  // Lets any user enter the directory. If nobody couldn't, the run would already fail at file one
  // and not at the file under test.
  chmod(dir.path().c_str(), 0755);
  chmod(two.c_str(), 0);
  std::vector<std::string> launcher;
  // As root without setpriv the file would be readable and the expected message couldn't appear,
  // so the test is skipped.
  if (!LauncherWithoutRoot(launcher)) GTEST_SKIP() << "needs setpriv to drop root";
  RunResult result = RunOsprelThrough(launcher, {"one", "two"}, dir.path());
  EXPECT_EQ(Message(result.err), "Access denied for file " + dir.path() + "/two\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, NoMoreFileHandles) {
  TempDir dir;
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
#if OSPRELP_STATIC
  // Nothing is loaded before main: the three standard streams are all the
  // handles the limit leaves.
  RunResult result =
      RunOsprelThrough({"/usr/bin/prlimit", "--nofile=3"}, {"one", "two"}, dir.path());
#else
  // The dynamic loader needs a handle for each library, so the preloaded
  // filler takes the rest once they are loaded. The sanitizers' exit checks
  // need handles of their own.
  RunResult result = RunOsprelThrough({"/usr/bin/prlimit", "--nofile=256", "/usr/bin/env",
                                       std::string("LD_PRELOAD=") + FILL_HANDLES_LIBRARY},
                                      {"one", "two"}, dir.path(),
                                      {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
#endif
  EXPECT_EQ(Message(result.err), "No more file handles available\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, ReadError) {
  // Reading this file at offset 0 fails: nothing is mapped at address 0. A
  // name that begins with '/' is an option, so it is reached relatively.
  TempDir dir;
  dir.Write("two", "b\n");
  // One "../" for each slash leads from the directory to the root: /tmp/t has two and gives
  // "../../".
  std::string up;
  for (char c : dir.path())
    if (c == '/') up += "../";
  RunResult result = RunOsprel({up + "proc/self/mem", "two"}, dir.path());
  // The message shows the absolute name with the ".." steps worked out, not the name as it was
  // given.
  EXPECT_EQ(Message(result.err), "Read error for file /proc/self/mem\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, AFailedWriteIsAnError) {
  TempDir dir;
  // The files must differ: identical ones write nothing to standard output, and no write could
  // fail.
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
  // On Linux every write to /dev/full fails as on a full disk. The redirection touches standard
  // output alone, so the message still arrives on standard error.
  RunResult result = RunOsprelThrough({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"},
                                      {"one", "two", "/C"}, dir.path());
  EXPECT_EQ(Message(result.err), "Working.\n\nWrite error for standard output\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings don't fit a data limit";
#endif
  TempDir dir;
  // 16000 lines of 1001 bytes are 16016000 bytes, twice the data limit of 8000000 set below. Both
  // the line count and the line length stay under the limits of 16368 and 2048, so those can't be
  // what ends the run.
  dir.Write("one", Repeat(std::string(1000, 'x') + "\n", 16000));
  dir.Write("two", "b\n");
  RunResult result =
      RunOsprelThrough({"/usr/bin/prlimit", "--data=8000000"}, {"one", "two"}, dir.path());
  // No "Working" stands before the message, so the run has to end before the search begins.
  EXPECT_EQ(Message(result.err), "Out of memory\n");
  EXPECT_EQ(result.status, 2);
}

}  // namespace
