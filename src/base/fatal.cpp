#include "base/fatal.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/utf8.h"

namespace {

void (*fatalCleanup)() = nullptr;

// The length of the UTF-8 sequence of a character above U+009F that begins
// at `text` (`available` bytes), or 0: a sequence that encodes a C1 control,
// one that is not in its shortest form, and a byte that begins no sequence
// are escaped like the control bytes.
int PrintableSequence(const uint8_t* text, size_t available) {
  char32_t ch = 0;
  const int length = Utf8SequenceLength(text, static_cast<int>(available > 4 ? 4 : available), ch);
  return length > 0 && ch >= 0xA0 ? length : 0;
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
    const int sequence = byte >= 0x80 ? PrintableSequence(bytes + at, length - at) : 0;
    if ((byte >= 0x20 && byte < 0x7F) || lastNewline) {
      std::fputc(byte, stderr);
      ++at;
    } else if (sequence > 0) {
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

void EndAfterOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fatal("Write error for standard output\n");
  EndProcess(status);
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
