#include "driver/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/characters.h"
#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "driver/configuration.h"
#include "driver/numbers.h"
#include "output/batch_output.h"

namespace {

constexpr const char kUsage[] =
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

// What --help adds to the usage text: the Linux forms of the command line
// and the viewer's keys.
constexpr const char kHelpTail[] =
    "\n"
    "Unified   /U[n]   Write unified diff to standard output, n lines of context\n"
    "\t          (0-65535, default 3), for patch and git apply; also written\n"
    "\t          without an output option when standard output is not a terminal.\n"
    "\n"
    "Names     A name that begins with / and holds another / is a file name.\n"
    "\t  --      Every argument after it is a file name.\n"
    "\t  -       Standard input, as one of the two files.\n"
    "\t  --help  Show this text.  --version  Show the version.\n"
    "\t  Names are shown absolute, with the case of their letters kept.\n"
    "\n"
    "Settings  OSPREL.INI in the current directory, else in $XDG_CONFIG_HOME/osprel\n"
    "\t  (~/.config/osprel when that is unset), else along PATH.\n"
    "\n"
    "Keys      Up Down PgUp PgDn Ctrl-PgUp Ctrl-PgDn move, Left Right Home End\n"
    "\t  scroll, Alt-N Alt-P go to the next and previous change, F6 changes the\n"
    "\t  view, F9 splits it, Del Shift-Del remove, Ins Shift-Ins restore, F5\n"
    "\t  shows removed lines, F7 F8 remove every deletion or insertion, F4\n"
    "\t  numbers the lines, F2 writes the composite (to a name as long as a\n"
    "\t  path may be), F1 helps, F3 Esc leave (with lines removed or restored\n"
    "\t  since the last write, F3 or Esc again).  As in a pager: / ? search\n"
    "\t  (an extended regular expression), n N search again, : goes to a line,\n"
    "\t  j k Space b g G move, q leaves.  w marks the changed words of paired\n"
    "\t  lines or not, . scrolls to the cursor line's first change.  In the\n"
    "\t  split view side by side, a stands the lines of both files row for row.\n"
    "\n"
    "Text      In a UTF-8 locale a file that is not valid UTF-8 shows as\n"
    "\t  Windows-1252 (Latin-1) text.\n"
    "\n"
    "Limits    None but memory: files of any number of lines of any length, empty\n"
    "\t  ones included, and /En taken as given (no limit without it).  LIMITS YES\n"
    "\t  in OSPREL.INI brings back 16368 lines of 2048 columns a file, a composite\n"
    "\t  of 16368 lines, and the refusal of empty files.\n"
    "\n"
    "Status    0 identical files, 1 differences, 2 trouble.\n";

constexpr const char kVersion[] = "Osprel, Version 1.40\n";

// What the banner prints after the version line.
constexpr const char kBannerTail[] =
    "Copyright (c) the Osprel developers.  Free to use, copy and change.\n"
    "A line-by-line comparator of two text files with a full-screen viewer.\n"
    "Report problems to the Osprel project's issue tracker.\n"
    "\n";

// Letters match in either case, every other character exactly, and nothing
// may follow the form.
bool MatchesForm(const char* text, const char* form) {
  for (; *form != '\0'; ++text, ++form)
    if (UpperLetter(*text) != *form) return false;
  return *text == '\0';
}

// A letter followed by plain decimal only: no sign, no leading zero, nothing
// behind it.
bool LetterNumber(const char* text, char letter, uint16_t& value) {
  if (UpperLetter(text[0]) != letter || !ParseNumber(text + 1, value)) return false;
  return text[1 + DigitCount(value)] == '\0';
}

// What stands before the options end: an option, or a name. Besides the
// forms that begin with a letter, a name is "-", and an argument that begins
// with '/' and holds another '/' (an absolute path, never an option).
bool IsOption(const char* argument) {
  if (IsStandardInput(argument)) return false;
  if (argument[0] == '/') return std::strchr(argument + 1, '/') == nullptr;
  return argument[0] == '-';
}

// /Q among the arguments before "--": known before anything is printed.
bool QuietOptionGiven(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (IsOption(argv[i]) && MatchesForm(argv[i] + 1, "Q")) return true;
  return false;
}

// The banner once the configuration is read, or before the message of an
// error in it: QUIET in the file, or /Q, keeps it off.
void PrintBannerUnlessQuiet() {
  if (settings.quiet == 0) PrintBanner();
}

// --help or --version among the arguments before "--": the text on standard
// output, status 0, and nothing on standard error.
void AnswerInformationRequest(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0;
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    std::fputs(help ? kUsage : kVersion, stdout);
    if (help) std::fputs(kHelpTail, stdout);
    EndAfterOutput(0);
  }
}

// Only '/' separates directories; a backslash is a character of a name.
bool IsDirectoryEnd(char c) { return c == '/'; }

const char* BaseName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (IsDirectoryEnd(*p)) base = p + 1;
  return base;
}

bool EndsInDirectory(const char* name) {
  size_t length = std::strlen(name);
  return length > 0 && IsDirectoryEnd(name[length - 1]);
}

bool SameFile(const char* one, const char* two) {
  struct stat first {};
  struct stat second {};
  return stat(one, &first) == 0 && stat(two, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The directory part of `name` resolved by the kernel, joined with its base
// name; null when the directory can't be resolved within PATH_MAX.
char* ResolvedDirectoryJoin(const char* name) {
  const char* base = BaseName(name);
  char* directory;
  if (base == name) {
    directory = realpath(".", nullptr);
  } else {
    char* part = CopyString(name, base == name + 1 ? 1 : static_cast<size_t>(base - name - 1));
    directory = realpath(part, nullptr);
    std::free(part);
  }
  if (directory == nullptr) return nullptr;
  const bool root = std::strcmp(directory, "/") == 0;
  char* joined = JoinDirectory(root ? directory : JoinDirectory(directory, "/"), base);
  if (std::strlen(joined) < PATH_MAX) return joined;
  std::free(joined);
  return nullptr;
}

// The absolute name shown for `name`, which is opened as given (the kernel
// resolves it, symbolic links and all): the lexical form of MakeFullPath
// when it designates the same file, which keeps the name as the user wrote
// it; else the directory the kernel resolves joined with the base name, so
// that a symbolic link before ".." cannot make the name shown lie; the
// lexical form when the directory can't be resolved; null when nothing
// fits PATH_MAX, and the name is then kept as given. The result is owned.
char* ShownFullPath(const char* name) {
  char* lexical = MakeFullPath(name);
  if (lexical != nullptr && std::strlen(lexical) >= PATH_MAX) {
    std::free(lexical);
    lexical = nullptr;
  }
  if (lexical != nullptr && SameFile(lexical, name)) return lexical;
  char* resolved = ResolvedDirectoryJoin(name);
  if (resolved == nullptr) return lexical;
  std::free(lexical);
  return resolved;
}

// Replaces the name by the absolute form that is shown, in the case it has
// on the file system; `path`, what is opened, is the name as given, so that
// the kernel resolves it as the shell would.
void CompletePath(char*& name, char*& path) {
  path = CopyString(name);
  if (IsStandardInput(name)) {
    standardInputIsFile = true;
    return;
  }
  char* full = ShownFullPath(name);
  if (full == nullptr) return;
  std::free(name);
  name = full;
}

void ReadArguments(int argc, char** argv, OutputChoice& choice) {
  int names = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (!optionsEnded && IsOption(argument)) {
      if (!ApplyOption(argument, choice)) Fatal("Invalid option \"%s\"\n", argument);
    } else if (names == 0) {
      fileOneName = CopyString(argument);
      ++names;
    } else if (names == 1) {
      fileTwoName = CopyString(argument);
      ++names;
    } else {
      Fatal("More than two files\n");
    }
  }
  if (names < 2) Fatal("Two files required\n");
  if (IsStandardInput(fileOneName) && IsStandardInput(fileTwoName))
    Fatal("Standard input can be only one of the files\n");
}

// The markers go to standard output: on a terminal with the names as it
// may show them.
void MakeMarkers() {
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  char* one = terminal ? NameForTerminal(fileOneName) : fileOneName;
  char* two = terminal ? NameForTerminal(fileTwoName) : fileTwoName;
  settings.oneStart = MakeMarker(settings.oneStart, one, MarkerEnd::Start, true);
  settings.oneEnd = MakeMarker(settings.oneEnd, one, MarkerEnd::End, true);
  settings.twoStart = MakeMarker(settings.twoStart, two, MarkerEnd::Start, false);
  settings.twoEnd = MakeMarker(settings.twoEnd, two, MarkerEnd::End, false);
  if (terminal) {
    std::free(one);
    std::free(two);
  }
}

}  // namespace

void PrintBanner() {
  std::fputs(kVersion, stderr);
  std::fputs(kBannerTail, stderr);
}

bool ApplyOption(const char* argument, OutputChoice& choice) {
  const char* form = argument + 1;
  uint16_t n = 0;
  if (LetterNumber(form, 'T', n) && n >= 2 && n <= 64) {
    settings.tabWidth = static_cast<int16_t>(n);
  } else if (LetterNumber(form, 'E', n)) {
    settings.maxEditDistance = n;
  } else if (MatchesForm(form, "25")) {
    settings.screenLines = 25;
  } else if (MatchesForm(form, "43")) {
    settings.screenLines = 43;
  } else if (MatchesForm(form, "50")) {
    settings.screenLines = 50;
  } else if (MatchesForm(form, "B")) {
    settings.monochrome = 1;
  } else if (MatchesForm(form, "S")) {
    choice.script = true;
  } else if (MatchesForm(form, "S-")) {
    choice.script = true;
    choice.reversed = true;
  } else if (MatchesForm(form, "C")) {
    choice.composite = true;
  } else if (MatchesForm(form, "D")) {
    choice.differences = true;
  } else if (MatchesForm(form, "U")) {
    choice.unified = true;
    choice.context = 3;
  } else if (LetterNumber(form, 'U', n)) {
    choice.unified = true;
    choice.context = n;
  } else if (MatchesForm(form, "I")) {
    settings.ignoreLeading = 1;
  } else if (MatchesForm(form, "K")) {
    settings.ignoreCase = 1;
  } else if (MatchesForm(form, "Q")) {
    settings.quiet = 1;
  } else {
    return false;
  }
  return true;
}

char* JoinDirectory(char* directory, const char* base) {
  size_t directoryLength = std::strlen(directory);
  size_t baseLength = std::strlen(base);
  char* joined = static_cast<char*>(CheckedMalloc(directoryLength + baseLength + 1));
  std::memcpy(joined, directory, directoryLength);
  std::memcpy(joined + directoryLength, base, baseLength + 1);
  std::free(directory);
  return joined;
}

char* SubstituteStar(char* name, const char* otherBase) {
  char* star = const_cast<char*>(BaseName(name));
  const char* rest = star + 1;
  if (*rest != '\0' && *rest != '.') return name;
  const char* dot = std::strrchr(otherBase, '.');
  size_t stemLength =
      dot != nullptr ? static_cast<size_t>(dot - otherBase) : std::strlen(otherBase);
  size_t prefixLength = static_cast<size_t>(star - name);
  size_t restLength = std::strlen(rest);
  char* result = static_cast<char*>(CheckedMalloc(prefixLength + stemLength + restLength + 1));
  std::memcpy(result, name, prefixLength);
  std::memcpy(result + prefixLength, otherBase, stemLength);
  std::memcpy(result + prefixLength + stemLength, rest, restLength + 1);
  std::free(name);
  return result;
}

void ResolveNames() {
  if (IsStandardInput(fileOneName) || IsStandardInput(fileTwoName)) return;
  if (EndsInDirectory(fileOneName)) {
    fileOneName = JoinDirectory(fileOneName, BaseName(fileTwoName));
  } else if (EndsInDirectory(fileTwoName)) {
    fileTwoName = JoinDirectory(fileTwoName, BaseName(fileOneName));
  } else if (*BaseName(fileOneName) == '*') {
    fileOneName = SubstituteStar(fileOneName, BaseName(fileTwoName));
  } else if (*BaseName(fileTwoName) == '*') {
    fileTwoName = SubstituteStar(fileTwoName, BaseName(fileOneName));
  }
}

char* MakeFullPath(const char* name) {
  char* joined;
  if (name[0] == '/') {
    joined = CopyString(name);
  } else {
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) return nullptr;
    size_t directoryLength = std::strlen(directory);
    size_t nameLength = std::strlen(name);
    joined = static_cast<char*>(CheckedMalloc(directoryLength + nameLength + 2));
    std::memcpy(joined, directory, directoryLength);
    joined[directoryLength] = '/';
    std::memcpy(joined + directoryLength + 1, name, nameLength + 1);
    std::free(directory);
  }
  // Resolve the components in place: `out` never passes `in`.
  char* out = joined;
  const char* in = joined;
  while (*in != '\0') {
    while (*in == '/') ++in;
    const char* end = in;
    while (*end != '\0' && *end != '/') ++end;
    size_t length = static_cast<size_t>(end - in);
    if (length == 0 || (length == 1 && in[0] == '.')) {
      // nothing to keep
    } else if (length == 2 && in[0] == '.' && in[1] == '.') {
      while (out > joined && *--out != '/') {
      }
    } else {
      *out++ = '/';
      std::memmove(out, in, length);
      out += length;
    }
    in = end;
  }
  if (out == joined) *out++ = '/';
  *out = '\0';
  return joined;
}

// The configuration is read before the banner, so that QUIET in it can
// keep the banner off; an error in the file still follows the banner.
OutputChoice ReadCommandLine(int argc, char** argv) {
  AnswerInformationRequest(argc, argv);
  if (QuietOptionGiven(argc, argv)) settings.quiet = 1;
  SetFatalCleanup(PrintBannerUnlessQuiet);
  ReadConfiguration();
  SetFatalCleanup(nullptr);
  PrintBannerUnlessQuiet();
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    EndProcess(2);
  }
  OutputChoice choice;
  ReadArguments(argc, argv, choice);
  // With nothing to show the viewer on, the comparison goes out as a patch.
  if (ViewerChosen(choice) && isatty(STDOUT_FILENO) == 0) choice.unified = true;
  ResolveNames();
  CompletePath(fileOneName, fileOnePath);
  CompletePath(fileTwoName, fileTwoPath);
  if (choice.composite) MakeMarkers();
  return choice;
}
