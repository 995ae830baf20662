// The real terminal, on ncursesw: the viewer's 80 columns at the left edge,
// every cell byte as its code page 437 glyph, attribute bytes as colour pairs
// or, without colours, as bold and reverse video, and keys read as bytes and
// decoded into PC keyboard pairs.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "base/fatal.h"
#include "base/memory.h"
#include "viewer/screen/cell_style.h"
#include "viewer/screen/code_page_437.h"
#include "viewer/screen/key_decoder.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/terminal.h"

// Last: it defines every capability name (columns, lines, ...) as a macro.
#include <term.h>

namespace {

// How long the rest of an escape sequence may take: a lone Esc is the Esc key
// after this many milliseconds.
constexpr int kSequenceWaitMs = 50;
constexpr int kPendingBytes = 64;
// Blocking reads that fail this many times in a row mean the terminal is
// gone (standard input at its end); every key is then Esc, so the viewer ends.
constexpr int kFailedReadsForLost = 20;
constexpr KeyPair kEscPair = {0x1B, 0x01};

// Signals whose handling the terminal library changes while it runs, put back
// as they were at Close.
constexpr int kRestoredSignals[] = {SIGTERM, SIGHUP, SIGWINCH, SIGTSTP};
constexpr int kRestoredSignalCount = sizeof kRestoredSignals / sizeof kRestoredSignals[0];

volatile sig_atomic_t screenActive = 0;
// The sequence that asks the terminal for eight-bit Alt keys again (smm,
// xterm's default) when the screen is left; null when Open did not take them
// back.
const char* volatile metaOnAtEnd = nullptr;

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

// SIGTERM and SIGHUP: the terminal back to its own modes, then the default
// action of the signal (the handler runs once: SA_RESETHAND).
void EndOnSignal(int signalNumber) {
  if (screenActive) LeaveScreen();
  raise(signalNumber);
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

class CursesTerminal : public Terminal {
 public:
  TerminalInfo Open() override;
  void Close() override;
  void WriteRow(int row, const uint8_t* cells) override;
  void WriteScreen(const uint8_t* cells, int rows) override;
  void Update() override;
  void SetCursor(int row, int col) override;
  void ShowCursor(bool visible) override;
  KeyPair ReadKey() override;

 private:
  bool DescriptionUsable();
  void SetUpColours();
  void BuildCellTables();
  void CollectKeySequences();
  void DrawRow(int row);
  void Repaint();
  void TakeSignals();
  void GiveBackSignals();
  void Consume(int count);

  SCREEN* screen_ = nullptr;
  char* savedLocale_ = nullptr;
  bool utf8_ = false;
  bool colour_ = false;
  bool sixteenColours_ = false;
  bool clearAtEnd_ = false;
  // Per cell byte: its glyph and how its attribute shows.
  wchar_t glyph_[256] = {};
  chtype narrowGlyph_[256] = {};
  attr_t look_[256] = {};
  short pair_[256] = {};
  // The cells last written, for repainting after a resize.
  uint8_t* lastCells_ = nullptr;
  int cellRows_ = 0;
  int shownRows_ = 0;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  KeySequence own_[64] = {};
  int ownCount_ = 0;
  uint8_t pending_[kPendingBytes] = {};
  int pendingCount_ = 0;
  bool pendingFinal_ = false;
  int failedReads_ = 0;
  // meta() gives eight-bit input, but it also asks xterm for eight-bit Alt
  // keys (smm), which a UTF-8 xterm sends as characters: Alt-N as U+00EE, no
  // Alt key at all. Once the library's output is out, at the first flush,
  // the request is taken back with this (rmm), so that Alt and a letter come
  // as ESC and the letter.
  const char* metaOffAfterFlush_ = nullptr;
  bool lost_ = false;
  struct sigaction savedSignals_[kRestoredSignalCount] = {};
};

// A terminal description that can place the cursor anywhere; the probe
// neither prints nor exits when there is none.
bool CursesTerminal::DescriptionUsable() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool usable = Usable(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  clearAtEnd_ = !Usable(tigetstr("smcup")) && Usable(tigetstr("clear"));
  del_curterm(cur_term);
  return usable;
}

TerminalInfo CursesTerminal::Open() {
  TerminalInfo info{false, 0, 0, false};
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return info;
  const char* locale = std::setlocale(LC_ALL, nullptr);
  savedLocale_ = CopyString(locale != nullptr ? locale : "C");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int i = 0; i < kRestoredSignalCount; ++i)
    sigaction(kRestoredSignals[i], nullptr, &savedSignals_[i]);
  if (DescriptionUsable()) screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    std::setlocale(LC_ALL, savedLocale_);
    std::free(savedLocale_);
    savedLocale_ = nullptr;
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
  set_escdelay(kSequenceWaitMs);
  curs_set(1);
  SetUpColours();
  BuildCellTables();
  CollectKeySequences();
  cellRows_ = LINES;
  lastCells_ = static_cast<uint8_t*>(CheckedMalloc(static_cast<size_t>(cellRows_) * kRowBytes));
  std::memset(lastCells_, 0, static_cast<size_t>(cellRows_) * kRowBytes);
  shownRows_ = 0;
  cursorRow_ = cursorCol_ = 0;
  pendingCount_ = failedReads_ = 0;
  lost_ = false;
  werase(stdscr);
  metaOffAfterFlush_ = nullptr;
  if (Usable(tigetstr("smm")) && Usable(tigetstr("rmm"))) metaOffAfterFlush_ = tigetstr("rmm");
  TakeSignals();
  return TerminalInfo{true, COLS, LINES, colour_};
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

void CursesTerminal::BuildCellTables() {
  // Pair 0 is the terminal's default colours; the others start at 1 where the
  // terminal has enough of them (the Linux console has exactly 64).
  int foregrounds = sixteenColours_ ? 16 : 8;
  int first = COLOR_PAIRS > 8 * foregrounds ? 1 : 0;
  for (int byte = 0; byte < 256; ++byte) {
    CellStyle style = StyleOfAttribute(static_cast<uint8_t>(byte), colour_, sixteenColours_);
    look_[byte] =
        (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0) | (style.reverse ? A_REVERSE : 0);
    pair_[byte] = 0;
    if (colour_) {
      int number = first + style.background * foregrounds + style.foreground;
      if (number > 0) init_pair(static_cast<short>(number), style.foreground, style.background);
      pair_[byte] = static_cast<short>(number);
    }
    char32_t glyph = kCodePage437[byte];
    bool showable = glyph < 0x80 || (utf8_ && wcwidth(static_cast<wchar_t>(glyph)) == 1);
    glyph_[byte] = showable ? static_cast<wchar_t>(glyph) : L'?';
    narrowGlyph_[byte] = glyph < 0x80 ? static_cast<chtype>(glyph) : LineDrawingOf(glyph);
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

void CursesTerminal::TakeSignals() {
  struct sigaction end {};
  end.sa_handler = EndOnSignal;
  end.sa_flags = SA_RESETHAND;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, nullptr);
  sigaction(SIGHUP, &end, nullptr);
  screenActive = 1;
}

void CursesTerminal::GiveBackSignals() {
  screenActive = 0;
  for (int i = 0; i < kRestoredSignalCount; ++i)
    sigaction(kRestoredSignals[i], &savedSignals_[i], nullptr);
}

void CursesTerminal::Close() {
  if (screen_ == nullptr) return;
  curs_set(1);
  LeaveScreen();
  screenActive = 0;
  if (clearAtEnd_) {
    // No second screen to return to: the viewer's screen is cleared and the
    // cursor put at the top, where the banner follows.
    putp(tigetstr("clear"));
    std::fflush(stdout);
  }
  delscreen(screen_);
  screen_ = nullptr;
  GiveBackSignals();
  std::free(lastCells_);
  lastCells_ = nullptr;
  cellRows_ = shownRows_ = ownCount_ = pendingCount_ = 0;
  std::setlocale(LC_ALL, savedLocale_);
  std::free(savedLocale_);
  savedLocale_ = nullptr;
}

void CursesTerminal::DrawRow(int row) {
  if (row < 0 || row >= LINES || row >= cellRows_) return;
  int width = COLS < kScreenColumns ? COLS : kScreenColumns;
  const uint8_t* cells = lastCells_ + row * kRowBytes;
  if (utf8_) {
    cchar_t line[kScreenColumns];
    for (int col = 0; col < width; ++col) {
      wchar_t text[2] = {glyph_[cells[2 * col]], L'\0'};
      uint8_t attribute = cells[2 * col + 1];
      setcchar(&line[col], text, look_[attribute], pair_[attribute], nullptr);
    }
    mvwadd_wchnstr(stdscr, row, 0, line, width);
  } else {
    chtype line[kScreenColumns];
    for (int col = 0; col < width; ++col) {
      uint8_t attribute = cells[2 * col + 1];
      line[col] = narrowGlyph_[cells[2 * col]] | look_[attribute] |
                  static_cast<chtype>(COLOR_PAIR(pair_[attribute]));
    }
    mvwaddchnstr(stdscr, row, 0, line, width);
  }
}

void CursesTerminal::WriteRow(int row, const uint8_t* cells) {
  if (screen_ == nullptr || row < 0 || row >= cellRows_) return;
  std::memcpy(lastCells_ + row * kRowBytes, cells, kRowBytes);
  if (row >= shownRows_) shownRows_ = row + 1;
  DrawRow(row);
}

void CursesTerminal::WriteScreen(const uint8_t* cells, int rows) {
  for (int row = 0; row < rows; ++row) WriteRow(row, cells + row * kRowBytes);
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

// After a resize the terminal library has cleared its idea of the screen; the
// viewer's rows are drawn again as they were last written.
void CursesTerminal::Repaint() {
  werase(stdscr);
  for (int row = 0; row < shownRows_; ++row) DrawRow(row);
  clearok(curscr, TRUE);
  Update();
}

void CursesTerminal::Consume(int count) {
  std::memmove(pending_, pending_ + count, static_cast<size_t>(pendingCount_ - count));
  pendingCount_ -= count;
  if (pendingCount_ == 0) pendingFinal_ = false;
}

KeyPair CursesTerminal::ReadKey() {
  if (screen_ == nullptr || lost_) return kEscPair;
  for (;;) {
    if (pendingCount_ > 0) {
      bool final = pendingFinal_ || pendingCount_ == kPendingBytes;
      DecodedKey key = DecodeKey(pending_, pendingCount_, final, utf8_, own_, ownCount_);
      if (key.status != DecodeStatus::Incomplete) {
        Consume(key.length);
        if (key.status == DecodeStatus::Key) return key.pair;
        continue;
      }
    }
    wtimeout(stdscr, pendingCount_ == 0 ? -1 : kSequenceWaitMs);
    int input = wgetch(stdscr);
    if (input == KEY_RESIZE) {
      Repaint();
    } else if (input == ERR && pendingCount_ > 0) {
      pendingFinal_ = true;
    } else if (input == ERR) {
      if (++failedReads_ >= kFailedReadsForLost) {
        lost_ = true;
        return kEscPair;
      }
    } else if (input >= 0 && input <= 0xFF) {
      failedReads_ = 0;
      pendingFinal_ = false;
      pending_[pendingCount_++] = static_cast<uint8_t>(input);
    }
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

#if defined(__SANITIZE_ADDRESS__)
// The terminal library keeps a search tree of parameterised capabilities for
// the life of the process and never frees it; the leak checker of the
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:tsearch\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
