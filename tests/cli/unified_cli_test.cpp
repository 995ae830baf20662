// The unified output as patch and git apply take it: random pairs applied to
// file one give file two byte for byte, the output agrees with diff -u
// wherever the two find the same script, and the headers, the options and
// the errors as a user meets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_binary.h"

namespace {

using cli::Message;
using namespace std::string_literals;

// Runs `command` with sh in `directory`; its exit status.
int Shell(const std::string& directory, const std::string& command) {
  const int status = std::system(("cd '" + directory + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What makes two unified outputs the same script: the hunk headers and the
// mark of each line, the two file headers left out.
std::string ScriptOf(const std::string& patch) {
  std::string script;
  size_t at = 0;
  for (int line = 0; at < patch.size(); ++line) {
    size_t end = patch.find('\n', at);
    if (end == std::string::npos) end = patch.size();
    if (line >= 2)
      script += patch[at] == '@' ? patch.substr(at, end - at) + "\n" : patch.substr(at, 1);
    at = end + 1;
  }
  return script;
}

std::string Body(const std::string& patch) {
  const size_t second = patch.find('\n', patch.find('\n') + 1);
  return second == std::string::npos ? "" : patch.substr(second + 1);
}

// A pair of random files over a small pool of lines, so that lines repeat
// and runs of common lines form, each line with a line end drawn for it (LF,
// CR LF or CR). File two is file one edited, now and then at its start or
// end, and either file may lose its last line end.
struct PairMaker {
  std::mt19937 random{2027};
  bool trailingKept = false;

  int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

  std::vector<std::string> Contents() {
    std::vector<std::string> contents = {"a", "b", "c", "int x;", "\tindented", "{", "}",
                                         "tab\tinside", "nul\0byte"s, "", "  two blanks",
                                         // Trailing blanks and tabs, but no line
                                         // without them that the comparison would
                                         // call equal.
                                         "blanks after  ", "\ttab and blanks \t "};
    if (trailingKept) {
      contents.push_back("a ");
      contents.push_back("b\t");
    }
    return contents;
  }

  std::vector<std::string> Lines(const std::vector<std::string>& contents, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      const std::string& text =
          contents[static_cast<size_t>(Below(static_cast<int>(contents.size())))];
      // No empty line ends in an LF alone, which would join a CR before it.
      const int end = text.empty() ? 1 + Below(2) : Below(3);
      lines.push_back(text + (end == 0 ? "\n" : end == 1 ? "\r\n" : "\r"));
    }
    return lines;
  }

  std::string Joined(std::vector<std::string> lines) {
    // The last line without its line end, now and then (a CR LF loses both).
    if (!lines.empty() && Below(4) == 0) {
      std::string& last = lines.back();
      while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
      if (last.empty()) last = "end";
    }
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
  }

  std::pair<std::string, std::string> Make() {
    const std::vector<std::string> pool = Contents();
    std::vector<std::string> one = Lines(pool, 1 + Below(30));
    std::vector<std::string> two = one;
    for (int edits = Below(5); edits >= 0; --edits) {
      const int at = Below(static_cast<int>(two.size()) + 1);
      const int length = 1 + Below(4);
      if (Below(2) == 0 && at < static_cast<int>(two.size())) {
        two.erase(two.begin() + at,
                  two.begin() + std::min(at + length, static_cast<int>(two.size())));
      } else {
        const std::vector<std::string> added = Lines(pool, length);
        two.insert(two.begin() + at, added.begin(), added.end());
      }
    }
    if (two.empty()) two = Lines(pool, 1);
    return {Joined(one), Joined(two)};
  }
};

TEST(CliUnified, RandomPairsApplyWithPatchAndGitAndAgreeWithDiff) {
  TempDir dir;
  PairMaker maker;
  int applied = 0, agreed = 0;
  const std::string contexts[] = {"/U0", "/U1", "/U", "/U3"};
  for (int pair = 0; pair < 240; ++pair) {
    maker.trailingKept = pair % 3 == 2;
    const auto [one, two] = maker.Make();
    dir.Write("one", one);
    dir.Write("two", two);
    dir.Write("OSPREL.INI", maker.trailingKept ? "TRAILING NO\n" : "");
    const std::string& option = contexts[pair % 4];
    SCOPED_TRACE(testing::Message() << pair << " " << option << " " << testing::PrintToString(one)
                                    << " " << testing::PrintToString(two));
    const RunResult result = RunOsprel({"one", "two", option}, dir.path(), {"PATH=" + dir.path()});
    if (result.status == 0) {
      EXPECT_EQ(result.out, "");
      continue;
    }
    ASSERT_EQ(result.status, 1) << result.err;
    dir.Write("change.patch", result.out);
    // patch on a copy of file one, and git apply on file one put under the
    // name of file two, the one git takes from the header.
    dir.Write("work/one", one);
    EXPECT_EQ(Shell(dir.path(), "patch -s -o work/result work/one < change.patch"), 0);
    EXPECT_EQ(ReadFileBytes(dir.path() + "/work/result"), two);
    // git wants context unless told (--unidiff-zero).
    dir.Write("git/two", one);
    const std::string zero = option == "/U0" ? "--unidiff-zero " : "";
    EXPECT_EQ(
        Shell(dir.path() + "/git", "git apply --whitespace=nowarn " + zero + "-p0 ../change.patch"),
        0);
    EXPECT_EQ(ReadFileBytes(dir.path() + "/git/two"), two);
    ++applied;
    // diff -u, where it finds the same script.
    const std::string context = option.size() > 2 ? option.substr(2) : "3";
    Shell(dir.path(), "diff -a -U" + context + " one two > diff.out");
    const std::string expected = ReadFileBytes(dir.path() + "/diff.out");
    if (ScriptOf(expected) == ScriptOf(result.out)) {
      EXPECT_EQ(Body(result.out), Body(expected));
      ++agreed;
    }
    std::filesystem::remove_all(dir.path() + "/work");
    std::filesystem::remove_all(dir.path() + "/git");
  }
  EXPECT_GT(applied, 200);
  EXPECT_GT(agreed, 40);
}

// The header lines: each name as given, blanks and all, a tab, and the
// modification time in local time with its offset; standard input is "-"
// at the time of the run.
TEST(CliUnified, TheHeadersNameTheFilesAndTheirTimes) {
  TempDir dir;
  dir.Write("old file", "a\nb\n");
  dir.Write("new", "a\nc\n");
  const timespec times[2] = {{0, UTIME_OMIT}, {1798765200, 123456789}};  // 2027-01-01 01:00 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/old file").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/new").c_str(), times, 0), 0);
  RunResult result = RunOsprel({"old file", "new", "/U"}, dir.path(), {"TZ=EST5"});
  EXPECT_EQ(result.out,
            "--- old file\t2026-12-31 20:00:00.123456789 -0500\n"
            "+++ new\t2026-12-31 20:00:00.123456789 -0500\n"
            "@@ -1,2 +1,2 @@\n a\n-b\n+c\n");
  EXPECT_EQ(result.status, 1);
  result = RunOsprelThrough({"/bin/sh", "-c", "exec \"$0\" \"$@\" < new"}, {"old file", "-", "/U"},
                            dir.path(), {"TZ=UTC"});
  const std::regex header(
      "--- old file\t2027-01-01 01:00:00.123456789 \\+0000\n"
      "\\+\\+\\+ -\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{9} \\+0000\n"
      "@@ -1,2 \\+1,2 @@\n a\n-b\n\\+c\n");
  EXPECT_TRUE(std::regex_match(result.out, header)) << result.out;
}

// /U is taken only without /S, /S-, /C and /D; /U0 has no context, a count
// of 1 is left out and an empty side starts at the line before it; with no
// output option and standard output not a terminal the unified output is
// written; identical files write nothing and end with 0.
TEST(CliUnified, OptionsPrecedenceAndContext) {
  TempDir dir;
  dir.Write("one", "a\nb\nc\nd\ne\nf\n");
  dir.Write("two", "a\nc\nd\ne\nf\ng\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string body;  // empty: the output of `same`
    std::vector<std::string> same;
  };
  const Case cases[] = {
      {{"one", "two", "/U1"}, "@@ -1,3 +1,2 @@\n a\n-b\n c\n@@ -6 +5,2 @@\n f\n+g\n", {}},
      {{"one", "two", "/u0"}, "@@ -2 +1,0 @@\n-b\n@@ -6,0 +6 @@\n+g\n", {}},
      {{"one", "two"}, "@@ -1,6 +1,6 @@\n a\n-b\n c\n d\n e\n f\n+g\n", {}},
      {{"one", "two", "/U0", "/U"}, "", {"one", "two", "/U3"}},
      {{"one", "two", "/U", "/S"}, "", {"one", "two", "/S"}},
      {{"one", "two", "/C", "/U1"}, "", {"one", "two", "/C"}},
      {{"one", "two", "/U", "/D"}, "", {"one", "two", "/D"}},
      {{"one", "two", "/S-", "/U"}, "", {"one", "two", "/S-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const RunResult result = RunOsprel(c.arguments, dir.path());
    EXPECT_EQ(result.status, 1) << result.err;
    if (!c.body.empty()) {
      EXPECT_EQ(Body(result.out), c.body);
    } else {
      EXPECT_EQ(result.out, RunOsprel(c.same, dir.path()).out);
    }
  }
  for (const char* bad : {"/U65536", "/U03", "/U-1", "/Ux"}) {
    const RunResult result = RunOsprel({"one", "two", bad}, dir.path());
    EXPECT_EQ(Message(result.err), "Invalid option \""s + bad + "\"\n");
    EXPECT_EQ(result.status, 2);
  }
  dir.Write("same", "a\nb\nc\nd\ne\nf\n");
  const RunResult identical = RunOsprel({"one", "same", "/U"}, dir.path());
  EXPECT_EQ(identical.out, "");
  EXPECT_EQ(Message(identical.err), "Working.\n\nFiles are identical\n");
  EXPECT_EQ(identical.status, 0);
}

// A write that fails (a file size limit, its signal ignored) ends with the
// message and status 2 of the other outputs.
TEST(CliUnified, AFailedWriteIsAnError) {
  TempDir dir;
  dir.Write("one", "a\n");
  dir.Write("two", "b\n");
  const RunResult result =
      RunOsprelThrough({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\" > out"},
                       {"one", "two", "/U"}, dir.path());
  EXPECT_EQ(Message(result.err), "Working.\n\nWrite error for standard output\n");
  EXPECT_EQ(result.status, 2);
}

}  // namespace
