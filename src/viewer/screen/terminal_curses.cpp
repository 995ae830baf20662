// The real terminal, on ncursesw. The cells' characters are drawn as
// characters where the locale is UTF-8 and as ASCII, the terminal's
// line-drawing set or '?' elsewhere; attribute bytes become colour pairs or,
// without colours, bold and reverse video. Keys are read as bytes, from
// standard input or, when a file is read from standard input, from the
// controlling terminal, and decoded into PC keyboard pairs. The signals of
// resizing and job control only note what happened and wake the wait for a
// key, which then reports the new size, stops the viewer or draws it again.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "base/fatal.h"
#include "base/memory.h"
#include "base/settings.h"
#include "viewer/screen/cell_style.h"
#include "viewer/screen/key_decoder.h"
#include "viewer/screen/terminal.h"
#include "viewer/screen/text_cells.h"

// Last: it defines every capability name (columns, lines, ...) as a macro.
#include <term.h>

namespace {

// How long the rest of an escape sequence may take: a lone Esc is the Esc key
// after this many milliseconds.
constexpr int kSequenceWaitMs = 50;
constexpr int kPendingBytes = 64;
// Reads that fail this many times in a row mean the terminal is gone (its
// end was reached); every key is then Esc, so the viewer ends.
constexpr int kFailedReadsForLost = 20;
constexpr KeyPair kEscPair = {0x1B, 0x01};

// Signals whose handling changes while the screen is open, put back as they
// were at Close: first those that are only noted, then those whose default
// action ends the process (or dumps its core), which give the terminal back
// first.
constexpr int kRestoredSignals[] = {
    SIGWINCH, SIGTSTP, SIGCONT,                                                   // noted
    SIGTERM,  SIGHUP,  SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,  // ending
    SIGIO,    SIGPWR,  SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS,    SIGFPE,
    SIGILL,   SIGABRT, SIGTRAP,   SIGSYS,
};
constexpr int kRestoredSignalCount = sizeof kRestoredSignals / sizeof kRestoredSignals[0];
constexpr int kStopSignalIndex = 1;
constexpr int kFirstEndingIndex = 3;
static_assert(kRestoredSignals[kStopSignalIndex] == SIGTSTP);
static_assert(kRestoredSignals[kFirstEndingIndex] == SIGTERM);

// The handling of kRestoredSignals as Open found it.
struct sigaction savedSignals[kRestoredSignalCount] = {};

volatile sig_atomic_t screenActive = 0;
// The sequence that asks the terminal for eight-bit Alt keys again (smm,
// xterm's default) when the screen is left; null when Open did not take them
// back.
const char* volatile metaOnAtEnd = nullptr;

// What the signal handlers noted for the wait for a key, and the pipe whose
// byte wakes that wait, so that a signal that comes just before the wait
// begins is not left for the next key.
volatile sig_atomic_t resizeNoted = 0;
volatile sig_atomic_t stopNoted = 0;
volatile sig_atomic_t continueNoted = 0;
int wakeRead = -1;
int wakeWrite = -1;

// Straight to the terminal, past the library's buffer: also safe in a
// signal handler. The sequences written so have no padding.
void WriteSequence(const char* sequence) {
  ssize_t written = write(STDOUT_FILENO, sequence, std::strlen(sequence));
  static_cast<void>(written);
}

// The terminal's own modes, screen and cursor back.
void LeaveScreen() {
  const char* metaOn = metaOnAtEnd;
  metaOnAtEnd = nullptr;
  if (metaOn != nullptr) WriteSequence(metaOn);
  endwin();
}

// What a signal handler writes and sets to give the terminal back, prepared
// while the screen opens, since the library may not be called from a
// handler: the sequences that end the attributes, show the cursor, leave the
// second screen (or clear the only one) and ask for eight-bit Alt keys
// again, and the shell's modes of the terminal.
char leavingText[256];
size_t leavingLength = 0;
struct termios shellModes {};
bool shellModesKept = false;

// Appends `sequence` without its padding ("$<5>") to leavingText; a sequence
// that does not fit is left out.
void AppendLeaving(const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return;
  char copy[sizeof leavingText];
  size_t length = 0;
  for (const char* at = sequence; *at != '\0';) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = std::strchr(at, '>');
      if (end != nullptr) {
        at = end + 1;
        continue;
      }
    }
    if (length == sizeof copy) return;
    copy[length++] = *at++;
  }
  if (leavingLength + length > sizeof leavingText) return;
  std::memcpy(leavingText + leavingLength, copy, length);
  leavingLength += length;
}

// Only write() and tcsetattr(), both safe in a signal handler.
void LeaveScreenFromHandler() {
  if (leavingLength > 0) {
    ssize_t written = write(STDOUT_FILENO, leavingText, leavingLength);
    static_cast<void>(written);
  }
  if (shellModesKept) tcsetattr(STDOUT_FILENO, TCSADRAIN, &shellModes);
}

// A signal whose default action ends the process: the terminal back as the
// shell had it, then the signal's handling as Open found it takes over (the
// default action, or a handler of the runtime's, such as a sanitizer's): the
// signal raised here is delivered to it once this handler returns, and a
// fault recurs at the same instruction.
void EndOnSignal(int signalNumber) {
  const int savedErrno = errno;
  if (screenActive) {
    screenActive = 0;
    LeaveScreenFromHandler();
  }
  for (int i = kFirstEndingIndex; i < kRestoredSignalCount; ++i)
    if (kRestoredSignals[i] == signalNumber) sigaction(signalNumber, &savedSignals[i], nullptr);
  raise(signalNumber);
  errno = savedErrno;
}

// SIGWINCH, SIGTSTP and SIGCONT: noted, and the wait for a key woken, which
// acts on them outside the handler.
void NoteSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    resizeNoted = 1;
  } else if (signalNumber == SIGTSTP) {
    stopNoted = 1;
  } else {
    continueNoted = 1;
  }
  const char byte = 0;
  if (wakeWrite >= 0) {
    ssize_t written = write(wakeWrite, &byte, 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

bool NoColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// A box glyph as the terminal's line-drawing set shows it, for terminals that
// cannot show Unicode; any other glyph outside ASCII is '?'.
chtype LineDrawingOf(char32_t glyph) {
  switch (glyph) {
    case 0x2502:
    case 0x2551:
      return ACS_VLINE;
    case 0x2500:
    case 0x2550:
      return ACS_HLINE;
    case 0x250C:
    case 0x2554:
    case 0x2553:
    case 0x2552:
      return ACS_ULCORNER;
    case 0x2510:
    case 0x2557:
    case 0x2556:
    case 0x2555:
      return ACS_URCORNER;
    case 0x2514:
    case 0x255A:
    case 0x2559:
    case 0x2558:
      return ACS_LLCORNER;
    case 0x2518:
    case 0x255D:
    case 0x255C:
    case 0x255B:
      return ACS_LRCORNER;
    case 0x251C:
    case 0x2560:
    case 0x255E:
    case 0x255F:
      return ACS_LTEE;
    case 0x2524:
    case 0x2563:
    case 0x2561:
    case 0x2562:
      return ACS_RTEE;
    case 0x252C:
    case 0x2566:
    case 0x2564:
    case 0x2565:
      return ACS_TTEE;
    case 0x2534:
    case 0x2569:
    case 0x2567:
    case 0x2568:
      return ACS_BTEE;
    case 0x253C:
    case 0x256C:
    case 0x256A:
    case 0x256B:
      return ACS_PLUS;
    case 0x2588:
    case 0x2584:
    case 0x258C:
    case 0x2590:
    case 0x2580:
    case 0x25A0:
      return ACS_BLOCK;
    case 0x2591:
    case 0x2592:
    case 0x2593:
      return ACS_CKBOARD;
    case 0x2191:
      return ACS_UARROW;
    case 0x2193:
      return ACS_DARROW;
    case 0x2190:
      return ACS_LARROW;
    case 0x2192:
      return ACS_RARROW;
    default:
      return '?';
  }
}

bool Usable(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<char*>(-1) &&
         capability[0] != '\0';
}

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF; }

int WidthOf(char32_t ch) { return IsControl(ch) ? -1 : wcwidth(static_cast<wchar_t>(ch)); }

// The text that draws cells[col] on a UTF-8 terminal, and how many cells it
// takes: a wide character whose right half follows it takes both; one that
// lost a half to another write is a blank, as is a right half on its own; a
// character that takes neither one nor two cells is '?'.
int WideText(const Cell* cells, int col, int count, wchar_t (&text)[kCellMarks + 2]) {
  const Cell& cell = cells[col];
  text[0] = L' ';
  text[1] = L'\0';
  if (cell.ch == kWideRightHalf) return 1;
  const int width = WidthOf(cell.ch);
  const bool whole = col + 1 < count && cells[col + 1].ch == kWideRightHalf;
  if (width == 2 && !whole) return 1;
  if (width != 1 && width != 2) {
    text[0] = L'?';
    return 1;
  }
  int length = 0;
  text[length++] = static_cast<wchar_t>(cell.ch);
  for (char32_t mark : cell.marks)
    if (mark != 0 && WidthOf(mark) == 0) text[length++] = static_cast<wchar_t>(mark);
  text[length] = L'\0';
  return width;
}

// A character on a terminal that cannot show Unicode.
chtype NarrowGlyph(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<chtype>(ch);
  if (ch == kWideRightHalf) return ' ';
  return LineDrawingOf(ch);
}

class CursesTerminal : public Terminal {
 public:
  TerminalInfo Open() override;
  bool HasTextDisplay() override;
  void Close() override;
  void WriteRow(int row, const Cell* cells, int count) override;
  void WriteScreen(const Cell* cells, int rows, int width) override;
  void Update() override;
  void SetCursor(int row, int col) override;
  void ShowCursor(bool visible) override;
  TerminalInput ReadInput() override;
  bool ReadInputOrRoom(int fd, TerminalInput& input) override;
  bool PollInput(TerminalInput& input) override;
  void Repaint() override;

 private:
  TerminalInput NextInput(int roomFd, bool& room);
  bool InputFromPending(TerminalInput& input);
  bool KeyboardHasBytes();
  bool OpenKeyboard();
  void CloseKeyboard();
  void GiveBackInputAndLocale();
  bool DescriptionUsable();
  void TakeSuspendKey();
  void SetUpColours();
  void BuildAttributeTables();
  void CollectKeySequences();
  void AllocateLines(int width);
  int ComposeWide(const Cell* cells, int count);
  int ComposeNarrow(const Cell* cells, int count);
  void PrepareLeaving();
  void TakeSignals();
  void GiveBackSignals();
  void GiveBackDisplay();
  void Stop(bool wholeGroup);
  bool ActOnSignals(TerminalInput& input);
  bool Resized(TerminalInput& input);
  void WaitForBytes(int roomFd, bool& room);
  void ReadBytes();
  void NoteFailedRead();
  void Consume(int count);

  SCREEN* screen_ = nullptr;
  // Where keys come from: standard input, or the controlling terminal opened
  // for them.
  FILE* keyboard_ = nullptr;
  int keyboardFd_ = -1;
  char* savedLocale_ = nullptr;
  bool utf8_ = false;
  bool colour_ = false;
  bool sixteenColours_ = false;
  bool clearAtEnd_ = false;
  // Per attribute byte: how it shows.
  attr_t look_[256] = {};
  short pair_[256] = {};
  // One row as the library takes it, as wide as the display.
  cchar_t* wideLine_ = nullptr;
  chtype* narrowLine_ = nullptr;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  KeySequence own_[64] = {};
  int ownCount_ = 0;
  uint8_t pending_[kPendingBytes] = {};
  int pendingCount_ = 0;
  bool pendingFinal_ = false;
  int failedReads_ = 0;
  // The byte that stops the viewer as the terminal's suspend key (Ctrl-Z
  // unless the shell's modes name another); -1 when none does.
  int suspendByte_ = -1;
  // SIGTSTP was not ignored when the screen opened.
  bool stopsAllowed_ = false;
  // meta() gives eight-bit input, but it also asks xterm for eight-bit Alt
  // keys (smm), which a UTF-8 xterm sends as characters: Alt-N as U+00EE, no
  // Alt key at all. Once the library's output is out, at the first flush,
  // the request is taken back with this (rmm), so that Alt and a letter come
  // as ESC and the letter; again after every stop.
  const char* metaOff_ = nullptr;
  const char* metaOffAfterFlush_ = nullptr;
  bool lost_ = false;
};

// The keys come from standard input when it is the terminal; a file read from
// it, a pipe or a redirection leave them to the controlling terminal.
bool CursesTerminal::OpenKeyboard() {
  if (!standardInputIsFile && isatty(STDIN_FILENO)) {
    keyboard_ = stdin;
    keyboardFd_ = STDIN_FILENO;
    return true;
  }
  keyboard_ = std::fopen("/dev/tty", "re");
  keyboardFd_ = keyboard_ != nullptr ? fileno(keyboard_) : -1;
  return keyboard_ != nullptr;
}

void CursesTerminal::CloseKeyboard() {
  if (keyboard_ != nullptr && keyboard_ != stdin) std::fclose(keyboard_);
  keyboard_ = nullptr;
  keyboardFd_ = -1;
}

bool OpenWakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = ends[0];
  wakeWrite = ends[1];
  return true;
}

void CloseWakePipe() {
  if (wakeRead >= 0) close(wakeRead);
  if (wakeWrite >= 0) close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

void DrainWakePipe() {
  char bytes[16];
  while (read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

// The size the terminal reports wins over LINES and COLUMNS, which a shell
// may have exported for another window (or a user for a test): they count
// only where the terminal reports none. The library reads both modes when
// the description is set up.
void TakeSizeFromTerminal() {
  struct winsize size {};
  const bool reported =
      ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  use_env(reported ? FALSE : TRUE);
  use_tioctl(reported ? TRUE : FALSE);
}

// A terminal description that can place the cursor anywhere; the probe
// neither prints nor exits when there is none.
bool CursesTerminal::DescriptionUsable() {
  TakeSizeFromTerminal();
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool usable = Usable(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  clearAtEnd_ = !Usable(tigetstr("smcup")) && Usable(tigetstr("clear"));
  del_curterm(cur_term);
  return usable;
}

// The shell's modes, read before the library changes them, say which byte
// the terminal would turn into a stop; none when they stop nothing, or when
// SIGTSTP was ignored (nobody would continue the viewer).
void CursesTerminal::TakeSuspendKey() {
  suspendByte_ = -1;
  stopsAllowed_ = savedSignals[kStopSignalIndex].sa_handler != SIG_IGN;
  struct termios modes {};
  if (!stopsAllowed_ || tcgetattr(keyboardFd_, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return;
  const cc_t suspend = modes.c_cc[VSUSP];
  if (suspend != _POSIX_VDISABLE && suspend < 0x20 && suspend != 0x1B) suspendByte_ = suspend;
}

bool CursesTerminal::HasTextDisplay() {
  if (!OpenKeyboard()) return false;
  const bool usable = isatty(keyboardFd_) && isatty(STDOUT_FILENO) && DescriptionUsable();
  CloseKeyboard();
  return usable;
}

TerminalInfo CursesTerminal::Open() {
  TerminalInfo info{false, 0, 0, false, false};
  if (!OpenKeyboard()) return info;
  if (!isatty(keyboardFd_) || !isatty(STDOUT_FILENO) || !OpenWakePipe()) {
    CloseKeyboard();
    return info;
  }
  const char* locale = std::setlocale(LC_ALL, nullptr);
  savedLocale_ = CopyString(locale != nullptr ? locale : "C");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int i = 0; i < kRestoredSignalCount; ++i)
    sigaction(kRestoredSignals[i], nullptr, &savedSignals[i]);
  TakeSuspendKey();
  shellModesKept = tcgetattr(STDOUT_FILENO, &shellModes) == 0;
  if (DescriptionUsable()) screen_ = newterm(nullptr, stdout, keyboard_);
  if (screen_ == nullptr) {
    GiveBackInputAndLocale();
    return info;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  // Keys are read here, not by the library: it must not cut a refresh short
  // because one is waiting.
  typeahead(-1);
  curs_set(1);
  SetUpColours();
  BuildAttributeTables();
  CollectKeySequences();
  AllocateLines(COLS);
  cursorRow_ = cursorCol_ = 0;
  pendingCount_ = failedReads_ = 0;
  pendingFinal_ = lost_ = false;
  resizeNoted = 0;
  stopNoted = 0;
  continueNoted = 0;
  werase(stdscr);
  metaOff_ = Usable(tigetstr("smm")) && Usable(tigetstr("rmm")) ? tigetstr("rmm") : nullptr;
  PrepareLeaving();
  metaOffAfterFlush_ = metaOff_;
  TakeSignals();
  return TerminalInfo{true, COLS, LINES, colour_, utf8_};
}

void CursesTerminal::SetUpColours() {
  colour_ = has_colors() && !NoColourWanted();
  sixteenColours_ = false;
  if (!colour_ || start_color() != OK) {
    colour_ = false;
    return;
  }
  sixteenColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
}

void CursesTerminal::BuildAttributeTables() {
  // Pair 0 is the terminal's default colours; the others start at 1 where the
  // terminal has enough of them (the Linux console has exactly 64).
  int foregrounds = sixteenColours_ ? 16 : 8;
  int first = COLOR_PAIRS > 8 * foregrounds ? 1 : 0;
  for (int byte = 0; byte < 256; ++byte) {
    CellStyle style = StyleOfAttribute(static_cast<uint8_t>(byte), colour_, sixteenColours_);
    look_[byte] = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0) |
                  (style.reverse ? A_REVERSE : 0) | (style.underline ? A_UNDERLINE : 0);
    pair_[byte] = 0;
    if (colour_) {
      int number = first + style.background * foregrounds + style.foreground;
      if (number > 0) init_pair(static_cast<short>(number), style.foreground, style.background);
      pair_[byte] = static_cast<short>(number);
    }
  }
}

void CursesTerminal::CollectKeySequences() {
  ownCount_ = 0;
  for (int i = 0; i < kKeyCapabilityCount && ownCount_ < 64; ++i) {
    const char* sequence = tigetstr(kKeyCapabilities[i].name);
    // Only sequences that begin with a control byte: a description that
    // claimed a printable character for a key would swallow typing.
    if (!Usable(sequence)) continue;
    uint8_t first = static_cast<uint8_t>(sequence[0]);
    if (first >= 0x20 && first != 0x7F) continue;
    own_[ownCount_++] = KeySequence{sequence, kKeyCapabilities[i].pair};
  }
}

void CursesTerminal::AllocateLines(int width) {
  std::free(wideLine_);
  std::free(narrowLine_);
  const size_t count = static_cast<size_t>(width > 0 ? width : 1);
  wideLine_ = static_cast<cchar_t*>(CheckedMalloc(sizeof(cchar_t) * count));
  narrowLine_ = static_cast<chtype*>(CheckedMalloc(sizeof(chtype) * count));
}

void CursesTerminal::PrepareLeaving() {
  leavingLength = 0;
  AppendLeaving(tigetstr("sgr0"));
  AppendLeaving(tigetstr("cnorm"));
  AppendLeaving(clearAtEnd_ ? tigetstr("clear") : tigetstr("rmcup"));
  if (metaOff_ != nullptr) AppendLeaving(tigetstr("smm"));
}

// An ignored ending signal (SIGHUP under nohup, SIGPIPE) stays ignored.
void CursesTerminal::TakeSignals() {
  struct sigaction end {};
  end.sa_handler = EndOnSignal;
  sigfillset(&end.sa_mask);
  for (int i = kFirstEndingIndex; i < kRestoredSignalCount; ++i)
    if ((savedSignals[i].sa_flags & SA_SIGINFO) != 0 || savedSignals[i].sa_handler != SIG_IGN)
      sigaction(kRestoredSignals[i], &end, nullptr);
  struct sigaction note {};
  note.sa_handler = NoteSignal;
  note.sa_flags = SA_RESTART;
  sigemptyset(&note.sa_mask);
  sigaction(SIGWINCH, &note, nullptr);
  sigaction(SIGCONT, &note, nullptr);
  if (stopsAllowed_) sigaction(SIGTSTP, &note, nullptr);
  screenActive = 1;
}

void CursesTerminal::GiveBackSignals() {
  screenActive = 0;
  for (int i = 0; i < kRestoredSignalCount; ++i)
    sigaction(kRestoredSignals[i], &savedSignals[i], nullptr);
}

// The terminal in its own modes, showing what it showed before the viewer.
void CursesTerminal::GiveBackDisplay() {
  LeaveScreen();
  screenActive = 0;
  if (clearAtEnd_) {
    // No second screen to return to: the viewer's screen is cleared and the
    // cursor put at the top, where the banner or the shell follows.
    putp(tigetstr("clear"));
    std::fflush(stdout);
  }
}

void CursesTerminal::Close() {
  if (screen_ == nullptr) return;
  curs_set(1);
  GiveBackDisplay();
  delscreen(screen_);
  screen_ = nullptr;
  GiveBackSignals();
  std::free(wideLine_);
  std::free(narrowLine_);
  wideLine_ = nullptr;
  narrowLine_ = nullptr;
  ownCount_ = pendingCount_ = 0;
  GiveBackInputAndLocale();
}

// What Open took before the library's screen: the wake-up pipe, the
// keyboard and the locale.
void CursesTerminal::GiveBackInputAndLocale() {
  CloseWakePipe();
  CloseKeyboard();
  std::setlocale(LC_ALL, savedLocale_);
  std::free(savedLocale_);
  savedLocale_ = nullptr;
}

int CursesTerminal::ComposeWide(const Cell* cells, int count) {
  int characters = 0;
  for (int col = 0; col < count;) {
    wchar_t text[kCellMarks + 2];
    const int taken = WideText(cells, col, count, text);
    const uint8_t attribute = cells[col].attr;
    setcchar(&wideLine_[characters++], text, look_[attribute], pair_[attribute], nullptr);
    col += taken;
  }
  return characters;
}

int CursesTerminal::ComposeNarrow(const Cell* cells, int count) {
  for (int col = 0; col < count; ++col) {
    const uint8_t attribute = cells[col].attr;
    narrowLine_[col] = NarrowGlyph(cells[col].ch) | look_[attribute] |
                       static_cast<chtype>(COLOR_PAIR(pair_[attribute]));
  }
  return count;
}

void CursesTerminal::WriteRow(int row, const Cell* cells, int count) {
  if (screen_ == nullptr || row < 0 || row >= LINES) return;
  const int width = count < COLS ? count : COLS;
  if (utf8_) {
    mvwadd_wchnstr(stdscr, row, 0, wideLine_, ComposeWide(cells, width));
  } else {
    mvwaddchnstr(stdscr, row, 0, narrowLine_, ComposeNarrow(cells, width));
  }
}

void CursesTerminal::WriteScreen(const Cell* cells, int rows, int width) {
  for (int row = 0; row < rows; ++row) WriteRow(row, cells + row * width, width);
}

void CursesTerminal::Update() {
  if (screen_ == nullptr) return;
  wmove(stdscr, cursorRow_, cursorCol_);
  wrefresh(stdscr);
  if (metaOffAfterFlush_ != nullptr) {
    metaOnAtEnd = tigetstr("smm");
    WriteSequence(metaOffAfterFlush_);
    metaOffAfterFlush_ = nullptr;
  }
}

void CursesTerminal::SetCursor(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
  Update();
}

void CursesTerminal::ShowCursor(bool visible) {
  if (screen_ != nullptr) curs_set(visible ? 1 : 0);
}

// Stops the process as the terminal's suspend key would (the whole process
// group when `wholeGroup`, else this process alone, for a SIGTSTP sent to
// it), with the terminal given back meanwhile; returns once continued.
void CursesTerminal::Stop(bool wholeGroup) {
  GiveBackDisplay();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, nullptr);
  if (wholeGroup) {
    kill(0, SIGTSTP);
  } else {
    raise(SIGTSTP);
  }
  TakeSignals();
  metaOffAfterFlush_ = metaOff_;
  continueNoted = 1;
}

// The display's size as the kernel has it now: when it differs from the
// library's, the library takes it, the display is cleared for the caller to
// draw, and `input` reports it.
bool CursesTerminal::Resized(TerminalInput& input) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  if (size.ws_col == COLS && size.ws_row == LINES) return false;
  if (resize_term(size.ws_row, size.ws_col) != OK) return false;
  AllocateLines(COLS);
  werase(stdscr);
  clearok(curscr, TRUE);
  input = TerminalInput{true, {0, 0}, COLS, LINES};
  return true;
}

// The display shows something else (the viewer was stopped, or the shell
// wrote over it): the screen is drawn again whole from the library's copy.
void CursesTerminal::Repaint() {
  if (screen_ == nullptr) return;
  clearok(curscr, TRUE);
  Update();
}

// True when `input` reports a new size.
bool CursesTerminal::ActOnSignals(TerminalInput& input) {
  if (stopNoted) {
    stopNoted = 0;
    Stop(false);
  }
  if (continueNoted) {
    // Whoever had the terminal meanwhile may have changed its modes and its
    // size.
    continueNoted = 0;
    resizeNoted = 0;
    reset_prog_mode();
    if (Resized(input)) return true;
    Repaint();
    return false;
  }
  if (resizeNoted) {
    resizeNoted = 0;
    return Resized(input);
  }
  return false;
}

void CursesTerminal::NoteFailedRead() {
  if (++failedReads_ >= kFailedReadsForLost) lost_ = true;
}

void CursesTerminal::ReadBytes() {
  const ssize_t count = read(keyboardFd_, pending_ + pendingCount_,
                             static_cast<size_t>(kPendingBytes - pendingCount_));
  if (count > 0) {
    pendingCount_ += static_cast<int>(count);
    failedReads_ = 0;
    pendingFinal_ = false;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    NoteFailedRead();
  }
}

// Waits for the bytes of a key (once a sequence has begun, only as long as
// the short wait), or for a signal's note, or until `roomFd` (when not -1)
// can take bytes, which sets `room`.
void CursesTerminal::WaitForBytes(int roomFd, bool& room) {
  pollfd waits[3] = {{keyboardFd_, POLLIN, 0}, {wakeRead, POLLIN, 0}, {roomFd, POLLOUT, 0}};
  const int ready = poll(waits, 3, pendingCount_ == 0 ? -1 : kSequenceWaitMs);
  if (ready == 0) {
    pendingFinal_ = true;
  } else if (ready < 0) {
    if (errno != EINTR) NoteFailedRead();
  } else {
    if (waits[1].revents != 0) DrainWakePipe();
    if (waits[0].revents != 0) ReadBytes();
    if (waits[2].revents != 0) room = true;
  }
}

void CursesTerminal::Consume(int count) {
  std::memmove(pending_, pending_ + count, static_cast<size_t>(pendingCount_ - count));
  pendingCount_ -= count;
  if (pendingCount_ == 0) pendingFinal_ = false;
}

TerminalInput CursesTerminal::ReadInput() {
  bool room = false;
  return NextInput(-1, room);
}

bool CursesTerminal::ReadInputOrRoom(int fd, TerminalInput& input) {
  bool room = false;
  input = NextInput(fd, room);
  return room;
}

// What the signals noted and the bytes read so far give: true with `input`
// set, false when they give nothing yet (none read, or a sequence begun).
bool CursesTerminal::InputFromPending(TerminalInput& input) {
  for (;;) {
    if (screen_ == nullptr || lost_) {
      input = TerminalInput{false, kEscPair, 0, 0};
      return true;
    }
    input = TerminalInput{};
    if (ActOnSignals(input)) return true;
    if (pendingCount_ > 0 && pending_[0] == suspendByte_) {
      Consume(1);
      Stop(true);
      continue;
    }
    if (pendingCount_ == 0) return false;
    bool final = pendingFinal_ || pendingCount_ == kPendingBytes;
    DecodedKey key = DecodeKey(pending_, pendingCount_, final, utf8_, own_, ownCount_);
    if (key.status == DecodeStatus::Incomplete) return false;
    Consume(key.length);
    if (key.status == DecodeStatus::Key) {
      input = TerminalInput{false, key.pair, 0, 0};
      return true;
    }
  }
}

// The keys typed meanwhile come first: the file's room ends the wait only
// when no key is there to give.
TerminalInput CursesTerminal::NextInput(int roomFd, bool& room) {
  for (;;) {
    TerminalInput input{};
    if (InputFromPending(input)) return input;
    if (room) return TerminalInput{};
    WaitForBytes(roomFd, room);
  }
}

bool CursesTerminal::KeyboardHasBytes() {
  pollfd wait = {keyboardFd_, POLLIN, 0};
  return poll(&wait, 1, 0) == 1;
}

// Bytes already there are read; a sequence begun gets the short wait for
// its rest, so that a lone Esc counts as the key.
bool CursesTerminal::PollInput(TerminalInput& input) {
  for (;;) {
    if (InputFromPending(input)) return true;
    if (pendingCount_ == 0 && !KeyboardHasBytes()) return false;
    bool room = false;
    WaitForBytes(-1, room);
  }
}

// Never destroyed: a fatal message can end the process at any point, and
// nothing of the terminal may run during the exit handlers.
CursesTerminal& RealTerminal() {
  static CursesTerminal* terminal = new (std::nothrow) CursesTerminal();
  if (terminal == nullptr) OutOfMemory();
  return *terminal;
}

Terminal* currentTerminal = nullptr;

}  // namespace

Terminal& CurrentTerminal() {
  return currentTerminal != nullptr ? *currentTerminal : RealTerminal();
}

void UseTerminal(Terminal* terminal) { currentTerminal = terminal; }

bool Terminal::PollInput(TerminalInput&) { return false; }

bool Terminal::ReadInputOrRoom(int fd, TerminalInput& input) {
  pollfd room = {fd, POLLOUT, 0};
  if (poll(&room, 1, 0) == 1) return true;
  input = ReadInput();
  return false;
}

#if defined(__SANITIZE_ADDRESS__)
// The terminal library keeps a search tree of parameterised capabilities for
// the life of the process and never frees it; the leak checker of the
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:tsearch\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
