// The real binary in an 80x25 tmux session: keys sent by name, the pane
// captured and polled until it shows what is expected.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_binary.h"

namespace {

using Pane = std::vector<std::string>;

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  pclose(pipe);
  return out;
}

// A shell in a detached session, 80x25 unless asked otherwise, on a tmux
// server of the test's own.
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& directory, int width = 80, int height = 25)
      : socket_("osprel-viewer-" + std::to_string(getpid()) + "-" + std::to_string(++sessions_)),
        height_(height) {
    // The binary is found on PATH, so that the commands typed stay short
    // wherever the build lives.
    const std::string shell = "env -i PATH=" + Quote(directory + "/bin") +
                              ":/usr/bin:/bin HOME=" + Quote(directory) +
                              " TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' /bin/sh";
    Tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " -s main -c " + Quote(directory) + " " + Quote(shell));
  }
  ~TmuxSession() { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) const {
    return Output("LANG=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
  }
  void Keys(const std::string& names) const { Tmux("send-keys -t main " + names); }
  void Type(const std::string& line) const {
    Tmux("send-keys -t main -l " + Quote(line));
    Keys("Enter");
  }

  Pane Capture() const {
    Pane rows;
    std::istringstream lines(Tmux("capture-pane -p -t main"));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    rows.resize(static_cast<size_t>(height_));
    return rows;
  }
  int CursorRow() const { return Number("cursor_y"); }
  // A numeric field of the pane (cursor_y, cursor_flag, alternate_on, ...).
  int Number(const std::string& field) const {
    return std::atoi(Tmux("display-message -p -t main '#{" + field + "}'").c_str());
  }
  void Resize(int width, int height) {
    Tmux("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
    height_ = height;
  }

  // Polls the pane until `done` holds on a pane that stays the same for one
  // more poll (a screen may reach the pane in several writes), or until ten
  // seconds have passed; returns the last pane seen.
  Pane WaitFor(const std::function<bool(const Pane&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Pane pane = Capture();
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Pane next = Capture();
      if (done(pane) && next == pane) break;
      pane = std::move(next);
    }
    return pane;
  }
  Pane WaitForRow(int row, const std::string& text) const {
    return WaitFor([&](const Pane& pane) { return pane[row] == text; });
  }
  // Until row `row` begins with `text`.
  Pane WaitForRowStart(int row, const std::string& text) const {
    return WaitFor([&](const Pane& pane) { return pane[row].rfind(text, 0) == 0; });
  }

 private:
  std::string socket_;
  int height_;
  static inline int sessions_ = 0;
};

std::string Joined(const Pane& pane) {
  std::string out;
  for (const std::string& row : pane) out += row + "\n";
  return out;
}

bool Contains(const Pane& pane, const std::string& text) {
  return Joined(pane).find(text) != std::string::npos;
}

// A row that the shell's "echo status=$?" printed (not the command echoed).
bool HasStatusLine(const Pane& pane) {
  for (const std::string& row : pane) {
    if (row.rfind("status=", 0) == 0 && row.size() > 7 &&
        row.find_first_not_of("0123456789", 7) == std::string::npos)
      return true;
  }
  return false;
}

// The viewer has ended and the shell prompts again on the last line written.
bool ShellIsBack(const Pane& pane) {
  if (Contains(pane, "F1=Help")) return false;
  for (auto row = pane.rbegin(); row != pane.rend(); ++row)
    if (!row->empty()) return *row == "$";
  return false;
}

const std::string kStatusLine =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split";

std::string Numbered(const std::string& stem, int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += stem + std::to_string(n) + "\n";
  return out;
}

class TmuxViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    // File two changes line 30 and lacks line 45: 51 composite entries, so
    // the first change is centred and the second lies on the last page.
    dir_.Write("one.txt", Numbered("line ", 1, 50));
    dir_.Write("two.txt", Numbered("line ", 1, 29) + "changed 30\n" + Numbered("line ", 31, 44) +
                              Numbered("line ", 46, 50));
    dir_.Write("bin/.keep", "");
    ASSERT_EQ(symlink(OSPRELP_BINARY, (dir_.path() + "/bin/osprelp").c_str()), 0);
  }

  // Starts the viewer from the shell, `prefix` before its name, and waits
  // for its status line.
  Pane StartViewer(TmuxSession& session, const std::string& one = "one.txt",
                   const std::string& two = "two.txt", const std::string& prefix = "") {
    session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
    session.Type("echo before; " + prefix + "osprelp " + one + " " + two);
    return session.WaitForRow(24, kStatusLine);
  }

  // The same, with the viewer's process id kept for ViewerPid. A sanitizer
  // build leaves SIGSEGV to its default action too, as the release build
  // does, so that the signals a test sends end both alike.
  Pane StartViewerKeepingPid(TmuxSession& session) {
    return StartViewer(
        session, "one.txt", "two.txt",
        "ASAN_OPTIONS=handle_segv=0 sh -c 'echo $$ >viewer.pid; exec \"$0\" \"$@\"' ");
  }
  int ViewerPid() const { return std::atoi(ReadFileBytes(dir_.path() + "/viewer.pid").c_str()); }

  // After the viewer ended: the shell's own "status=N" line for it.
  static Pane ShowStatus(const TmuxSession& session) {
    session.Type("echo status=$?");
    return session.WaitFor(HasStatusLine);
  }

  TempDir dir_;
};

TEST_F(TmuxViewerTest, FirstScreenCentresTheFirstChange) {
  TmuxSession session(dir_.path());
  const Pane pane = StartViewer(session);
  ASSERT_EQ(pane[24], kStatusLine) << Joined(pane);
  EXPECT_EQ(pane[0].substr(0, 4), "One=");
  EXPECT_EQ(pane[0].substr(41, 4), "Two=");
  EXPECT_NE(pane[0].find("one.txt"), std::string::npos);
  EXPECT_NE(pane[0].find("two.txt"), std::string::npos);
  EXPECT_EQ(pane[1], "line 19");
  EXPECT_EQ(pane[12], "line 30");
  EXPECT_EQ(pane[13], "changed 30");
  EXPECT_EQ(pane[23], "line 40");
  EXPECT_EQ(session.CursorRow(), 12);
}

TEST_F(TmuxViewerTest, AltNJumpsToTheNextChange) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("M-n");
  Pane pane = session.WaitForRow(1, "line 20");
  EXPECT_EQ(pane[12], "changed 30") << Joined(pane);
  EXPECT_EQ(session.CursorRow(), 12);

  session.Keys("M-n");  // line 45 near the end: the last page, filled to its last row
  pane = session.WaitForRow(1, "line 29");
  EXPECT_EQ(pane[18], "line 45") << Joined(pane);
  EXPECT_EQ(pane[23], "line 50");
  EXPECT_EQ(session.CursorRow(), 18);
}

// Typed as a user types them: / and a word, Enter, n, then q. The first
// match after the cursor's line is on the screen, so the cursor goes to it;
// the next one is not, so it is centred; q leaves as F3 does.
TEST_F(TmuxViewerTest, SlashAWordThenNThenQ) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("/");
  Pane pane = session.WaitForRow(24, "/");
  ASSERT_EQ(pane[24], "/") << Joined(pane);
  session.Type("line 4");
  pane = session.WaitFor([&](const Pane&) { return session.CursorRow() == 23; });
  EXPECT_EQ(pane[23], "line 40") << Joined(pane);
  EXPECT_EQ(pane[24], kStatusLine);
  EXPECT_EQ(pane[1], "line 19");
  session.Keys("n");  // centred as far as the last page lets it be
  pane = session.WaitForRow(14, "line 41");
  EXPECT_EQ(session.CursorRow(), 14) << Joined(pane);
  // The match shows in the reverse of the common lines' colours (blue on
  // cyan for light cyan on blue), the rest of the row in their own.
  const std::string colours = session.Tmux("capture-pane -e -p -t main");
  EXPECT_NE(colours.find("\x1b[34m\x1b[46mline 4\x1b[96m\x1b[44m1"), std::string::npos) << colours;
  session.Keys("q");
  pane = session.WaitFor(ShellIsBack);
  EXPECT_TRUE(ShellIsBack(pane)) << Joined(pane);
}

TEST_F(TmuxViewerTest, F6ShowsFileOneThenFileTwo) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("F6");
  Pane pane = session.WaitForRow(13, "line 31");
  EXPECT_EQ(pane[12], "line 30") << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), std::string::npos);
  EXPECT_EQ(pane[24], "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two");

  session.Keys("F6");
  pane = session.WaitForRow(12, "changed 30");
  EXPECT_EQ(pane[0].substr(0, 4), "Two=") << Joined(pane);
  EXPECT_FALSE(Contains(pane, "line 30\n"));
}

TEST_F(TmuxViewerTest, DelRemovesTheRunUnderTheCursor) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("DC");
  const Pane pane = session.WaitForRow(12, "changed 30");
  EXPECT_FALSE(Contains(pane, "line 30\n")) << Joined(pane);
  EXPECT_EQ(pane[11], "line 29");
  EXPECT_EQ(session.CursorRow(), 12);
}

TEST_F(TmuxViewerTest, F3RestoresTheTerminalAndPrintsTheBanner) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("F3");
  Pane pane = session.WaitFor(ShellIsBack);
  session.Type("echo status=$?");
  pane = session.WaitFor(HasStatusLine);
  const std::string text = Joined(pane);
  EXPECT_NE(text.find("\nbefore\n"), std::string::npos) << text;  // the shell's screen is back
  const size_t banner = text.find("Osprel, Version 1.40");
  ASSERT_NE(banner, std::string::npos) << text;
  // The second banner after an empty line of its own, below the progress
  // line's.
  EXPECT_NE(text.find(".\n\n\nOsprel, Version 1.40", banner + 1), std::string::npos) << text;
  EXPECT_NE(text.find("\nstatus=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("line 19"), std::string::npos) << text;
}

// After a removal one Esc asks before the viewer ends: another key stays,
// Esc again leaves.
TEST_F(TmuxViewerTest, TheLeaveQuestionAfterARemoval) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("DC");
  session.WaitForRow(12, "changed 30");
  session.Keys("Escape");
  Pane pane = session.WaitFor([](const Pane& shown) { return Contains(shown, "not written"); });
  EXPECT_NE(pane[13].find("Use  Esc  or  F3  again to exit, any other key to stay."),
            std::string::npos)
      << Joined(pane);
  session.Keys("Down");
  pane = session.WaitFor([](const Pane& shown) { return !Contains(shown, "not written"); });
  EXPECT_EQ(pane[24], kStatusLine) << Joined(pane);
  EXPECT_EQ(session.CursorRow(), 12);  // the key that closes the box does nothing else
  session.Keys("Escape");
  session.WaitFor([](const Pane& shown) { return Contains(shown, "not written"); });
  session.Keys("Escape");
  session.WaitFor(ShellIsBack);
  const std::string text = Joined(ShowStatus(session));
  EXPECT_NE(text.find("\nstatus=1\n"), std::string::npos) << text;
}

// Under /Q the shell shows nothing of the run but the command: no banner
// before the viewer or after it, no progress text.
TEST_F(TmuxViewerTest, QuietLeavesNoBannerBehind) {
  TmuxSession session(dir_.path());
  StartViewer(session, "one.txt", "two.txt /Q");
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  const std::string text = Joined(ShowStatus(session));
  EXPECT_NE(text.find("\nbefore\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Osprel"), std::string::npos) << text;
  EXPECT_EQ(text.find("Working"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstatus=1\n"), std::string::npos) << text;
}

// Escape sequences and other control bytes in a file are shown as their
// glyphs; none of them reaches the terminal.
TEST_F(TmuxViewerTest, ControlBytesShowAsGlyphs) {
  dir_.Write("ctl1.txt",
             "plain\n\x1b[2J\x1b]0;pwned\x07 esc\nbell\x07 del\x7f bs\x08 soh\x01\n"
             "\x1b]52;c;cHduZWQ=\x07"
             "clip \x9b"
             "2J csi\n");
  dir_.Write("ctl2.txt", "plain\nother\n");
  TmuxSession session(dir_.path());
  session.Tmux("set-option -g set-clipboard on");  // tmux takes OSC 52 from the pane
  const std::string title = session.Tmux("display-message -p -t main '#{pane_title}'");
  const Pane pane = StartViewer(session, "ctl1.txt", "ctl2.txt");
  ASSERT_EQ(pane[24], kStatusLine) << Joined(pane);
  EXPECT_EQ(pane[0].substr(0, 4), "One=");
  EXPECT_EQ(pane[1], "plain");
  EXPECT_EQ(pane[2], "←[2J←]0;pwned• esc");
  EXPECT_EQ(pane[3], "bell• del⌂ bs◘ soh☺");
  // OSC 52 would set the clipboard, which tmux would keep as a paste
  // buffer. The lone byte 0x9B, a C1 CSI in Latin-1, makes the file one
  // that is not valid UTF-8, so it shows as its Windows-1252 character.
  EXPECT_EQ(pane[4], "←]52;c;cHduZWQ=•clip ›2J csi");
  EXPECT_EQ(pane[5], "other");
  EXPECT_EQ(session.Tmux("display-message -p -t main '#{pane_title}'"), title);
  EXPECT_EQ(session.Tmux("list-buffers"), "");

  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  session.Type("echo still-fine");
  const Pane after = session.WaitFor([](const Pane& p) { return Contains(p, "\nstill-fine\n"); });
  EXPECT_TRUE(Contains(after, "\nstill-fine\n")) << Joined(after);
  EXPECT_TRUE(Contains(after, "\nbefore\n")) << Joined(after);
}

struct RefusedDisplay {
  int width;
  int height;
  const char* prefix;  // before the command
  const char* suffix;  // after it
  const char* message;
  bool searched;  // the check comes after the search: "Working" shows
};

// Each check ends the run with its message and status 2, and the shell's
// screen is as it was. Without a terminal to open the search does not run.
constexpr RefusedDisplay kRefusedDisplays[] = {
    {79, 25, "", "", "Eighty or more display columns required", true},
    {80, 23, "", "", "Twenty-four or more display lines required", true},
    {80, 25, "TERM=dumb ", "", "Text display mode required", false},
    {80, 25, "TERM=no-such-terminal ", "", "Text display mode required", false},
    {80, 25, "setsid -w ", " </dev/null", "Text display mode required", false},
    {80, 25, "(ulimit -s 128 && ", ")", "256 KB or more of stack required", false},
};

TEST_F(TmuxViewerTest, DisplayChecksStopWithTheirMessages) {
  for (const RefusedDisplay& c : kRefusedDisplays) {
    TmuxSession session(dir_.path(), c.width, c.height);
    session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
    session.Type("echo before; " + std::string(c.prefix) + "osprelp one.txt two.txt" + c.suffix +
                 "; echo status=$?");
    const Pane pane = session.WaitFor(HasStatusLine);
    const std::string text = Joined(pane);
    const std::string context = std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                                c.prefix + c.suffix + "\n" + text;
    EXPECT_NE(text.find("\n" + std::string(c.message) + "\nstatus=2\n"), std::string::npos)
        << context;
    EXPECT_NE(text.find("\nbefore\n"), std::string::npos) << context;
    EXPECT_EQ(text.find("Working") != std::string::npos, c.searched) << context;
    EXPECT_EQ(session.Number("alternate_on"), 0) << context;
  }
  // Identical files are no result the viewer could show, but the check
  // still comes first.
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("TERM=dumb osprelp one.txt one.txt; echo status=$?");
  const std::string text = Joined(session.WaitFor(HasStatusLine));
  EXPECT_NE(text.find("\nText display mode required\nstatus=2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Working"), std::string::npos) << text;
}

// With standard output sent to a file, the run writes the unified output
// there instead of starting the viewer.
TEST_F(TmuxViewerTest, OutputToAFileWritesTheUnifiedOutput) {
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("osprelp one.txt two.txt >out.txt; echo status=$?");
  const Pane pane = session.WaitFor(HasStatusLine);
  EXPECT_TRUE(Contains(pane, "status=1")) << Joined(pane);
  const std::string out = ReadFileBytes(dir_.path() + "/out.txt");
  EXPECT_EQ(out.rfind("--- one.txt\t", 0), 0u) << out;
  EXPECT_NE(out.find("\n-line 30\n+changed 30\n"), std::string::npos) << out;
}

// A soft stack limit below what the terminal library needs is raised: the
// viewer runs under it as under any other.
TEST_F(TmuxViewerTest, ASmallSoftStackLimitIsRaisedForTheViewer) {
  TmuxSession session(dir_.path());
  const Pane pane = StartViewer(session, "one.txt", "two.txt", "ulimit -S -s 64; ");
  ASSERT_EQ(pane[24], kStatusLine) << Joined(pane);
  session.Keys("F1");
  session.WaitFor([](const Pane& p) { return Contains(p, "Composite file consists"); });
  session.Keys("Escape");
  session.WaitFor([](const Pane& p) { return !Contains(p, "Composite file consists"); });
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  const Pane after = ShowStatus(session);
  EXPECT_TRUE(Contains(after, "\nstatus=1\n")) << Joined(after);
}

// Standard input that is not the terminal (a pipe, /dev/null) leaves the keys
// to the terminal, as a file read from it does.
TEST_F(TmuxViewerTest, KeysComeFromTheTerminalWhateverStandardInputIs) {
  for (const std::string prefix : {"cat one.txt | ", "true | "}) {
    TmuxSession session(dir_.path());
    Pane pane = StartViewer(session, "one.txt", "two.txt", prefix);
    ASSERT_EQ(pane[24], kStatusLine) << prefix << "\n" << Joined(pane);
    session.Keys("M-n");
    pane = session.WaitForRow(1, "line 20");
    EXPECT_EQ(pane[12], "changed 30") << prefix << "\n" << Joined(pane);
    session.Keys("F3");
    EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack))) << prefix;
  }
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("osprelp one.txt two.txt </dev/null");
  const Pane pane = session.WaitForRow(24, kStatusLine);
  EXPECT_EQ(pane[24], kStatusLine) << Joined(pane);
}

// Esc alone is no beginning of a sequence once the short wait has passed.
TEST_F(TmuxViewerTest, ALoneEscLeavesTheViewer) {
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("Escape");
  const Pane pane = session.WaitFor(ShellIsBack);
  ASSERT_TRUE(ShellIsBack(pane)) << Joined(pane);
  EXPECT_TRUE(Contains(ShowStatus(session), "\nstatus=1\n"));
}

// Ctrl-C and Ctrl-\ are keys of no action, and the signals they stand for,
// sent to the process, are ignored too.
TEST_F(TmuxViewerTest, BreakKeysAndTheirSignalsDoNothing) {
  TmuxSession session(dir_.path());
  StartViewerKeepingPid(session);
  session.Keys("C-c");
  session.Keys("'C-\\'");
  ASSERT_GT(ViewerPid(), 0);
  kill(ViewerPid(), SIGINT);
  kill(ViewerPid(), SIGQUIT);
  session.Keys("M-n");
  Pane pane = session.WaitForRow(1, "line 20");
  EXPECT_EQ(pane[12], "changed 30") << Joined(pane);
  EXPECT_EQ(pane[24], kStatusLine) << Joined(pane);
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  pane = ShowStatus(session);
  EXPECT_TRUE(Contains(pane, "\nstatus=1\n")) << Joined(pane);
}

// Every signal whose default action ends the process ends the viewer with
// the terminal as it was (the shell's screen, the cursor shown, and the line
// modes that let the shell read and echo the next command), then takes that
// action.
TEST_F(TmuxViewerTest, EndingSignalsRestoreTheTerminal) {
  const struct {
    int number;
    const char* status;
  } signals[] = {{SIGTERM, "\nstatus=143\n"}, {SIGHUP, "\nstatus=129\n"},
                 {SIGUSR1, "\nstatus=138\n"}, {SIGALRM, "\nstatus=142\n"},
                 {SIGPIPE, "\nstatus=141\n"}, {SIGSEGV, "\nstatus=139\n"},
                 {SIGABRT, "\nstatus=134\n"}};
  for (const auto& sent : signals) {
    TmuxSession session(dir_.path());
    session.Type("ulimit -c 0");  // no core file from the signals that dump one
    StartViewerKeepingPid(session);
    ASSERT_GT(ViewerPid(), 0);
    kill(ViewerPid(), sent.number);
    Pane pane = session.WaitFor(ShellIsBack);
    ASSERT_TRUE(ShellIsBack(pane)) << Joined(pane);
    EXPECT_EQ(session.Number("alternate_on"), 0);
    EXPECT_EQ(session.Number("cursor_flag"), 1);
    pane = ShowStatus(session);
    const std::string text = Joined(pane);
    EXPECT_NE(text.find(sent.status), std::string::npos) << text;
    EXPECT_NE(text.find("\n$ echo status=$?\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nbefore\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("line 19"), std::string::npos) << text;
  }
}

// The view follows the terminal's size with its state kept; too small, it
// asks for more and waits.
TEST_F(TmuxViewerTest, AResizeDrawsTheViewAgainAtTheNewSize) {
  TmuxSession session(dir_.path());
  const Pane first = StartViewer(session);
  ASSERT_EQ(first[24], kStatusLine) << Joined(first);
  // Too small: one line asks for more, and the viewer waits.
  session.Resize(60, 15);
  Pane pane = session.WaitForRow(0, "Osprel needs a terminal of at least 80 x 24");
  ASSERT_EQ(pane[0], "Osprel needs a terminal of at least 80 x 24") << Joined(pane);
  // Wider and taller: the same top line and cursor line, file two's label at
  // the right half, the status line at the bottom.
  session.Resize(120, 40);
  pane = session.WaitForRowStart(39, kStatusLine);
  ASSERT_EQ(pane[39], kStatusLine + std::string(28, ' ') + "30/50  change 1/3") << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), 61u) << pane[0];
  EXPECT_EQ(pane[1], "line 19");
  EXPECT_EQ(pane[13], "changed 30");
  EXPECT_EQ(pane[33], "line 50");
  EXPECT_EQ(pane[34], "");
  EXPECT_EQ(session.CursorRow(), 12);
  session.Resize(80, 24);
  pane = session.WaitForRow(23, kStatusLine);
  EXPECT_EQ(pane[1], "line 19") << Joined(pane);
  EXPECT_EQ(session.CursorRow(), 12);
  session.Keys("M-n");
  pane = session.WaitForRow(1, "line 21");  // centred on 22 text rows
  EXPECT_EQ(pane[11], "changed 30") << Joined(pane);
}

// LINES and COLUMNS left over from another window do not override the size
// the terminal reports: the view fills the 80 x 25 pane, not 200 x 60. They
// count only where the terminal reports no size.
TEST_F(TmuxViewerTest, TheTerminalsOwnSizeWinsOverLinesAndColumns) {
  {
    TmuxSession session(dir_.path());
    const Pane pane = StartViewer(session, "one.txt", "two.txt", "COLUMNS=200 LINES=60 ");
    ASSERT_EQ(pane[24], kStatusLine) << Joined(pane);
    EXPECT_EQ(pane[0].find("Two="), 41u) << pane[0];
    EXPECT_EQ(pane[12], "line 30");
    EXPECT_EQ(session.CursorRow(), 12);
  }
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("echo before; stty rows 0 cols 0; COLUMNS=80 LINES=24 osprelp one.txt two.txt");
  const Pane pane = session.WaitForRow(23, kStatusLine);
  ASSERT_EQ(pane[23], kStatusLine) << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), 41u) << pane[0];
}

// In a UTF-8 locale a line's characters show as themselves, a wide one in
// two cells; one cut by the left edge shows as a blank.
TEST_F(TmuxViewerTest, Utf8TextShowsAsItsCharactersAtAnySize) {
  dir_.Write("u1.txt", "café naïve\n日本語 text\nemoji 😀 here\ne\xcc\x81t\xc3\xa9\nsame\n");
  dir_.Write("u2.txt", "café naive\n日本語 text\nemoji 😀 there\ne\xcc\x81t\xc3\xa9\nsame\n");
  TmuxSession session(dir_.path(), 120, 40);
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("osprelp u1.txt u2.txt");
  Pane pane = session.WaitForRowStart(39, kStatusLine);
  ASSERT_EQ(pane[39].rfind(kStatusLine, 0), 0u) << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), 61u) << pane[0];
  EXPECT_EQ(pane[1], "café naïve");
  EXPECT_EQ(pane[2], "café naive");
  EXPECT_EQ(pane[3], "日本語 text");
  EXPECT_EQ(pane[4], "emoji 😀 here");
  EXPECT_EQ(pane[5], "emoji 😀 there");
  EXPECT_EQ(pane[6], "e\xcc\x81t\xc3\xa9");
  session.Keys("Right");
  pane = session.WaitForRow(1, "afé naïve");
  EXPECT_EQ(pane[3], " 本語 text") << Joined(pane);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// A file that is not valid UTF-8 shows its bytes as Windows-1252 characters,
// beside a file in UTF-8 that shows the same text as its characters; the
// bytes that code page leaves undefined and the controls show as glyphs.
TEST_F(TmuxViewerTest, Latin1TextShowsAsItsCharactersBesideUtf8) {
  dir_.Write("l1.txt", "caf\xE9 na\xEFve\n\x93quoted\x94 \x80 \x81\x1b[2J\nsame\n");
  dir_.Write("l2.txt",
             "caf\xC3\xA9 na\xC3\xAFve\n\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC\nsame\n");
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("osprelp l1.txt l2.txt");
  Pane pane = session.WaitForRow(24, kStatusLine);
  EXPECT_EQ(pane[1], "café naïve") << Joined(pane);
  EXPECT_EQ(pane[2], "“quoted” € ü←[2J");
  EXPECT_EQ(pane[3], "café naïve");
  EXPECT_EQ(pane[4], "“quoted” €");
  EXPECT_EQ(pane[5], "same");
  session.Keys("End");  // the longest line is counted a cell a byte
  pane = session.WaitForRow(2, "“quoted” € ü←[2J");
  session.Keys("Right");
  pane = session.WaitForRow(2, "quoted” € ü←[2J");
  EXPECT_EQ(pane[1], "afé naïve") << Joined(pane);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// Ctrl-Z stops the viewer with the shell's screen back; fg draws it again as
// it was.
// A zero-width joiner shows as its bytes: the terminal has nothing to join,
// so an emoji family takes the cells it was counted in, and the split view's
// divider stays in its column on its row.
TEST_F(TmuxViewerTest, JoinedEmojiKeepTheRowsInTheirColumns) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string shown = "👨ΓÇì👩ΓÇì👧";
  dir_.Write("j1.txt", "same\n" + family + " and " + family + " end\ntail\n");
  dir_.Write("j2.txt", "same\n" + family + " and " + family + " end!\ntail\n");
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("osprelp j1.txt j2.txt");
  Pane pane = session.WaitForRow(24, kStatusLine);
  EXPECT_EQ(pane[2], shown + " and " + shown + " end") << Joined(pane);
  session.Keys("F9");
  pane = session.WaitFor([](const Pane& p) { return p[1].rfind("same ", 0) == 0; });
  // 33 cells of text, six blanks to column 39, the divider.
  EXPECT_EQ(pane[2], shown + " and " + shown + " end      ││" + shown + " and " + shown + " end!")
      << Joined(pane);
  EXPECT_EQ(pane[3], "tail" + std::string(35, ' ') + "││tail");
}

// Written to the terminal, the names in the /S header and the /C markers
// show their control bytes as '?': an escape sequence in a name does not
// reach the terminal, and a newline does not split the line.
TEST_F(TmuxViewerTest, BatchOutputsShowControlBytesOfNamesAsQuestionMarks) {
  dir_.Write("x\x1b]2;t\x07\nz", "a\n");
  dir_.Write("b.txt", "b\n");
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type(
      "clear; n=\"$(printf 'x\\033]2;t\\007\\nz')\"; osprelp \"$n\" b.txt /S 2>/dev/null; "
      "osprelp \"$n\" b.txt /C 2>/dev/null; echo status=$?");
  const Pane pane = session.WaitFor(HasStatusLine);
  auto endsWith = [](const std::string& row, const std::string& end) {
    return row.size() >= end.size() && row.compare(row.size() - end.size(), end.size(), end) == 0;
  };
  int headers = 0, markers = 0;
  for (const std::string& row : pane) {
    if (row.rfind("File one:  ", 0) == 0 && endsWith(row, "/x?]2;t??z")) ++headers;
    if (row.rfind("$$$$$  ", 0) == 0 && endsWith(row, "/x?]2;t??z START  $$$$$")) ++markers;
  }
  EXPECT_EQ(headers, 1) << Joined(pane);
  EXPECT_EQ(markers, 1) << Joined(pane);
  EXPECT_NE(session.Tmux("display-message -p -t main '#{pane_title}'"), "t\n");
}

TEST_F(TmuxViewerTest, CtrlZSuspendsAndFgResumes) {
  TmuxSession session(dir_.path());
  const Pane first = StartViewer(session);
  session.Keys("C-z");
  Pane pane = session.WaitFor([](const Pane& p) { return Contains(p, "Stopped"); });
  ASSERT_TRUE(Contains(pane, "Stopped")) << Joined(pane);
  EXPECT_EQ(session.Number("alternate_on"), 0);
  EXPECT_FALSE(Contains(pane, "F1=Help"));
  session.Type("fg");
  pane = session.WaitForRow(24, kStatusLine);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(pane[row], first[row]) << row;
  EXPECT_EQ(session.CursorRow(), 12);
  session.Keys("M-n");
  pane = session.WaitForRow(1, "line 20");
  EXPECT_EQ(pane[12], "changed 30") << Joined(pane);
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  EXPECT_TRUE(Contains(ShowStatus(session), "\nstatus=1\n"));
}

// File one read from a pipe: the keys come from the terminal.
TEST_F(TmuxViewerTest, StandardInputAsAFileLeavesTheKeysToTheTerminal) {
  TmuxSession session(dir_.path());
  const Pane pane = StartViewer(session, "-", "two.txt", "cat one.txt | ");
  ASSERT_EQ(pane[24], kStatusLine) << Joined(pane);
  EXPECT_EQ(pane[0].substr(0, 6), "One=- ");
  EXPECT_EQ(pane[12], "line 30");
  session.Keys("M-n");
  EXPECT_EQ(session.WaitForRow(12, "changed 30")[12], "changed 30");
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  EXPECT_TRUE(Contains(ShowStatus(session), "\nstatus=1\n"));
}

// git difftool runs the viewer once per changed file, with an absolute name
// for the old side.
TEST_F(TmuxViewerTest, GitDifftoolShowsEachChangedFile) {
  if (std::system("command -v git >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  dir_.Write("repo/alpha.txt", "a\nb\nc\n");
  dir_.Write("repo/beta.txt", "x\ny\n");
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type(
      "cd repo && git init -q && git add . && git -c user.name=t -c user.email=t@t commit -qm "
      "start && printf 'a\\nB\\nc\\n' >alpha.txt && printf 'x\\ny\\nz\\n' >beta.txt && "
      "clear && git difftool -y -x osprelp; echo status=$?");
  Pane pane = session.WaitFor(
      [](const Pane& p) { return Contains(p, "alpha.txt") && Contains(p, "F1=Help"); });
  ASSERT_TRUE(Contains(pane, "F1=Help")) << Joined(pane);
  EXPECT_NE(pane[0].find("Two="), std::string::npos) << pane[0];
  EXPECT_NE(pane[0].find("/repo/alpha.txt"), std::string::npos) << pane[0];
  session.Keys("F3");
  pane = session.WaitFor(
      [](const Pane& p) { return Contains(p, "beta.txt") && Contains(p, "F1=Help"); });
  EXPECT_NE(pane[0].find("/repo/beta.txt"), std::string::npos) << Joined(pane);
  EXPECT_TRUE(Contains(pane, "\nz\n") || Contains(pane, "\nz ")) << Joined(pane);
  session.Keys("F3");
  pane = session.WaitFor(HasStatusLine);
  EXPECT_TRUE(Contains(pane, "\nstatus=0\n")) << Joined(pane);
}

// Without a UTF-8 locale, glyphs outside ASCII that are no line-drawing
// character show as '?', and still no cell byte reaches the terminal as a
// control character.
TEST_F(TmuxViewerTest, WithoutUtf8OtherGlyphsAreQuestionMarks) {
  dir_.Write("ctl1.txt", "plain\n\x1b]0;pwned\x07 \x82t\xe9 \x01\n");
  dir_.Write("ctl2.txt", "plain\nother\n");
  TmuxSession session(dir_.path());
  const std::string title = session.Tmux("display-message -p -t main '#{pane_title}'");
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Type("LANG=C osprelp ctl1.txt ctl2.txt");
  const std::string status =
      "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=?one "
      "F8=?two F9=Split";
  const Pane pane = session.WaitForRow(24, status);
  ASSERT_EQ(pane[24], status) << Joined(pane);
  EXPECT_EQ(pane[2], "<]0;pwned? ?t? ?") << Joined(pane);
  EXPECT_EQ(session.Tmux("display-message -p -t main '#{pane_title}'"), title);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// Alt and a letter: xterm is asked to send ESC and the letter while the
// viewer runs (a UTF-8 xterm would send Alt-N as a character otherwise), and
// its default eight-bit mode is asked for again at the end.
TEST_F(TmuxViewerTest, XtermSendsAltAsEscAndALetter) {
  TmuxSession session(dir_.path());
  const std::string output = dir_.path() + "/output.bin";
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  session.Tmux("pipe-pane -t main -o " + Quote("cat >" + Quote(output)));
  StartViewer(session);
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string bytes = ReadFileBytes(output);
  while (bytes.find("\x1b[?1049l") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bytes = ReadFileBytes(output);
  }
  // The modes asked for, in order: perhaps the library's eight-bit request
  // first, then ESC and a letter while the viewer runs, then eight-bit again.
  std::string modes;
  for (size_t at = bytes.find("\x1b[?1034"); at != std::string::npos;
       at = bytes.find("\x1b[?1034", at + 1))
    modes += bytes.substr(at + 7, 1);
  EXPECT_TRUE(modes == "hlh" || modes == "lh") << modes;
  EXPECT_LT(bytes.rfind("\x1b[?1034l"), bytes.find("\x1b[?1049l"));
}

// The descriptions of tmux, screen and the Linux console, whose own key
// sequences are tried first, name no Ctrl-PgDn or Ctrl-PgUp and (but for
// tmux's) no Shift-Del: the xterm forms that tmux sends for them still work.
TEST_F(TmuxViewerTest, KeysWorkUnderOtherTerminalDescriptions) {
  for (const std::string term : {"tmux-256color", "screen", "linux"}) {
    TmuxSession session(dir_.path());
    Pane pane = StartViewer(session, "one.txt", "two.txt", "TERM=" + term + " ");
    ASSERT_EQ(pane[24], kStatusLine) << term << "\n" << Joined(pane);
    session.Keys("C-NPage");
    pane = session.WaitForRow(1, "line 29");
    EXPECT_EQ(pane[23], "line 50") << term << "\n" << Joined(pane);
    session.Keys("C-PPage");
    pane = session.WaitForRow(1, "line 1");
    EXPECT_EQ(pane[1], "line 1") << term << "\n" << Joined(pane);
    session.Keys("M-n");
    pane = session.WaitForRow(1, "line 19");
    EXPECT_EQ(pane[12], "line 30") << term << "\n" << Joined(pane);
    session.Keys("S-DC");
    pane = session.WaitForRow(12, "changed 30");
    EXPECT_EQ(pane[11], "line 29") << term << "\n" << Joined(pane);
    session.Keys("F3");  // a line was removed: the leave question, then F3 again
    pane = session.WaitFor([](const Pane& shown) { return Contains(shown, "not written"); });
    session.Keys("F3");
    pane = session.WaitFor(ShellIsBack);
    EXPECT_TRUE(ShellIsBack(pane)) << term << "\n" << Joined(pane);
  }
}

// The changed word of a paired line stands in its line's colours swapped,
// the deleted one light blue on red, the inserted one on green, after a tab
// as it was expanded, in the composite view and in the split view; w turns
// the marking off.
TEST_F(TmuxViewerTest, AChangedWordShowsHighlightedInBothViews) {
  dir_.Write("pair.one", "first\n\tint count = 0;\nlast\n");
  dir_.Write("pair.two", "first\n\tint total = 0;\nlast\n");
  TmuxSession session(dir_.path());
  const Pane plain = StartViewer(session, "pair.one", "pair.two");
  ASSERT_EQ(plain[2], "        int count = 0;") << Joined(plain);
  auto styledRows = [&session] {
    Pane styled;
    std::istringstream lines(session.Tmux("capture-pane -e -p -t main"));
    for (std::string line; std::getline(lines, line);) styled.push_back(line);
    styled.resize(25);
    return styled;
  };
  Pane styled = styledRows();
  EXPECT_NE(styled[2].find(" int \x1b[94m\x1b[41mcount\x1b[91m\x1b[44m = 0;"), std::string::npos)
      << styled[2];
  EXPECT_NE(styled[3].find(" int \x1b[94m\x1b[42mtotal\x1b[92m\x1b[44m = 0;"), std::string::npos)
      << styled[3];

  session.Keys("F9");
  const Pane split = session.WaitFor([](const Pane& pane) { return Contains(pane, "F10="); });
  ASSERT_NE(split[2].find("int total"), std::string::npos) << Joined(split);
  styled = styledRows();
  EXPECT_NE(styled[2].find("\x1b[94m\x1b[41mcount"), std::string::npos) << styled[2];
  EXPECT_NE(styled[2].find("\x1b[94m\x1b[42mtotal"), std::string::npos) << styled[2];

  session.Keys("w");
  session.WaitFor(
      [&](const Pane&) { return styledRows()[2].find("41mcount") == std::string::npos; });
  EXPECT_EQ(styledRows()[2].find("41mcount"), std::string::npos);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));

  // Without colours the changed words are underlined.
  TmuxSession mono(dir_.path());
  StartViewer(mono, "pair.one", "pair.two", "NO_COLOR=1 ");
  std::istringstream lines(mono.Tmux("capture-pane -e -p -t main"));
  Pane monoStyled;
  for (std::string line; std::getline(lines, line);) monoStyled.push_back(line);
  ASSERT_GE(monoStyled.size(), 4u);
  EXPECT_NE(monoStyled[2].find("4m\x1b[39m\x1b[49mcount"), std::string::npos) << monoStyled[2];
  EXPECT_NE(monoStyled[3].find("\x1b[4mtotal"), std::string::npos) << monoStyled[3];
  mono.Keys("F3");
  EXPECT_TRUE(ShellIsBack(mono.WaitFor(ShellIsBack)));
}

// The aligned form of the split view: a block of ten deleted lines stands
// beside ten filler rows, and the common line after it beside itself.
TEST_F(TmuxViewerTest, TheAlignedFormShowsADeletedBlockBesideFillerRows) {
  dir_.Write("block.one", "top\n" + Numbered("old line ", 1, 10) + "bottom\n");
  dir_.Write("block.two", "top\nbottom\n");
  TmuxSession session(dir_.path());
  StartViewer(session, "block.one", "block.two");
  session.Keys("F9");
  session.WaitFor([](const Pane& pane) { return Contains(pane, "F10=Horizontal"); });
  session.Keys("a");
  std::string filler;
  for (int i = 0; i < 39; ++i) filler += "░";
  const Pane pane =
      session.WaitFor([&](const Pane& p) { return p[2].find(filler) != std::string::npos; });
  EXPECT_EQ(pane[1].rfind("top", 0), 0u) << Joined(pane);
  EXPECT_NE(pane[1].find("││top"), std::string::npos) << Joined(pane);
  for (int row = 2; row <= 11; ++row) {
    const std::string line = "old line " + std::to_string(row - 1);
    EXPECT_EQ(pane[row], line + std::string(39 - line.size(), ' ') + "││" + filler) << row;
  }
  EXPECT_NE(pane[12].find("││bottom"), std::string::npos) << Joined(pane);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// NO_COLOR, or a terminal without colours, is the monochrome mode: common
// lines normal, deletions in reverse video, insertions bold, and no colour.
TEST_F(TmuxViewerTest, NoColourIsTheMonochromeMode) {
  for (const std::string prefix : {"NO_COLOR=1 ", "TERM=vt100 "}) {
    TmuxSession session(dir_.path());
    const Pane plain = StartViewer(session, "one.txt", "two.txt", prefix);
    ASSERT_EQ(plain[13], "changed 30") << prefix << "\n" << Joined(plain);
    Pane styled;
    std::istringstream lines(session.Tmux("capture-pane -e -p -t main"));
    for (std::string line; std::getline(lines, line);) styled.push_back(line);
    ASSERT_GE(styled.size(), 14u);
    const std::string text = Joined(styled);
    EXPECT_EQ(text.find("44m"), std::string::npos) << prefix << "\n" << text;  // blue
    EXPECT_EQ(styled[11], "line 29") << prefix;
    EXPECT_NE(styled[12].find("\x1b[7mline 30"), std::string::npos) << prefix << "\n" << text;
    EXPECT_NE(styled[13].find("1m"), std::string::npos) << prefix << "\n" << text;
    session.Keys("F3");
    EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack))) << prefix;
  }
}

// F1 shows the help over the view, its key names highlighted and the words
// for the kinds of line in their colours; PgDn and PgUp turn its pages, and
// any other key closes it without acting: the view is back as it was, the
// cursor shown on its row.
TEST_F(TmuxViewerTest, F1ShowsTheHelpPagesUntilAnotherKeyClosesThem) {
  TmuxSession session(dir_.path());
  const Pane first = StartViewer(session);
  ASSERT_EQ(first[24], kStatusLine) << Joined(first);
  // Rows of each page as they read; the pane is taken once all of them show.
  const std::vector<std::pair<int, std::string>> pageOne = {
      {6, "lin   ║ Composite file consists of lines that are common to file one and ║"},
      {8, "lin   ║ file two.  Use  ↓ ,  ↑ ,  PgDn ,  PgUp ,  Ctrl-PgDn ,            ║"},
      {9, "lin   ║  Ctrl-PgUp ,  → ,  ← ,  End , and  Home  to scroll display.  Use ║"},
      {18, "lin   ║ Use  PgDn  to display next page.                                 ║"}};
  const std::vector<std::pair<int, std::string>> pageTwo = {
      {6, "lin   ║  F4 =Number    - Toggle line numbers and √ marks.  Common and    ║"},
      {18, "lin   ║ Use  PgUp  to display previous page.                             ║"}};
  auto shows = [](const std::vector<std::pair<int, std::string>>& rows) {
    return [&rows](const Pane& pane) {
      for (const auto& [row, text] : rows)
        if (pane[row] != text) return false;
      return true;
    };
  };

  session.Keys("F1");
  Pane pane = session.WaitFor(shows(pageOne));
  ASSERT_TRUE(shows(pageOne)(pane)) << Joined(pane);
  EXPECT_EQ(pane[5].rfind("lin   ╔══", 0), 0u) << pane[5];
  EXPECT_EQ(session.Number("cursor_flag"), 0);
  const std::string styled = session.Tmux("capture-pane -e -p -t main");
  EXPECT_NE(styled.find("40m PgDn "), std::string::npos) << styled;
  EXPECT_NE(styled.find("44mcommon"), std::string::npos) << styled;

  session.Keys("NPage");
  pane = session.WaitFor(shows(pageTwo));
  EXPECT_TRUE(shows(pageTwo)(pane)) << Joined(pane);
  session.Keys("PPage");
  pane = session.WaitFor(shows(pageOne));
  EXPECT_TRUE(shows(pageOne)(pane)) << Joined(pane);

  session.Keys("Down");
  pane = session.WaitFor([&](const Pane& p) { return p == first; });
  for (int row = 0; row < 25; ++row) EXPECT_EQ(pane[row], first[row]) << row;
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.Number("cursor_flag"), 1);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// Shift-Del takes one deleted line out, F2 and a name write the composite
// as it then stands, each line with the line end it had (the first line,
// common to both files, as file one holds it: with a CR LF), and the view
// comes back as it was.
TEST_F(TmuxViewerTest, F2WritesTheCompositeWithoutTheRemovedLine) {
  dir_.Write("one.txt", "line 1\r\n" + Numbered("line ", 2, 50));
  TmuxSession session(dir_.path());
  StartViewer(session);
  session.Keys("S-DC");
  Pane pane = session.WaitForRow(12, "changed 30");
  ASSERT_EQ(pane[11], "line 29") << Joined(pane);
  session.Keys("F2");
  pane = session.WaitFor([](const Pane& p) { return Contains(p, "Composite File Name"); });
  const std::string blanks(68, ' ');
  ASSERT_EQ(pane[9],
            "l   ║" + blanks.substr(0, 24) + "Composite File Name" + blanks.substr(0, 25) + "║")
      << Joined(pane);
  EXPECT_EQ(pane[13], "l   ║ Use  → ,  ← ,  Backspace ,  Del ,  End , and  Home  to edit.  Use  ║");
  session.Tmux("send-keys -t main -l out.txt");
  const std::string field = "l   ║  out.txt" + blanks.substr(0, 59) + "║";
  pane = session.WaitForRow(11, field);
  EXPECT_EQ(pane[11], field) << Joined(pane);
  EXPECT_EQ(session.CursorRow(), 11);
  EXPECT_EQ(session.Number("cursor_x"), 14);
  session.Keys("Enter");
  pane = session.WaitFor([](const Pane& p) { return !Contains(p, "Composite File Name"); });
  EXPECT_EQ(pane[12], "changed 30") << Joined(pane);
  EXPECT_EQ(pane[11], "line 29");
  EXPECT_EQ(pane[24], kStatusLine);
  EXPECT_EQ(session.CursorRow(), 12);
  std::string expected;
  for (int n = 1; n <= 50; ++n)
    expected += (n == 30 ? std::string("changed 30") : "line " + std::to_string(n)) +
                (n == 1 ? "\r\n" : "\n");
  // The box closes before the file is written: the file is polled for.
  const std::string out = dir_.path() + "/out.txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFileBytes(out) != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadFileBytes(out), expected);
  session.Keys("F3");
  session.WaitFor(ShellIsBack);
  EXPECT_TRUE(Contains(ShowStatus(session), "\nstatus=1\n"));
}

// F2 to the terminal the viewer runs on is refused with a message and
// sends it nothing; a key gives the view back as it was.
TEST_F(TmuxViewerTest, F2ToTheTerminalIsRefused) {
  TmuxSession session(dir_.path());
  const Pane first = StartViewer(session);
  session.Keys("F2");
  session.WaitFor([](const Pane& p) { return Contains(p, "Composite File Name"); });
  session.Tmux("send-keys -t main -l /dev/tty");
  session.Keys("Enter");
  Pane pane =
      session.WaitFor([](const Pane& p) { return Contains(p, "Unable to write to terminal"); });
  ASSERT_TRUE(Contains(pane, "║ Unable to write to terminal ║")) << Joined(pane);
  session.Keys("Down");
  pane = session.WaitFor([](const Pane& p) { return !Contains(p, "Unable to write"); });
  EXPECT_EQ(pane, first) << Joined(pane);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

// A FIFO whose reader stops reading holds the write, not the viewer: Esc
// gives it up with "Write error for file", and the viewer goes on.
TEST_F(TmuxViewerTest, EscGivesUpAWriteToAFifoThatIsNotRead) {
  std::string one;
  std::string two;
  for (int n = 1; n <= 200; ++n) {
    const std::string line = std::to_string(n) + std::string(1000, 'x') + "\n";
    one += line;
    two += n == 100 ? "changed\n" : line;
  }
  dir_.Write("big1", one);
  dir_.Write("big2", two);
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  TmuxSession session(dir_.path());
  session.WaitFor([](const Pane& pane) { return pane[0].rfind('$', 0) == 0; });
  // A reader that opens the FIFO and never reads.
  session.Type("sleep 60 <>fifo &");
  StartViewer(session, "big1", "big2");
  session.Keys("F2");
  session.WaitFor([](const Pane& p) { return Contains(p, "Composite File Name"); });
  session.Tmux("send-keys -t main -l fifo");
  session.Keys("Enter");
  session.WaitFor([](const Pane& p) { return Contains(p, "File already exists"); });
  session.Keys("Enter");
  session.WaitFor([](const Pane& p) { return !Contains(p, "File already exists"); });
  session.Keys("Escape");
  Pane pane = session.WaitFor([](const Pane& p) { return Contains(p, "Write error for file"); });
  ASSERT_TRUE(Contains(pane, "║ Write error for file ║")) << Joined(pane);
  session.Keys("Down");
  pane = session.WaitFor([](const Pane& p) { return !Contains(p, "Write error"); });
  EXPECT_EQ(pane[24], kStatusLine) << Joined(pane);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
  session.Type("kill $!");
}

}  // namespace

namespace {

// The split view under tmux: F9 opens it side by side, Down takes the
// change through file one's window and then file two's, F10 stacks the
// windows, a resize draws them again with their tops, and F9 gives the
// composite view back at the new size with the cursor on its row; F1 shows
// the split view's help over both windows and a key closes it.
TEST_F(TmuxViewerTest, SplitViewByKeysAndAResize) {
  dir_.Write("s1.txt", Numbered("line ", 1, 100));
  dir_.Write("s2.txt", Numbered("line ", 1, 9) + "changed 10\n" + Numbered("line ", 11, 100));
  TmuxSession session(dir_.path());
  const Pane first = StartViewer(session, "s1.txt", "s2.txt");
  ASSERT_EQ(first[24], kStatusLine) << Joined(first);
  ASSERT_EQ(session.CursorRow(), 10);
  const auto sideBySide = [](const std::string& one, const std::string& two) {
    return one + std::string(39 - one.size(), ' ') + "││" + two;
  };
  const std::string horizontal = "F1=Help F3=Exit F4=Number F9=Merge F10=Horizontal";
  session.Keys("F9");
  Pane pane = session.WaitForRow(24, horizontal);
  ASSERT_EQ(pane[24], horizontal) << Joined(pane);
  EXPECT_EQ(pane[0].substr(41, 4), "Two=");
  EXPECT_EQ(pane[1], sideBySide("line 1", "line 1"));
  EXPECT_EQ(pane[10], sideBySide("line 10", "changed 10"));
  EXPECT_EQ(pane[11], sideBySide("line 11", "line 11"));
  EXPECT_EQ(session.Number("cursor_flag"), 0);

  for (int k = 0; k < 10; ++k) session.Keys("Down");
  pane = session.WaitForRow(1, sideBySide("line 11", "changed 10"));
  EXPECT_EQ(pane[1], sideBySide("line 11", "changed 10")) << Joined(pane);
  EXPECT_EQ(pane[23], sideBySide("line 33", "line 32"));
  session.Keys("Down");
  pane = session.WaitForRow(1, sideBySide("line 11", "line 11"));
  EXPECT_EQ(pane[1], sideBySide("line 11", "line 11")) << Joined(pane);
  EXPECT_EQ(pane[23], sideBySide("line 33", "line 33"));

  const std::string vertical = "F1=Help F3=Exit F4=Number F9=Merge F10=Vertical";
  session.Keys("F10");
  pane = session.WaitForRow(24, vertical);
  ASSERT_EQ(pane[24], vertical) << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), std::string::npos);
  EXPECT_EQ(pane[1], "line 11");
  EXPECT_EQ(pane[11], "line 21");
  EXPECT_EQ(pane[12].substr(0, 4), "Two=");
  EXPECT_NE(pane[12].find("s2.txt ═"), std::string::npos) << pane[12];
  EXPECT_EQ(pane[13], "line 11");
  EXPECT_EQ(pane[23], "line 21");

  session.Resize(120, 40);
  const std::string wideVertical = "F1=Help F3=Exit F4=Number F9=Merge F10=Vertical";
  pane = session.WaitForRow(39, wideVertical);
  ASSERT_EQ(pane[39], wideVertical) << Joined(pane);
  EXPECT_EQ(pane[1], "line 11");
  EXPECT_EQ(pane[19], "line 29");
  EXPECT_EQ(pane[20].substr(0, 4), "Two=");
  EXPECT_EQ(pane[21], "line 11");
  EXPECT_EQ(pane[38], "line 28");

  // F1 over both windows and the row between them, then a key that closes
  // it and does nothing else.
  const Pane stacked = pane;
  const auto helpShows = [](const Pane& p) {
    return p[16].find("║ Use  ↓ ,  ↑ ,  → ,  ← ,  End , and  Home  to scroll") == 26 &&
           p[22].find("║  F10 =Horizontal/Vertical - Display file one and file two in") == 26;
  };
  session.Keys("F1");
  pane = session.WaitFor(helpShows);
  ASSERT_TRUE(helpShows(pane)) << Joined(pane);
  EXPECT_EQ(session.Number("cursor_flag"), 0);
  session.Keys("Down");
  pane = session.WaitFor([&](const Pane& p) { return p == stacked; });
  for (int row = 0; row < 40; ++row) EXPECT_EQ(pane[row], stacked[row]) << row;

  session.Keys("F9");
  pane = session.WaitForRowStart(39, kStatusLine);
  ASSERT_EQ(pane[39].rfind(kStatusLine, 0), 0u) << Joined(pane);
  EXPECT_EQ(pane[0].find("Two="), 61u) << pane[0];
  EXPECT_EQ(pane[1], "line 11");
  EXPECT_EQ(pane[38], "line 48");
  EXPECT_EQ(session.CursorRow(), 10);
  EXPECT_EQ(session.Number("cursor_flag"), 1);
  session.Keys("F3");
  EXPECT_TRUE(ShellIsBack(session.WaitFor(ShellIsBack)));
}

}  // namespace
