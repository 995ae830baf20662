// The configuration reader on files of the test's own: tokens, keywords, the
// window's slides and the line numbers the messages name, the effects on
// settings, and where the file is looked for.
#include "driver/configuration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/run_binary.h"

namespace {

using ::testing::ExitedWithCode;

// A window opened on `text`, kept in a file of its own.
struct TextWindow {
  // Members are initialised in the order they are declared, so the directory must stand before the
  // path, whose initialiser writes the file into it.
  TempDir dir;
  std::string path;
  ConfigWindow window;

  explicit TextWindow(const std::string& text) : path(dir.Write("OSPREL.INI", text)) {
    // OpenWindow reads the first piece at once, so a read error can already end the process here,
    // before NextToken is called.
    OpenWindow(window, open(path.c_str(), O_RDONLY), path.c_str());
  }
  ~TextWindow() { close(window.handle); }
  // The token just read is the bytes from tokenStart up to but not including scan; a string keeps
  // its quotes. The next NextToken call moves both places, so the text has to be taken before it.
  std::string Token() const {
    return std::string(reinterpret_cast<const char*>(window.bytes + window.tokenStart),
                       static_cast<size_t>(window.scan - window.tokenStart));
  }
};

// Every token up to the end of the text, as kind:text@line.
std::string Tokens(const std::string& text) {
  TextWindow reader(text);
  std::string tokens;
  for (TokenKind kind; (kind = NextToken(reader.window)) != TokenKind::EndOfText;) {
    // The letters are indexed by the value of TokenKind, so their order must follow the
    // enumeration's. The E is only a place holder: the loop ends on EndOfText before it could be
    // printed.
    static constexpr char kKinds[] = "EWNS";
    tokens += std::string(tokens.empty() ? "" : " ") + kKinds[static_cast<int>(kind)] + ":" +
              reader.Token() + "@" + std::to_string(reader.window.lineNumber);
  }
  return tokens;
}

TEST(NextToken, SplitsTextIntoWordsNumbersAndStrings) {
  struct Row {
    std::string text, tokens;
  };
  const Row rows[] = {
      {"", ""},
      {"\x1a"
       "CASE",
       ""},
      {"TABWIDTH4", "W:TABWIDTH@1 N:4@1"},
      {"tabw=4;", "W:tabw@1 N:4@1"},
      {"TabWidth,4", "W:TabWidth@1 N:4@1"},
      {"12ab34", "N:12@1 W:ab@1 N:34@1"},
      {"\"a'b\" 'x\"y' ''", "S:\"a'b\"@1 S:'x\"y'@1 S:''@1"},
      {"; semicolon\n;IGNORE", "W:semicolon@1 W:IGNORE@2"},
      {std::string("a\0b\x80\xff-c", 7), "W:a@1 W:b@1 W:c@1"},
      {"ab\x1a"
       "cd",
       "W:ab@1"},
      {"77\x1a", "N:77@1"},
      {"a\r\nb\rc\nd\n\re", "W:a@1 W:b@2 W:c@3 W:d@4 W:e@6"},
      {"\r\n\r\n'x'", "S:'x'@3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Tokens(row.text), row.tokens);
  }
}

TEST(NextToken, AStringMustCloseOnItsLine) {
  // This is a regular expression with a printf place for the line. The ^ and the $ make it cover
  // the whole error output, so an additional message fails the test too.
  const char* const kMessage =
      "^End of line or end of file reached before closing quote on line %d in file "
      ".*/OSPREL.INI\n$";
  struct Row {
    std::string text;
    int line;
  };
  // The line named is the one the string opened on: the line end that breaks it isn't counted
  // first. In the second row two line ends come before the quote, hence 3. The third row runs into
  // the end of the file, and in the last the other quote character doesn't close the string.
  const Row rows[] = {{"\"abc\ndef\"", 1}, {"x\n\n'abc\r\n'", 3}, {"x\n'abc", 2}, {"'a\"", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    char message[200];
    std::snprintf(message, sizeof message, kMessage, row.line);
    // The reader reports an error by ending the process, so the statement runs in a child process
    // and the loop over the rows goes on in the parent.
    EXPECT_EXIT(
        {
          TextWindow reader(row.text);
          while (NextToken(reader.window) != TokenKind::EndOfText) {
          }
        },
        ExitedWithCode(2), message);
  }
}

TEST(NextToken, ACrLfSplitBySlideIsOneLineEnd) {
  // The CR is the last byte of the first window, the LF the first of the next piece.
  TextWindow reader(std::string(kWindowSize - 1, ' ') + "\r\nWORD\nX");
  ASSERT_EQ(NextToken(reader.window), TokenKind::WordToken);
  EXPECT_EQ(reader.Token(), "WORD");
  // One line end has been passed. Were the CR and the LF counted separately because a slide came
  // between them, this would be 3.
  EXPECT_EQ(reader.window.lineNumber, 2);
  ASSERT_EQ(NextToken(reader.window), TokenKind::WordToken);
  // The plain LF after WORD still counts, so whatever was remembered about the CR doesn't swallow
  // a later line end.
  EXPECT_EQ(reader.window.lineNumber, 3);
}

TEST(NextToken, ATokenOpenAcrossASlideKeepsItsCarriedBytes) {
  // Ten blanks fewer than a window leave room for the first ten letters; the other ten arrive with
  // the next piece. The token is whole only if the slide carries the first ten along and moves
  // tokenStart with them.
  std::string word(20, 'Q');
  TextWindow reader(std::string(kWindowSize - 10, ' ') + word + " 5");
  ASSERT_EQ(NextToken(reader.window), TokenKind::WordToken);
  EXPECT_EQ(reader.Token(), word);
  // The scan must also go on at the right byte after the slide, neither repeating nor skipping
  // any.
  ASSERT_EQ(NextToken(reader.window), TokenKind::NumberToken);
  EXPECT_EQ(reader.Token(), "5");
}

TEST(NextToken, ALongStringIsAcceptedInsideOneWindowAndTooLongAcrossASlide) {
  // With its two quotes the string is 600 bytes long. The blanks around it below are plain numbers
  // that don't follow kWindowSize, so a change of the window's size means working them out again.
  const std::string string600 = "'" + std::string(598, 's') + "'";
  {
    // It starts far more than 512 bytes before the window's end, but no slide comes while it is
    // open.
    TextWindow reader(std::string(3000, ' ') + string600 + std::string(2000, ' ') + "7");
    // The string takes up offsets 3000 to 3599, all within the first window.
    ASSERT_EQ(NextToken(reader.window), TokenKind::StringToken);
    EXPECT_EQ(reader.Token(), string600);
    // The 7 stands at offset 5600, so the slide comes among the blanks, when no token is open.
    EXPECT_EQ(NextToken(reader.window), TokenKind::NumberToken);
  }
  EXPECT_EXIT(
      {
        TextWindow reader("\n\n" + std::string(4048, ' ') + string600);
        NextToken(reader.window);
      },
      ExitedWithCode(2), "^Token too long on line 3 in file .*/OSPREL.INI\n$");
}

TEST(RefillWindow, ReadErrorsNameTheFile) {
  // A descriptor open for writing only can't be read.
  EXPECT_EXIT(
      {
        TempDir dir;
        std::string path = dir.Write("OSPREL.INI", "CASE");
        ConfigWindow window;
        OpenWindow(window, open(path.c_str(), O_WRONLY), "first.ini");
      },
      ExitedWithCode(2), "^Read error for file first.ini\n$");
  // Here the first window is read through a good descriptor, and only then is the handle
  // exchanged. The text is ten blanks longer than a window, so NextToken has to refill and meets
  // the error there. The name comes from window.path, not from the file opened.
  EXPECT_EXIT(
      {
        TextWindow reader(std::string(kWindowSize + 10, ' '));
        reader.window.handle = open(reader.path.c_str(), O_WRONLY);
        reader.window.path = "second.ini";
        NextToken(reader.window);
      },
      ExitedWithCode(2), "^Read error for file second.ini\n$");
}

TEST(FindKeyword, FullNamesAndAbbreviations) {
  struct Row {
    const char* word;
    int index;
  };
  // A word matches when it has at least the entry's least letters, no more than the full name, and
  // agrees with it in either case. TAB fits both TABWIDTH and TABSOUT and so finds neither, while
  // TABW and TABS do. W alone is settled in favour of WORKING; WHOLELINES needs WH.
  const Row rows[] = {
      {"TABWIDTH", kTabWidth},
      {"TABW", kTabWidth},
      {"tabwidth", kTabWidth},
      {"TabWidth", kTabWidth},
      {"TABS", kTabsOut},
      {"H", kHeight},
      {"SH", kShadow},
      {"SN", kSnowControl},
      {"EXP", kExpanded},
      {"ext", kExtended},
      {"TR", kTrailing},
      {"oneE", kOneEnd},
      {"b", kBlackAndWhite},
      {"q", kQuiet},
      {"Quiet", kQuiet},
      {"QUIETLY", kNoKeyword},
      {"Yes", kYes},
      {"no", kNo},
      {"TAB", kNoKeyword},
      {"S", kNoKeyword},
      {"EX", kNoKeyword},
      {"T", kNoKeyword},
      {"Y", kNoKeyword},
      {"N", kNoKeyword},
      {"YE", kNoKeyword},
      {"", kNoKeyword},
      {"TABWIDTHS", kNoKeyword},
      {"TABX", kNoKeyword},
      {"HEIGHTENED", kNoKeyword},
      {"WH", kWholeLines},
      {"wholelines", kWholeLines},
      {"W", kWorking},
      {"WHOLELINESS", kNoKeyword},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(FindKeyword(row.word, static_cast<int>(std::strlen(row.word))), row.index);
  }
}

TEST(FindKeyword, EveryEntryFromItsLeastLettersToItsFullName) {
  // The keyword constants serve as indexes into keywordTable, so the two must keep the same order.
  for (int index = 0; index <= kNo; ++index) {
    const std::string name = keywordTable[index].name;
    SCOPED_TRACE(name);
    const int least = keywordTable[index].leastLetters;
    // For TABWIDTH, TAB finds nothing and each form from TABW to the full name finds it. This
    // check suits only entries whose form one letter too short isn't another keyword's: W, one
    // letter short of WH, finds WORKING.
    EXPECT_EQ(FindKeyword(name.c_str(), least - 1), kNoKeyword);
    for (int length = least; length <= static_cast<int>(name.size()); ++length)
      EXPECT_EQ(FindKeyword(name.c_str(), length), index) << length;
  }
}

TEST(CopyToken, OwnedAndTerminated) {
  // The array has no terminating zero, so the copy must go by the length given and add its own. A
  // length of 0 still gives an empty string to free, not a null pointer.
  const uint8_t text[] = {'a', 'b', 'c'};
  char* copy = CopyToken(text, 2);
  EXPECT_STREQ(copy, "ab");
  std::free(copy);
  copy = CopyToken(text, 0);
  EXPECT_STREQ(copy, "");
  std::free(copy);
}

// A marker never set and one set to the empty text must look different in the comparison, and a
// std::string can't be made from a null pointer.
std::string Text(const char* text) { return text == nullptr ? "(none)" : text; }

// The fields a configuration file reaches, as one line to compare.
std::string Describe(const Settings& s) {
  // The tests compare settings only through this line, so a field left out here could change
  // without a failure. A new setting has to be added to it.
  std::string text =
      "tab " + std::to_string(s.tabWidth) + " strip " + std::to_string(s.stripTrailing) +
      " leading " + std::to_string(s.ignoreLeading) + " case " + std::to_string(s.ignoreCase) +
      " working " + std::to_string(s.showWorking) + " tabsOut " + std::to_string(s.tabsOut) +
      " lines " + std::to_string(s.screenLines) + " mono " + std::to_string(s.monochrome) +
      " shadow " + std::to_string(s.shadow) + " attributes";
  for (uint8_t attribute : s.attributes) text += " " + std::to_string(attribute);
  text += " given " + std::to_string(s.attributesGiven) + " changed " +
          std::to_string(s.changedAttributes[0]) + " " + std::to_string(s.changedAttributes[1]) +
          " given " + std::to_string(s.changedAttributesGiven) + " whole " +
          std::to_string(s.wholeLines) + " markers " + Text(s.oneStart) + "|" + Text(s.oneEnd) +
          "|" + Text(s.twoStart) + "|" + Text(s.twoEnd) + " edit " +
          std::to_string(s.maxEditDistance) + " limits " + std::to_string(s.limits);
  return text;
}

void FreeMarkers() {
  // The pointers keep their old values after this, so the caller resets settings next. Markers
  // that were never set are null, which free accepts.
  for (char* marker : {settings.oneStart, settings.oneEnd, settings.twoStart, settings.twoEnd})
    std::free(marker);
}

TEST(ReadConfigurationFile, CommandsSetTheirFields) {
  struct Row {
    std::string text;
    // It changes a default Settings as the text should. All the other fields must then still have
    // their defaults, so a command that touches one too many fails as well.
    void (*expected)(Settings&);
  };
  const Row rows[] = {
      {"", [](Settings&) {}},
      {"\x1aTABWIDTH 4", [](Settings&) {}},
      {"TABWIDTH 4", [](Settings& s) { s.tabWidth = 4; }},
      {"tabw=2", [](Settings& s) { s.tabWidth = 2; }},
      {"TabWidth,64", [](Settings& s) { s.tabWidth = 64; }},
      {"TABWIDTH 4 TABW 6", [](Settings& s) { s.tabWidth = 6; }},
      {"TABWIDTH\n\n\r\n5", [](Settings& s) { s.tabWidth = 5; }},
      {"HEIGHT 43", [](Settings& s) { s.screenLines = 43; }},
      {"H 0043 H 25", [](Settings& s) { s.screenLines = 25; }},
      {"height 50", [](Settings& s) { s.screenLines = 50; }},
      {"ATTRIBUTES 7 112 15 7 112 112 15",
       [](Settings& s) {
         const uint8_t values[] = {7, 112, 15, 7, 112, 112, 15};
         std::copy(values, values + 7, s.attributes);
         s.attributesGiven = 1;
       }},
      {"A 0,1,2,3,4,5,255",
       [](Settings& s) {
         // 255 is the largest value an attribute takes; 256 is refused in
         // MissingValuesNameTheKeywordsLine. Commas separate as blanks do.
         const uint8_t values[] = {0, 1, 2, 3, 4, 5, 255};
         std::copy(values, values + 7, s.attributes);
         s.attributesGiven = 1;
       }},
      // Two more numbers, for the changed text; without them the next command
      // follows the seventh at once.
      {"ATTRIBUTES 7 112 15 7 112 112 15 1\n9",
       [](Settings& s) {
         const uint8_t values[] = {7, 112, 15, 7, 112, 112, 15};
         std::copy(values, values + 7, s.attributes);
         s.attributesGiven = 1;
         // The ninth number stands on the next line: a line end doesn't close the list.
         s.changedAttributes[0] = 1;
         s.changedAttributes[1] = 9;
         s.changedAttributesGiven = 1;
       }},
      {"A 0,1,2,3,4,5,6 TABW 4",
       [](Settings& s) {
         // To see whether an eighth number follows, the reader has to fetch the next token. Here
         // it is TABW, which must still be carried out as a command, hence the tab width of 4.
         const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6};
         std::copy(values, values + 7, s.attributes);
         s.attributesGiven = 1;
         s.tabWidth = 4;
       }},
      {"WHOLELINES", [](Settings& s) { s.wholeLines = 1; }},
      {"wh CASE", [](Settings& s) { s.wholeLines = s.ignoreCase = 1; }},
      {"SHADOW yes", [](Settings& s) { s.shadow = 1; }},
      {"SH No", [](Settings& s) { s.shadow = 0; }},
      {"WORKING NO", [](Settings& s) { s.showWorking = 0; }},
      {"WORKING NO W YES", [](Settings&) {}},
      {"TRAILING no", [](Settings& s) { s.stripTrailing = 0; }},
      {"LIMITS YES", [](Settings& s) { s.limits = 1; }},
      {"l yes LIMITS NO", [](Settings& s) { s.limits = 0; }},
      {"IGNORE CASE BLACKANDWHITE TABSOUT",
       [](Settings& s) { s.ignoreLeading = s.ignoreCase = s.monochrome = s.tabsOut = 1; }},
      {"SNOWCONTROL YES EXPANDED NO EXTENDED yes", [](Settings&) {}},
      {";IGNORE\n; CASE;", [](Settings& s) { s.ignoreLeading = s.ignoreCase = 1; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir dir;
    std::string path = dir.Write("OSPREL.INI", row.text);
    // The reader writes into the global settings, so without this reset a row would inherit what
    // the row before it set.
    settings = Settings{};
    ReadConfigurationFile(path.c_str());
    Settings expected;
    row.expected(expected);
    EXPECT_EQ(Describe(settings), Describe(expected));
  }
  settings = Settings{};
}

TEST(ReadConfigurationFile, MarkerTextsAreOwnedAndReplaced) {
  TempDir dir;
  // ONESTART comes twice so that the second text replaces the first. The outer quotes are dropped,
  // while double quotes inside single ones stay, and a value may stand on the line after its
  // keyword.
  std::string path = dir.Write(
      "OSPREL.INI", "ONESTART \"abc\" ONES 'x' ONEEND '' TWOSTART '\"q\" filetwo' TWOE\n\"]]\"");
  settings = Settings{};
  ReadConfigurationFile(path.c_str());
  EXPECT_STREQ(settings.oneStart, "x");
  EXPECT_STREQ(settings.oneEnd, "");
  EXPECT_STREQ(settings.twoStart, "\"q\" filetwo");
  EXPECT_STREQ(settings.twoEnd, "]]");
  // The texts are freed before the reset, which would otherwise overwrite the pointers to them.
  FreeMarkers();
  settings = Settings{};
}

TEST(ReadConfigurationFile, MissingValuesNameTheKeywordsLine) {
  struct Row {
    std::string text, message;
  };
  const Row rows[] = {
      {"\n\nONESTART\n\n", "String expected on line 3"},
      {"CASE\nTABWIDTH\n\n\nCASE", "Number expected on line 2"},
      {"ATTRIBUTES 1 2\n3\n", "Number expected on line 1"},
      {"\nSHADOW\n\n\nTABSOUT", "\"YES\" or \"NO\" expected on line 2"},
      {"ATTRIBUTES 1 2\n3\n4 5\n256 7", "Invalid number \"256\" on line 4"},
      {"TABWIDTH\n\n99", "Invalid number \"99\" on line 3"},
      {"ATTRIBUTES 1 2 3 4 5 6 7\n8\n", "Number expected on line 1"},
      {"ATTRIBUTES 1 2 3 4 5 6 7 8\nCASE", "Number expected on line 1"},
      {"ATTRIBUTES 1 2 3 4 5 6 7 8 256", "Invalid number \"256\" on line 1"},
      {"ATTRIBUTES 1 2 3 4 5 6 7\n\n300 1", "Invalid number \"300\" on line 3"},
      {"ATTRIBUTES 1 2 3 4 5 6 7 'x'", "Command expected on line 1"},
      {"CASE\r\n  YES", "Command expected on line 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir dir;
    std::string path = dir.Write("OSPREL.INI", row.text);
    // The commands before the error change settings only in the child process, so no reset is
    // needed between rows.
    EXPECT_EXIT(ReadConfigurationFile(path.c_str()), ExitedWithCode(2),
                "^" + row.message + " in file .*/OSPREL.INI\n$");
  }
}

TEST(FindConfigurationFile, CurrentDirectoryFirstThenPathInOrder) {
  TempDir dir;
  const std::string& root = dir.path();
  for (const char* sub : {"cwd", "a", "b", "c"}) mkdir((root + "/" + sub).c_str(), 0755);
  dir.Write("b/OSPREL.INI", "");
  dir.Write("c/OSPREL.INI", "");
  dir.Write("cwd/OSPREL.INI", "");
  dir.Write("a/OSPREL.INI/inside", "");  // a directory of that name doesn't count
  struct Row {
    const char* current;
    std::string pathList;
    std::string found;  // "" for none
  };
  const std::string a = root + "/a", b = root + "/b", c = root + "/c", cwd = root + "/cwd";
  // The rows keep bare pointers, so the joined text needs a named string that outlives them;
  // c_str() of a temporary would dangle.
  const std::string cwdSlash = cwd + "/";
  // A slash at the end of a directory isn't doubled in the result, and empty entries of the list
  // are passed over, so "::a::c:" comes down to a and c. A null current directory skips that step.
  const Row rows[] = {
      {cwd.c_str(), b + ":" + c, cwd + "/OSPREL.INI"},
      {cwdSlash.c_str(), "", cwd + "/OSPREL.INI"},
      {a.c_str(), b + ":" + c, b + "/OSPREL.INI"},
      {a.c_str(), c + "/:" + b, c + "/OSPREL.INI"},
      {a.c_str(), "::" + a + "::" + c + ":", c + "/OSPREL.INI"},
      {nullptr, a + ":" + b, b + "/OSPREL.INI"},
      {a.c_str(), a + ":" + root, ""},
      {a.c_str(), "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pathList);
    char* found = FindConfigurationFile(row.current, nullptr, row.pathList.c_str());
    EXPECT_EQ(found == nullptr ? "" : std::string(found), row.found);
    // The result belongs to the caller and is released with free, which also accepts the null of a
    // search that found nothing.
    std::free(found);
  }
  EXPECT_EQ(FindConfigurationFile(a.c_str(), nullptr, nullptr), nullptr);
}

// The user's directory comes after the current directory and before PATH.
TEST(FindConfigurationFile, TheUsersDirectoryBetweenCurrentDirectoryAndPath) {
  TempDir dir;
  const std::string& root = dir.path();
  dir.Write("cwd/OSPREL.INI", "");
  dir.Write("user/OSPREL.INI", "");
  dir.Write("path/OSPREL.INI", "");
  mkdir((root + "/empty").c_str(), 0755);
  const std::string cwd = root + "/cwd", user = root + "/user", path = root + "/path",
                    empty = root + "/empty";
  struct Row {
    const char* current;
    const char* user;
    std::string found;
  };
  // The file exists in all three places, so the one returned shows the order. Each of the first
  // three rows takes away the place that won before; the last has no user directory at all.
  const Row rows[] = {
      {cwd.c_str(), user.c_str(), cwd + "/OSPREL.INI"},
      {empty.c_str(), user.c_str(), user + "/OSPREL.INI"},
      {empty.c_str(), empty.c_str(), path + "/OSPREL.INI"},
      {empty.c_str(), nullptr, path + "/OSPREL.INI"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.found);
    char* found = FindConfigurationFile(row.current, row.user, path.c_str());
    EXPECT_EQ(found == nullptr ? "" : std::string(found), row.found);
    std::free(found);
  }
}

TEST(UserConfigurationDirectory, XdgConfigHomeElseHomesConfig) {
  struct Row {
    const char* configHome;
    const char* home;
    const char* directory;  // nullptr for none
  };
  // The first variable counts only when it begins with a slash; an empty one is treated as unset.
  // Otherwise the home directory is used, under the same condition, so "me" gives nothing. A slash
  // at the end isn't doubled.
  const Row rows[] = {
      {"/x/conf", "/home/me", "/x/conf/osprel"},
      {"/x/conf/", "/home/me", "/x/conf/osprel"},
      {nullptr, "/home/me", "/home/me/.config/osprel"},
      {"", "/home/me/", "/home/me/.config/osprel"},
      {"conf", "/home/me", "/home/me/.config/osprel"},  // relative: ignored
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
      {"", "me", nullptr},
      {"/x/conf", nullptr, "/x/conf/osprel"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.configHome ? row.configHome : "(unset)") + " " +
                 (row.home ? row.home : "(unset)"));
    char* directory = UserConfigurationDirectory(row.configHome, row.home);
    // Null becomes "(none)" on both sides, so a missing directory is compared as text and never
    // passed to std::string as a null pointer.
    EXPECT_EQ(directory == nullptr ? "(none)" : std::string(directory),
              row.directory == nullptr ? "(none)" : row.directory);
    std::free(directory);
  }
}

}  // namespace
