// The unified output: the composite as built, written as hunks of changed
// lines with their context, each line as its file held it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/settings.h"
#include "compare/composite.h"
#include "input/line_store.h"
#include "input/read_form.h"
#include "output/batch_output.h"

namespace {

// Patch and git apply split a file at LFs alone: a line that ends in a CR
// alone is one with the lines after it, up to the next LF or the end of the
// file, and so is written. Such a run of lines, and a line of its own, is a
// "patch line"; the hunk headers count patch lines.

// A place in the composite: the entry, and the lines and patch lines of each
// file before it.
struct Place {
  int index;
  int one;
  int two;
  int patchOne;
  int patchTwo;
};

Kind KindAt(int index) { return runTables.compositeList[index].kind; }

int LineCount(int file) { return file == 0 ? runTables.lineCountOne : runTables.lineCountTwo; }

LineEnd EndOf(int file, int line) { return LineEndOf(readForms[file], line); }

// Whether the patch line ends with `line`, and whether it begins there.
bool EndsPatchLine(int file, int line) {
  return EndOf(file, line) != LineEnd::Return || line == LineCount(file) - 1;
}
bool StartsPatchLine(int file, int line) { return line == 0 || EndsPatchLine(file, line - 1); }

// A patch line written without an LF: the last line of a file that had no
// line end, or that had a CR alone.
bool LacksLineFeed(int file, int line) {
  const LineEnd end = EndOf(file, line);
  return end == LineEnd::None || (end == LineEnd::Return && line == LineCount(file) - 1);
}

// A common line is context only when it is a patch line of its own in both
// files and ends alike in both (so a context line without an LF is the last
// of both files); else it is written as a deletion of file one's line and
// an insertion of file two's, and the patch gives file two's line ends.
bool Context(const Place& at) {
  return KindAt(at.index) == Kind::Common && EndOf(0, at.one) == EndOf(1, at.two) &&
         StartsPatchLine(0, at.one) && EndsPatchLine(0, at.one) && StartsPatchLine(1, at.two) &&
         EndsPatchLine(1, at.two);
}

bool IsChange(const Place& at) { return !Context(at); }

bool HasLineOne(const Place& at) { return KindAt(at.index) != Kind::Inserted; }
bool HasLineTwo(const Place& at) { return KindAt(at.index) != Kind::Deleted; }

void Advance(Place& at) {
  if (HasLineOne(at)) at.patchOne += EndsPatchLine(0, at.one++) ? 1 : 0;
  if (HasLineTwo(at)) at.patchTwo += EndsPatchLine(1, at.two++) ? 1 : 0;
  ++at.index;
}

// The place `count` context entries before `at`.
Place BackOverContext(Place at, int count) {
  return {at.index - count, at.one - count, at.two - count, at.patchOne - count,
          at.patchTwo - count};
}

void WriteBytes(std::FILE* out, const ByteSpan& span) {
  if (span.length > 0) std::fwrite(span.bytes, 1, span.length, out);
}

void WriteBlanks(std::FILE* out, size_t count) {
  for (; count > 0; --count) std::fputc(' ', out);
}

// One line of the hunk: its mark where a patch line begins, its bytes and
// its own line end; a patch line without an LF is followed by the note that
// says so.
void WriteHunkLine(std::FILE* out, char mark, int file, int line, LineRef stored) {
  const LineBytes bytes = LineAsRead(readForms[file], line, stored);
  if (StartsPatchLine(file, line)) std::fputc(mark, out);
  WriteBlanks(out, static_cast<size_t>(bytes.leadingBlanks));
  WriteBytes(out, bytes.head);
  WriteBytes(out, bytes.text);
  WriteBytes(out, bytes.tail);
  WriteBlanks(out, bytes.trailingBlanks);
  uint8_t end[2];
  std::fwrite(end, 1, static_cast<size_t>(LineEndBytes(bytes.end, end)), out);
  if (LacksLineFeed(file, line)) std::fputs("\n\\ No newline at end of file\n", out);
}

// File one's stored line at `at` (the composite's, but for an insertion),
// and file two's.
LineRef StoredOne(const Place& at) { return runTables.compositeLines[at.index]; }
LineRef StoredTwo(const Place& at) { return runTables.lineTableTwo[at.two]; }

// A block of changes from `at`, to the first context entry or `end`: file
// one's lines first, then file two's; each side is whole patch lines, as a
// context entry is one in both files. Returns the place after it.
Place WriteChangeBlock(std::FILE* out, Place at, int end) {
  Place after = at;
  while (after.index < end && IsChange(after)) Advance(after);
  for (Place line = at; line.index < after.index; Advance(line))
    if (HasLineOne(line)) WriteHunkLine(out, '-', 0, line.one, StoredOne(line));
  for (Place line = at; line.index < after.index; Advance(line))
    if (HasLineTwo(line)) WriteHunkLine(out, '+', 1, line.two, StoredTwo(line));
  return after;
}

// "a,b" of a hunk header: a count of 1 left out, and an empty side starting
// at the line before it.
void WriteRange(std::FILE* out, char mark, int before, int count) {
  if (count == 1) {
    std::fprintf(out, "%c%d", mark, before + 1);
  } else {
    std::fprintf(out, "%c%d,%d", mark, count == 0 ? before : before + 1, count);
  }
}

void WriteHunk(std::FILE* out, const Place& start, const Place& end) {
  std::fputs("@@ ", out);
  WriteRange(out, '-', start.patchOne, end.patchOne - start.patchOne);
  std::fputc(' ', out);
  WriteRange(out, '+', start.patchTwo, end.patchTwo - start.patchTwo);
  std::fputs(" @@\n", out);
  for (Place at = start; at.index < end.index;) {
    if (IsChange(at)) {
      at = WriteChangeBlock(out, at, end.index);
    } else {
      WriteHunkLine(out, ' ', 0, at.one, StoredOne(at));
      Advance(at);
    }
  }
}

// "--- name\ttime": the name as given on the command line, and the file's
// modification time in local time with its offset; standard input is "-"
// at the time of the run.
void WriteFileHeader(std::FILE* out, const char* mark, const char* path, const ReadForm& form) {
  timespec time = form.modified;
  const bool standardInput = IsStandardInput(path);
  if (standardInput) clock_gettime(CLOCK_REALTIME, &time);
  tm local{};
  localtime_r(&time.tv_sec, &local);
  char seconds[32];
  char offset[16];
  std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(offset, sizeof offset, "%z", &local);
  const bool terminal = isatty(fileno(out)) != 0;
  char* shown = terminal && !standardInput ? NameForTerminal(path) : nullptr;
  std::fprintf(out, "%s %s\t%s.%09ld %s\n", mark,
               standardInput ? "-"
               : shown       ? shown
                             : path,
               seconds, static_cast<long>(time.tv_nsec), offset);
  std::free(shown);
}

}  // namespace

// Hunks are found as the composite is walked: a hunk takes `context` context
// entries before its first change, and goes on over every later change
// whose context would touch or overlap its own (at most 2 * context context
// entries apart).
void WriteUnifiedDiff(std::FILE* out, int context) {
  WriteFileHeader(out, "---", fileOnePath, readForms[0]);
  WriteFileHeader(out, "+++", fileTwoPath, readForms[1]);
  const int count = runTables.compositeCount;
  Place at{0, 0, 0, 0, 0};
  for (;;) {
    const int previousEnd = at.index;
    while (at.index < count && !IsChange(at)) Advance(at);
    if (at.index == count) return;
    const Place start = BackOverContext(at, std::min(context, at.index - previousEnd));
    Place end = at;
    for (;;) {
      while (end.index < count && IsChange(end)) Advance(end);
      Place next = end;
      int gap = 0;
      while (next.index < count && !IsChange(next) && gap <= 2 * context) {
        Advance(next);
        ++gap;
      }
      if (next.index == count || gap > 2 * context) {
        for (int line = 0; line < context && end.index < count && !IsChange(end); ++line)
          Advance(end);
        break;
      }
      end = next;
    }
    WriteHunk(out, start, end);
    at = end;
  }
}
