// Files of any size: empty files, files of more lines and longer lines than
// LIMITS YES lets through, numbers of six digits, and /E taken as given.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_binary.h"

namespace {

using namespace cli;

struct SizeCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> arguments;
  std::string out;  // "{1}" and "{2}": the full names of one and two
  std::string message;
  int status;
};

std::string Expand(std::string text, const std::string& directory) {
  const std::string names[] = {directory + "/one", directory + "/two"};
  for (int which = 0; which < 2; ++which) {
    const std::string mark = which == 0 ? "{1}" : "{2}";
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, names[which]);
  }
  return text;
}

const std::string kAB = "a\nb\n";

std::vector<SizeCase> EmptyCases() {
  const std::string header = "File one:  {1}\r\nFile two:  {2}\r\n\r\n";
  return {
      {"two empty files",
       {{"one", ""}, {"two", ""}},
       {"one", "two", "/D"},
       "",
       "Working\n\nFiles are identical\n",
       0},
      {"an empty file and one of Ctrl-Z alone",
       {{"one", ""}, {"two", "\x1a"}},
       {"one", "two", "/C"},
       "",
       "Working\n\nFiles are identical\n",
       0},
      {"empty against two lines, /D",
       {{"one", ""}, {"two", kAB}},
       {"one", "two", "/D"},
       "0 0 2 2\r\n",
       "Working\n\n",
       1},
      {"empty against two lines, /S",
       {{"one", ""}, {"two", kAB}},
       {"one", "two", "/S"},
       header + "Insert after line 0:\r\na\r\nb\r\n",
       "Working\n\n",
       1},
      {"empty against two lines, /C",
       {{"one", ""}, {"two", kAB}},
       {"one", "two", "/C"},
       "$$$$$  {2} START  $$$$$\r\n1:     a\r\n2:     b\r\n$$$$$  {2} END  $$$$$\r\n",
       "Working\n\n",
       1},
      {"two lines against Ctrl-Z, /D",
       {{"one", kAB}, {"two", "\x1a"}},
       {"one", "two", "/D"},
       "0 0 1 2\r\n",
       "Working\n\n",
       1},
      {"two lines against empty, /S-",
       {{"one", kAB}, {"two", ""}},
       {"one", "two", "/S-"},
       header + "Delete lines 1-2:\r\na\r\nb\r\n",
       "Working\n\n",
       1},
      {"two lines against empty, /C",
       {{"one", kAB}, {"two", ""}},
       {"one", "two", "/C"},
       "$$$$$  {1} START  $$$$$\r\n1:     a\r\n2:     b\r\n$$$$$  {1} END  $$$$$\r\n",
       "Working\n\n",
       1},
      {"/dev/null against two lines",
       {{"two", kAB}},
       {"/dev/null", "two", "/D"},
       "0 0 2 2\r\n",
       "Working\n\n",
       1},
      {"LIMITS NO",
       {{"OSPREL.INI", "LIMITS NO\n"}, {"one", ""}, {"two", "a\n"}},
       {"one", "two", "/D"},
       "0 0 2 1\r\n",
       "Working\n\n",
       1},
      // /E bounds the script of an empty file too, and beyond 32737 means
      // what it says.
      {"an empty file past /E",
       {{"one", ""}, {"two", kAB}},
       {"one", "two", "/E1", "/D"},
       "",
       "Working\n\nMaximum edit distance of 1 exceeded\n",
       2},
      {"40000 deletions past /E39999",
       {{"one", Repeat("x\n", 40000)}, {"two", ""}},
       {"one", "two", "/E39999", "/D"},
       "",
       "Working\n\nMaximum edit distance of 39999 exceeded\n",
       2},
      {"40000 deletions within /E40000",
       {{"one", Repeat("x\n", 40000)}, {"two", ""}},
       {"one", "two", "/E40000", "/D"},
       "0 0 1 40000\r\n",
       "Working\n\n",
       1},
      // The old limits are gone unless asked for.
      {"a composite of 16369 lines",
       {{"one", Repeat("a\n", 16368)}, {"two", "b\n" + Repeat("a\n", 16367)}},
       {"one", "two", "/D"},
       "0 0 2 1\r\n16367 16368 1 1\r\n",
       "Working..\n\n",
       1},
  };
}

// The unified diff of an empty file: one hunk from or to line 0.
TEST(CliSize, TheUnifiedDiffOfAnEmptyFile) {
  TempDir dir;
  dir.Write("one", "");
  dir.Write("two", kAB);
  RunResult result = RunOsprel({"one", "two", "/U"}, dir.path());
  EXPECT_TRUE(result.out.ends_with("\n@@ -0,0 +1,2 @@\n+a\n+b\n")) << result.out;
  EXPECT_EQ(result.status, 1);
  result = RunOsprel({"two", "one", "/U"}, dir.path());
  EXPECT_TRUE(result.out.ends_with("\n@@ -1,2 +0,0 @@\n-a\n-b\n")) << result.out;
}

TEST(CliSize, EmptyFilesAndTheLimitsThatAreGone) {
  for (const SizeCase& c : EmptyCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    RunResult result = RunOsprel(c.arguments, dir.path());
    EXPECT_EQ(result.out, Expand(c.out, dir.path()));
    EXPECT_EQ(Message(result.err), c.message);
    EXPECT_EQ(result.status, c.status);
  }
}

// 100 000 lines a file, two lines changed and the last deleted: every
// output, with the composite's number field one blank wider than its
// six-digit numbers.
TEST(CliSize, FilesOf100000Lines) {
  TempDir dir;
  std::string one = NumberedLines("line ", 100000);
  std::string two;
  for (int i = 1; i < 100000; ++i)
    two += (i == 5 || i == 99999 ? "changed " : "line ") + std::to_string(i) + "\n";
  dir.Write("one", one);
  dir.Write("two", two);
  RunResult result = RunOsprel({"one", "two", "/D"}, dir.path());
  EXPECT_EQ(result.out, "4 4 1 1\r\n5 4 2 1\r\n99998 99998 1 2\r\n100000 99998 2 1\r\n");
  EXPECT_EQ(result.status, 1);
  result = RunOsprel({"one", "two", "/S"}, dir.path());
  const std::string tail =
      "Delete lines 99999-100000:\r\nline 99999\r\nline 100000\r\n"
      "Insert after line 100000:\r\nchanged 99999\r\n";
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  EXPECT_NE(result.out.find("Delete line 5:\r\nline 5\r\nInsert after line 5:\r\nchanged 5\r\n"),
            std::string::npos);
  result = RunOsprel({"one", "two", "/U"}, dir.path());
  EXPECT_TRUE(
      result.out.ends_with("@@ -99996,5 +99996,4 @@\n line 99996\n line 99997\n"
                           " line 99998\n-line 99999\n-line 100000\n+changed 99999\n"));
  result = RunOsprel({"one", "two", "/C"}, dir.path());
  EXPECT_NE(result.out.find("\r\n9999:  line 9999\r\n10000: line 10000\r\n"), std::string::npos);
  EXPECT_NE(
      result.out.find("\r\n99998: line 99998\r\n$$$$$  " + dir.path() +
                      "/one START  $$$$$\r\n99999: line 99999\r\n100000: line 100000\r\n$$$$$"),
      std::string::npos);
  EXPECT_NE(
      result.out.find("\r\n99999: changed 99999\r\n$$$$$  " + dir.path() + "/two END  $$$$$\r\n"),
      std::string::npos);
  EXPECT_EQ(result.status, 1);
}

// A line of 100 000 characters, with tabs, changed near its end: every
// output writes it whole.
TEST(CliSize, ALineOf100000Characters) {
  TempDir dir;
  const std::string longLine = "\t" + std::string(50000, 'x') + "\t" + std::string(49990, 'y');
  const std::string expanded =
      std::string(8, ' ') + std::string(50000, 'x') + std::string(8, ' ') + std::string(49990, 'y');
  dir.Write("one", "a\n" + longLine + "\nb\n");
  dir.Write("two", "a\n" + longLine + "z\nb\n");
  RunResult result = RunOsprel({"one", "two", "/D"}, dir.path());
  EXPECT_EQ(result.out, "1 1 1 1\r\n2 1 2 1\r\n");
  result = RunOsprel({"one", "two", "/S"}, dir.path());
  EXPECT_TRUE(result.out.ends_with("Delete line 2:\r\n" + expanded +
                                   "\r\nInsert after line 2:\r\n" + expanded + "z\r\n"));
  result = RunOsprel({"one", "two", "/U"}, dir.path());
  EXPECT_TRUE(
      result.out.ends_with("@@ -1,3 +1,3 @@\n a\n-" + longLine + "\n+" + longLine + "z\n b\n"));
  result = RunOsprel({"one", "two", "/C"}, dir.path());
  EXPECT_TRUE(result.out.find("\r\n2:     " + expanded + "\r\n$$$$$") != std::string::npos);
  EXPECT_TRUE(result.out.find("\r\n2:     " + expanded + "z\r\n$$$$$") != std::string::npos);
  EXPECT_EQ(result.status, 1);
}

// Files past the old limits whose search passes its step budget (a third of
// the lines moved to the end, which nothing narrows the search of): the run
// says so in one line after the progress text, keeps the longest chain of
// lines each file holds once, and gives the same bytes on one processor as
// on all of them.
TEST(CliSize, PastTheStepBudgetTheRunSaysSo) {
  TempDir dir;
  const std::string moved = NumberedLines("a", 10000);
  const std::string rest = NumberedLines("b", 20000);
  dir.Write("one", moved + rest);
  dir.Write("two", rest + moved);
  const RunResult result = RunOsprel({"one", "two", "/D"}, dir.path());
  EXPECT_EQ(result.out, "0 0 1 10000\r\n30000 20000 2 10000\r\n");
  const std::string message = Message(result.err);
  EXPECT_EQ(message.rfind("Working.", 0), 0u);
  EXPECT_TRUE(
      message.ends_with(".\n\nSearch step budget spent: the script may not be a shortest one\n"));
  EXPECT_EQ(result.status, 1);
  // One processor of those the test may run on.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "no taskset";
  const RunResult alone = RunOsprelThrough({"/usr/bin/taskset", "-c", std::to_string(first)},
                                           {"one", "two", "/D"}, dir.path());
  EXPECT_EQ(alone.out, result.out);
  EXPECT_EQ(alone.err, result.err);
  EXPECT_EQ(alone.status, result.status);
}

}  // namespace
