/*
 * Checks option parsing, number reading, the completion of one file name from the other, and the
 * making of absolute paths. The larger tests walk a table of rows and name the current row with
 * SCOPED_TRACE, so a failure shows which input broke. ApplyOption writes partly to the global
 * settings and partly to the OutputChoice passed in, while ResolveNames works on the globals
 * fileOneName and fileTwoName. The tests therefore reset or refill that shared state before they
 * call.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "driver/numbers.h"

namespace {

TEST(ApplyOption, AcceptedFormsSetTheirFields) {
  struct Row {
    const char* argument;
    int tabWidth, maxEditDistance, screenLines, monochrome, ignoreLeading, ignoreCase;
  };
  // /E is taken as given.
  const Row rows[] = {
      {"/T8", 8, kNoEditLimit, 0, 0, 0, 0},   {"-t2", 2, kNoEditLimit, 0, 0, 0, 0},
      {"/T64", 64, kNoEditLimit, 0, 0, 0, 0}, {"/E0", 8, 0, 0, 0, 0, 0},
      {"/E32736", 8, 32736, 0, 0, 0, 0},      {"/e40000", 8, 40000, 0, 0, 0, 0},
      {"/E65535", 8, 65535, 0, 0, 0, 0},      {"/25", 8, kNoEditLimit, 25, 0, 0, 0},
      {"-43", 8, kNoEditLimit, 43, 0, 0, 0},  {"/50", 8, kNoEditLimit, 50, 0, 0, 0},
      {"/b", 8, kNoEditLimit, 0, 1, 0, 0},    {"/I", 8, kNoEditLimit, 0, 0, 1, 0},
      {"-k", 8, kNoEditLimit, 0, 0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    // Starting each row from defaults lets the untouched columns prove that an option changes
    // nothing else: "/E0" must give distance 0 and still leave the tab width at 8.
    settings = Settings{};
    OutputChoice choice;
    ASSERT_TRUE(ApplyOption(row.argument, choice));
    EXPECT_EQ(settings.tabWidth, row.tabWidth);
    EXPECT_EQ(settings.maxEditDistance, row.maxEditDistance);
    EXPECT_EQ(settings.screenLines, row.screenLines);
    EXPECT_EQ(settings.monochrome, row.monochrome);
    EXPECT_EQ(settings.ignoreLeading, row.ignoreLeading);
    EXPECT_EQ(settings.ignoreCase, row.ignoreCase);
  }
}

TEST(ApplyOption, OutputFormsAndOverrides) {
  settings = Settings{};
  OutputChoice choice;
  ASSERT_TRUE(ApplyOption("/s", choice));
  EXPECT_TRUE(choice.script);
  EXPECT_FALSE(choice.reversed);
  ASSERT_TRUE(ApplyOption("-S-", choice));
  EXPECT_TRUE(choice.reversed);
  ASSERT_TRUE(ApplyOption("/c", choice));
  ASSERT_TRUE(ApplyOption("/D", choice));
  EXPECT_TRUE(choice.composite && choice.differences);
  // 8 is also the default width, so /T4 has to come first to show that a later option overrides an
  // earlier one.
  ASSERT_TRUE(ApplyOption("/T4", choice));
  ASSERT_TRUE(ApplyOption("/T8", choice));
  EXPECT_EQ(settings.tabWidth, 8);
  EXPECT_EQ(settings.quiet, 0);
  ASSERT_TRUE(ApplyOption("-q", choice));
  EXPECT_EQ(settings.quiet, 1);
}

TEST(ApplyOption, RejectedForms) {
  // Widths 1 and 65 lie just outside the accepted 2 to 64. ParseNumber by itself tolerates leading
  // zeros, a plus sign and trailing text, but an option must refuse all three.
  for (const char* argument : {"/T08", "/T+8", "/T8x", "/T1", "/T65", "/T", "/E", "/E70000", "/E00",
                               "/E-1", "/S+", "/SS", "/x", "/", "-", "/24", "/IK", "/B "}) {
    SCOPED_TRACE(argument);
    settings = Settings{};
    OutputChoice choice;
    EXPECT_FALSE(ApplyOption(argument, choice));
  }
}

TEST(ParseNumber, PlainDecimalUpTo65535) {
  uint16_t value = 0;
  EXPECT_TRUE(ParseNumber("65535", value));
  EXPECT_EQ(value, 65535);
  // Reading stops at the first character that is not a digit, so success does not mean that the
  // whole text was a number.
  EXPECT_TRUE(ParseNumber("+7x", value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(ParseNumber("007", value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(ParseNumber("65536", value));
  EXPECT_FALSE(ParseNumber("-1", value));
  EXPECT_FALSE(ParseNumber("x", value));
  EXPECT_FALSE(ParseNumber("", value));
  EXPECT_EQ(DigitCount(0), 1);
  EXPECT_EQ(DigitCount(99), 2);
  EXPECT_EQ(DigitCount(1000), 4);
  EXPECT_EQ(DigitCount(65535), 5);
}

TEST(ResolveNames, CompletesOneNameFromTheOther) {
  struct Row {
    const char *one, *two, *oneAfter, *twoAfter;
  };
  // A name ending in a slash takes the other's last component. A star that begins the last
  // component stands for the other's name up to its last dot, so "*.old" beside "a.tar.gz" gives
  // "a.tar.old". Two directories or two patterns stay as they are.
  const Row rows[] = {
      {"/old/", "src/prog.c", "/old/prog.c", "src/prog.c"},
      {"prog.c", "/save/", "prog.c", "/save/prog.c"},
      {"*.bak", "src/prog.c", "prog.bak", "src/prog.c"},
      {"prog.c", "/save/*", "prog.c", "/save/prog"},
      {"a.tar.gz", "*.old", "a.tar.gz", "a.tar.old"},
      {"*x", "*.c", "*x", "*.c"},
      {"/one/", "/two/", "/one/", "/two/"},
      // A backslash is a character of a name, never a directory's end.
      {"d\\", "t2", "d\\", "t2"},
      {"old/", "x\\y.txt", "old/x\\y.txt", "x\\y.txt"},
      {"*.bak", "src\\prog.c", "src\\prog.bak", "src\\prog.c"},
      {"A:*.BAK", "prog.c", "A:*.BAK", "prog.c"},
      {"", "prog.c", "", "prog.c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.one) + " " + row.two);
    // The names are heap copies because they are freed below, through the globals, which
    // ResolveNames may have pointed at new strings.
    fileOneName = CopyString(row.one);
    fileTwoName = CopyString(row.two);
    ResolveNames();
    EXPECT_STREQ(fileOneName, row.oneAfter);
    EXPECT_STREQ(fileTwoName, row.twoAfter);
    std::free(fileOneName);
    std::free(fileTwoName);
  }
}

TEST(MakeFullPath, AbsoluteAndLexicallyNormalised) {
  char* directory = getcwd(nullptr, 0);
  ASSERT_NE(directory, nullptr);
  const std::string cwd = directory;
  std::free(directory);
  struct Row {
    std::string name, full;
  };
  // Going up from the root stays there: "/a/b/../../.." drops b, then a, then has nothing left to
  // drop. "..x" is an ordinary name.
  const Row rows[] = {
      {"Prog.TXT", cwd + "/Prog.TXT"}, {"/a/./b//c/", "/a/b/c"},
      {"/a/b/../../..", "/"},          {"/..", "/"},
      {"/a/b/..x", "/a/b/..x"},        {"/x/../y/.", "/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char* full = MakeFullPath(row.name.c_str());
    EXPECT_EQ(std::string(full), row.full);
    std::free(full);
  }
}

TEST(OutOfMemory, ReportsAndEndsWithStatus2) {
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run, and
  // matches the pattern against its stderr.
  EXPECT_EXIT(OutOfMemory(), ::testing::ExitedWithCode(2), "^Out of memory\n$");
}

}  // namespace
