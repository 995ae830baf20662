#include "base/fatal.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void (*fatalCleanup)() = nullptr;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence of a character above U+009F that begins
// at `text`, or 0: a sequence that encodes a C1 control, and a byte that
// begins no sequence, are escaped like the control bytes.
int PrintableSequence(const uint8_t* text) {
  const uint8_t lead = text[0];
  int length = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (length == 0 || (lead == 0xC2 && text[1] < 0xA0)) return 0;
  for (int i = 1; i < length; ++i)
    if (!IsContinuation(text[i])) return 0;
  return length;
}

// Writes a message whose arguments may hold any bytes (a file name, an
// argument) so that none of them can steer the terminal: the C0 and C1
// control bytes and DEL show as \e or \xNN; the newline that ends the
// message stays one.
void WriteVisible(const char* message, size_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(message);
  for (size_t at = 0; at < length;) {
    const uint8_t byte = bytes[at];
    const bool lastNewline = byte == '\n' && at + 1 == length;
    if ((byte >= 0x20 && byte < 0x7F) || lastNewline) {
      std::fputc(byte, stderr);
      ++at;
    } else if (byte >= 0x80 && PrintableSequence(bytes + at) > 0) {
      const int sequence = PrintableSequence(bytes + at);
      std::fwrite(bytes + at, 1, static_cast<size_t>(sequence), stderr);
      at += static_cast<size_t>(sequence);
    } else if (byte == 0x1B) {
      std::fputs("\\e", stderr);
      ++at;
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
      ++at;
    }
  }
}

}  // namespace

void EndProcess(int status) {
  std::fflush(stdout);
  std::exit(status);
}

void SetFatalCleanup(void (*cleanup)()) { fatalCleanup = cleanup; }

void Fatal(const char* format, ...) {
  if (fatalCleanup != nullptr) {
    void (*cleanup)() = fatalCleanup;
    fatalCleanup = nullptr;
    cleanup();
  }
  // Most messages fit here; a longer one (a long name) gets the heap, and
  // is cut short only when even that fails.
  char local[1024];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  int needed = std::vsnprintf(local, sizeof local, format, arguments);
  va_end(arguments);
  const char* message = local;
  char* grown = nullptr;
  if (needed >= static_cast<int>(sizeof local)) {
    grown = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (grown != nullptr) {
      std::vsnprintf(grown, static_cast<size_t>(needed) + 1, format, again);
      message = grown;
    } else {
      needed = sizeof local - 1;
    }
  }
  va_end(again);
  if (needed > 0) WriteVisible(message, static_cast<size_t>(needed));
  std::free(grown);
  EndProcess(2);
}

void OutOfMemory() { Fatal("Out of memory\n"); }
