// OSPREL.INI as a user meets it: found in the current directory or along
// PATH, its values acting on the run, its messages naming line and file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_binary.h"

namespace {

using namespace cli;

// One run of the binary, filled by position in Cases(). The test writes ini and files into a fresh
// directory, runs there with arguments, and compares standard output, standard error and exit
// status. The directory's name isn't known until then, so expected texts carry placeholders. out
// and message are both strings: swapping them in a row still compiles.
struct IniCase {
  const char* name;
  std::string ini;                           // the file in the current directory
  std::map<std::string, std::string> files;  // one and two
  std::vector<std::string> arguments;
  std::string out;      // "{1}" and "{2}": the full names of one and two
  std::string message;  // "{ini}": the path the file was found under
  int status;
};

const std::map<std::string, std::string> kAbc = {{"one", "a\nb\nc\n"}, {"two", "a\nx\nc\n"}};
// The tab opens its line, so the tab width can be read off as the blanks before b: four for
// TABWIDTH 4, two for /T2.
const std::map<std::string, std::string> kTab = {{"one", "a\n\tb\n"}, {"two", "a\n"}};
// What /S prints before the changes. The placeholders are still in it when it's joined to a case's
// out, and are filled in with the rest.
const std::string kScriptHeader = "File one:  {1}\r\nFile two:  {2}\r\n\r\n";

// Replaces every occurrence of from, left to right. from must not be empty: an empty one matches
// at every position and the loop never ends.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains from isn't
  // replaced again. With "{1} END {1}" and "/t/one", the first match is at 0, the search goes on
  // at 6 and finds the second at 11.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::vector<IniCase> Cases() {
  // Longer than 512 bytes, yet accepted: behind "ONESTART '" it fills bytes 10 to 609, so it
  // closes long before the window has to slide.
  const std::string longString(600, 'x');
  // The window slides when the scan reaches byte 4608; a string opened at
  // byte 4000 is then still open and began more than 512 bytes before.
  const std::string openAcrossSlide =
      "TABSOUT\n" + std::string(4000 - 8, ' ') + "ONESTART '" + std::string(700, 'y') + "'\n";
  // In openAcrossSlide, "TABSOUT\n" takes 8 bytes, so the blanks put ONESTART at byte 4000 and its
  // quote at 4009. The 700 letters run to byte 4709; at 4608 the string is 599 bytes old and still
  // open. In the last row the empty message shows two things: WORKING NO behind the semicolon is
  // applied, and TRAILING MAYBE behind the \x1a isn't read.
  return {
      // Every message, with the line it names.
      {"a number where a command belongs",
       "\n\n7\n",
       kAbc,
       {"one", "two"},
       "",
       "Command expected on line 3 in file {ini}\n",
       2},
      {"YES where a command belongs",
       "CASE YES",
       kAbc,
       {"one", "two"},
       "",
       "Command expected on line 1 in file {ini}\n",
       2},
      {"a string where a command belongs",
       "BLACK\n'x'",
       kAbc,
       {"one", "two"},
       "",
       "Command expected on line 2 in file {ini}\n",
       2},
      {"an abbreviation too short",
       "TABSOUT\nTAB 4",
       kAbc,
       {"one", "two"},
       "",
       "Invalid command \"TAB\" on line 2 in file {ini}\n",
       2},
      {"a string missing, found lines later",
       "ONESTART\n\n\nHEIGHT 25",
       kAbc,
       {"one", "two"},
       "",
       "String expected on line 1 in file {ini}\n",
       2},
      {"numbers missing at the end of the file",
       "\nATTRIBUTES 7 112 15\n\n",
       kAbc,
       {"one", "two"},
       "",
       "Number expected on line 2 in file {ini}\n",
       2},
      {"YES or NO missing",
       "SHADOW\nTABSOUT",
       kAbc,
       {"one", "two"},
       "",
       "\"YES\" or \"NO\" expected on line 1 in file {ini}\n",
       2},
      {"six digits",
       "HEIGHT 25\nHEIGHT\n000043",
       kAbc,
       {"one", "two"},
       "",
       "Invalid number \"000043\" on line 3 in file {ini}\n",
       2},
      {"a height that can't be",
       "HEIGHT 44",
       kAbc,
       {"one", "two"},
       "",
       "Invalid number \"44\" on line 1 in file {ini}\n",
       2},
      {"an attribute above 255",
       "ATTRIBUTES 7 112 15 256 1 1 1",
       kAbc,
       {"one", "two"},
       "",
       "Invalid number \"256\" on line 1 in file {ini}\n",
       2},
      {"a string open across a slide",
       openAcrossSlide,
       kAbc,
       {"one", "two"},
       "",
       "Token too long on line 2 in file {ini}\n",
       2},
      {"a string not closed on its line",
       "\r\nONESTART \"abc\r\nx\"",
       kAbc,
       {"one", "two"},
       "",
       "End of line or end of file reached before closing quote on line 2 in file {ini}\n",
       2},

      // Values acting on the run, and the command line over the file.
      {"markers reach the composite",
       "ones '<< fileone' ONEE \">>\" TWOS '\"filetwo\"' twoe ''",
       kAbc,
       {"one", "two", "/C"},
       "1:     a\r\n<< {1}\r\n2:     b\r\n>>\r\n\"{2}\"\r\n2:     x\r\n\r\n3:     c\r\n",
       "Working...\n\n",
       1},
      {"a 600-character marker inside the first window",
       "ONESTART '" + longString + "'",
       kAbc,
       {"one", "two", "/C"},
       "1:     a\r\n" + longString +
           "\r\n2:     b\r\n$$$$$  {1} END  $$$$$\r\n$$$$$  {2} START  $$$$$\r\n"
           "2:     x\r\n$$$$$  {2} END  $$$$$\r\n3:     c\r\n",
       "Working...\n\n",
       1},
      {"tab width from the file",
       "TABWIDTH 4",
       kTab,
       {"one", "two", "/S"},
       kScriptHeader + "Delete line 2:\r\n    b\r\n",
       "Working.\n\n",
       1},
      {"tab width from the command line wins",
       "tabw=4",
       kTab,
       {"one", "two", "/S", "/T2"},
       kScriptHeader + "Delete line 2:\r\n  b\r\n",
       "Working.\n\n",
       1},
      {"IGNORE holds without /I",
       "IGNORE",
       {{"one", "    x\n"}, {"two", "x\n"}},
       {"one", "two", "/D"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"CASE holds without /K",
       "C",
       {{"one", "abc\n"}, {"two", "ABC\n"}},
       {"one", "two", "/D"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"trailing blanks kept",
       "TRAILING NO",
       {{"one", "a  \n"}, {"two", "a\n"}},
       {"one", "two", "/D"},
       "0 0 1 1\r\n1 0 2 1\r\n",
       "Working.\n\n",
       1},
      {"trailing blanks removed by default",
       "",
       {{"one", "a  \n"}, {"two", "a\n"}},
       {"one", "two", "/D"},
       "",
       "Working.\n\nFiles are identical\n",
       0},
      {"no progress text",
       "working no",
       kAbc,
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "",
       1},
      {"the viewer's settings are taken silently",
       "HEIGHT 0043 BLACKANDWHITE SHADOW Yes ATTRIBUTES 7 112 15 7 112 112 15 TABSOUT\n"
       "SNOWCONTROL YES EXPANDED NO EXTENDED YES ;WORKING NO \x1a TRAILING MAYBE",
       kAbc,
       {"one", "two", "/D"},
       "1 1 1 1\r\n2 1 2 1\r\n",
       "",
       1},
  };
}

// Each case gets its own directory, so no file is left over for the next. The checks are EXPECTs,
// so a failing case doesn't keep the later ones from running.
TEST(CliConfiguration, EveryCaseGivesItsOutputMessageAndStatus) {
  for (const IniCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    // Written even when c.ini is empty: the case for the default trailing blanks runs with an
    // empty file, not without one.
    dir.Write("OSPREL.INI", c.ini);
    RunResult result = RunOsprel(c.arguments, dir.path());
    const std::string one = dir.path() + "/one", two = dir.path() + "/two";
    EXPECT_EQ(result.out, Replace(Replace(c.out, "{1}", one), "{2}", two));
    EXPECT_EQ(Message(result.err), Replace(c.message, "{ini}", dir.path() + "/OSPREL.INI"));
    EXPECT_EQ(result.status, c.status);
  }
}

// WORKING NO in one file and not in another tells which file was read.
TEST(CliConfiguration, CurrentDirectoryFirstThenPathInOrder) {
  // A run whose progress text tells which file was read: it's missing when a WORKING NO file was
  // found and applied.
  struct Search {
    const char* name;
    std::vector<std::string> inis;   // directories holding an OSPREL.INI with WORKING NO
    std::vector<std::string> plain;  // directories holding an OSPREL.INI with WORKING YES
    std::string path;                // PATH, "{d}" standing for the directory
    // Whether the progress text is expected: true for a WORKING YES file and also when no file is
    // found, since that is the default.
    bool working;
  };
  // In "PATH in order", the two empty entries and a give no file, b is found despite its trailing
  // slash, and its WORKING NO counts because c, with WORKING YES, comes later.
  const Search searches[] = {
      {"none anywhere", {}, {}, "{d}/a:{d}/b", true},
      {"the current directory's", {}, {"."}, "{d}/a", true},
      {"current directory before PATH", {"a"}, {"."}, "{d}/a", true},
      {"PATH when the current directory has none", {"a"}, {}, "{d}/a", false},
      {"PATH in order", {"b"}, {"c"}, "::{d}/a:{d}/b/:{d}/c", false},
      {"a directory named OSPREL.INI doesn't count", {"b"}, {}, "{d}/x:{d}/b", false},
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    dir.Write("one", "a\n");
    dir.Write("two", "b\n");
    // A file inside it makes x/OSPREL.INI a directory. It's there in every case, but only the last
    // one has x on its PATH.
    dir.Write("x/OSPREL.INI/inside", "");
    // "." gives "./OSPREL.INI", the file in the current directory.
    for (const std::string& d : s.inis) dir.Write(d + "/OSPREL.INI", "WORKING NO");
    for (const std::string& d : s.plain) dir.Write(d + "/OSPREL.INI", "WORKING YES");
    RunResult result =
        RunOsprel({"one", "two", "/D"}, dir.path(), {"PATH=" + Replace(s.path, "{d}", dir.path())});
    EXPECT_EQ(Message(result.err), s.working ? "Working.\n\n" : "");
    // The files differ whatever the configuration says, so any other status means that the run
    // itself failed.
    EXPECT_EQ(result.status, 1) << result.err;
  }
}

// After the current directory and before PATH: $XDG_CONFIG_HOME/osprel, or
// ~/.config/osprel when XDG_CONFIG_HOME is unset, empty or relative. WORKING
// NO stands in the file that should be read, WORKING YES in the others.
TEST(CliConfiguration, TheUsersDirectoryAfterTheCurrentOneAndBeforePath) {
  // Here the file to be read is the silent one; reading another, or none, brings the progress text
  // back.
  struct Search {
    const char* name;
    std::string read;                // the directory whose file should be read
    std::vector<std::string> other;  // directories holding a file that is passed over
    // Entries added to HOME and PATH, with "{d}" standing for the directory.
    std::vector<std::string> environment;
  };
  // The rows with an empty or relative XDG_CONFIG_HOME put a WORKING YES file in xdg/osprel. The
  // value "xdg" would lead there from the current directory, so a run that accepted it would print
  // its progress text.
  const Search searches[] = {
      {"~/.config/osprel", "home/.config/osprel", {"path"}, {}},
      {"XDG_CONFIG_HOME",
       "xdg/osprel",
       {"home/.config/osprel", "path"},
       {"XDG_CONFIG_HOME={d}/xdg"}},
      {"an empty XDG_CONFIG_HOME", "home/.config/osprel", {"xdg/osprel"}, {"XDG_CONFIG_HOME="}},
      {"a relative XDG_CONFIG_HOME",
       "home/.config/osprel",
       {"xdg/osprel"},
       {"XDG_CONFIG_HOME=xdg"}},
      {"the current directory first",
       ".",
       {"home/.config/osprel", "xdg/osprel"},
       {"XDG_CONFIG_HOME={d}/xdg"}},
      {"PATH when the user has none", "path", {}, {}},
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    dir.Write("one", "a\n");
    dir.Write("two", "b\n");
    dir.Write(s.read + "/OSPREL.INI", "WORKING NO");
    for (const std::string& d : s.other) dir.Write(d + "/OSPREL.INI", "WORKING YES");
    // Set for every row, so home and path are both searched unless an earlier place has the file.
    std::vector<std::string> environment = {"HOME=" + dir.path() + "/home",
                                            "PATH=" + dir.path() + "/path"};
    for (const std::string& entry : s.environment)
      environment.push_back(Replace(entry, "{d}", dir.path()));
    RunResult result = RunOsprel({"one", "two", "/D"}, dir.path(), environment);
    EXPECT_EQ(Message(result.err), "") << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
  }
  // The messages name the file that was read.
  TempDir dir;
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
  dir.Write("xdg/osprel/OSPREL.INI", "\n7");
  RunResult result =
      RunOsprel({"one", "two"}, dir.path(), {"XDG_CONFIG_HOME=" + dir.path() + "/xdg"});
  EXPECT_EQ(Message(result.err),
            "Command expected on line 2 in file " + dir.path() + "/xdg/osprel/OSPREL.INI\n");
  EXPECT_EQ(result.status, 2);
}

TEST(CliConfiguration, ReadError) {
  // A regular file whose first read fails: nothing is mapped at address 0.
  TempDir dir;
  // Both inputs are readable, which leaves the configuration file as the one thing that can fail.
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
  // /proc/self is resolved by the process that opens it, so the binary reads its own memory.
  // Without the link the run would find no configuration here, hence the ASSERT.
  ASSERT_EQ(symlink("/proc/self/mem", (dir.path() + "/OSPREL.INI").c_str()), 0);
  RunResult result = RunOsprel({"one", "two"}, dir.path());
  // The name is that of the link, not of its target.
  EXPECT_EQ(Message(result.err), "Read error for file " + dir.path() + "/OSPREL.INI\n");
  EXPECT_EQ(result.status, 2);
}

TEST(CliConfiguration, OpenErrorsAreTheLoadersMessages) {
  TempDir dir;
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
  const std::string ini = dir.Write("OSPREL.INI", "CASE");
  // The binary may run as another user, who must be able to enter the directory; otherwise the
  // failure wouldn't be about the file's own permissions.
  chmod(dir.path().c_str(), 0755);
  chmod(ini.c_str(), 0);
  std::vector<std::string> launcher;
  // Root opens a file whatever its mode, so the message can't be provoked without dropping root.
  if (!LauncherWithoutRoot(launcher)) GTEST_SKIP() << "needs setpriv to drop root";
  RunResult result = RunOsprelThrough(launcher, {"one", "two"}, dir.path());
  EXPECT_EQ(Message(result.err), "Access denied for file " + dir.path() + "/OSPREL.INI\n");
  EXPECT_EQ(result.status, 2);
}

}  // namespace

namespace {

// The README's example is a configuration file as printed: read as one, it
// is applied without a message (its markers show in the composite file).
TEST(CliConfiguration, TheReadmesExampleIsAValidFile) {
  // If the README can't be opened, the text stays empty and the search for the heading fails the
  // test.
  std::ifstream readme(std::string(OSPREL_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  // The leading line end ties the match to the start of a line, so a mention within a sentence
  // doesn't count.
  const size_t section = all.find("\n## OSPREL.INI");
  ASSERT_NE(section, std::string::npos);
  // The opening fence must carry no language word: "```ini" wouldn't match, and the closing fence
  // would be taken for the opening one.
  const size_t start = all.find("```\n", section);
  // Must stop here: npos + 4 wraps round to 3, and the next search would start near the top of the
  // README.
  ASSERT_NE(start, std::string::npos);
  const size_t end = all.find("```\n", start + 4);
  ASSERT_NE(end, std::string::npos);
  TempDir dir;
  // 4 is the length of a fence with its line end; what remains is the example with its last line
  // end.
  dir.Write("OSPREL.INI", all.substr(start + 4, end - start - 4));
  dir.Write("one", "a\nb\n");
  dir.Write("two", "a\nc\n");
  RunResult result = RunOsprel({"one", "two", "/C"}, dir.path());
  // Progress text would show up here too, so the example has to contain WORKING NO.
  EXPECT_EQ(Message(result.err), "");
  // Looks for the one marker line instead of the whole output, so the example's other settings can
  // change without breaking the test.
  EXPECT_NE(result.out.find("<<<<<<< " + dir.path() + "/one\r\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 1);
}

}  // namespace
