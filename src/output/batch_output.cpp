#include "output/batch_output.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/assert.h"
#include "base/characters.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/utf8.h"
#include "compare/composite.h"
#include "input/line_store.h"
#include "output/line_form.h"

// The writers do not test each write: the driver tests the stream once at the
// end, and a failed write ends the run with status 2.

namespace {

// A maximal sequence of Inserted, or of Deleted, entries: first..last.
struct ChangedRun {
  int first;
  int last;
  Kind kind;
};

bool IsChange(int index) { return runTables.compositeList[index].kind != Kind::Common; }

// The run that begins at or after `from`; false when none is left.
bool NextRun(int from, ChangedRun& run) {
  int first = from;
  while (first < runTables.compositeCount && !IsChange(first)) ++first;
  if (first >= runTables.compositeCount) return false;
  Kind kind = runTables.compositeList[first].kind;
  int last = first;
  while (last + 1 < runTables.compositeCount && runTables.compositeList[last + 1].kind == kind)
    ++last;
  run = {first, last, kind};
  return true;
}

// The run that ends at or before `upTo`; false when none is left.
bool PreviousRun(int upTo, ChangedRun& run) {
  int last = upTo;
  while (last >= 0 && !IsChange(last)) --last;
  if (last < 0) return false;
  Kind kind = runTables.compositeList[last].kind;
  int first = last;
  while (first > 0 && runTables.compositeList[first - 1].kind == kind) --first;
  run = {first, last, kind};
  return true;
}

// The file-one line just before an insertion run; 0 before the first line.
int Anchor(const ChangedRun& run) {
  return run.first == 0 ? 0 : runTables.compositeList[run.first - 1].line;
}

int RunLength(const ChangedRun& run) { return run.last - run.first + 1; }

void EndLine(std::FILE* out) { std::fputs("\r\n", out); }

// The line's full form, then CR LF: formed on the stack, or on the heap when
// it is longer than kMaxColumns.
void WriteStoredLine(std::FILE* out, LineRef line) {
  uint8_t bytes[kMaxColumns + 2];
  const size_t size = FormedSize(line);
  if (size <= sizeof bytes) {
    std::fwrite(bytes, 1, FormLine(line, BlankForm::Blanks, bytes), out);
    return;
  }
  auto* formed = static_cast<uint8_t*>(CheckedMalloc(size));
  std::fwrite(formed, 1, FormLine(line, BlankForm::Blanks, formed), out);
  std::free(formed);
}

void WriteRunLines(std::FILE* out, const ChangedRun& run) {
  for (int i = run.first; i <= run.last; ++i) WriteStoredLine(out, runTables.compositeLines[i]);
}

void WriteScriptHeader(std::FILE* out) {
  if (isatty(fileno(out)) == 0) {
    std::fprintf(out, "File one:  %s\r\nFile two:  %s\r\n\r\n", fileOneName, fileTwoName);
    return;
  }
  char* one = NameForTerminal(fileOneName);
  char* two = NameForTerminal(fileTwoName);
  std::fprintf(out, "File one:  %s\r\nFile two:  %s\r\n\r\n", one, two);
  std::free(one);
  std::free(two);
}

void WriteCommand(std::FILE* out, const ChangedRun& run) {
  if (run.kind == Kind::Inserted) {
    std::fprintf(out, "Insert after line %d:\r\n", Anchor(run));
  } else if (run.first == run.last) {
    std::fprintf(out, "Delete line %d:\r\n", runTables.compositeList[run.first].line);
  } else {
    std::fprintf(out, "Delete lines %d-%d:\r\n", runTables.compositeList[run.first].line,
                 runTables.compositeList[run.last].line);
  }
  WriteRunLines(out, run);
}

// The entry's number field, "line:" padded on the right to 7 characters, or
// followed by one blank when it is longer (numbers of six digits and more),
// then the line; an empty line gets the bare "line:".
void WriteNumberedLine(std::FILE* out, int index) {
  LineRef line = runTables.compositeLines[index];
  if (LineLength(line) == 0) {
    std::fprintf(out, "%d:", runTables.compositeList[index].line);
    EndLine(out);
    return;
  }
  char field[16];
  int length = std::snprintf(field, sizeof field, "%d:", runTables.compositeList[index].line);
  std::fprintf(out, "%-*s", std::max(7, length + 1), field);
  WriteStoredLine(out, line);
}

void WriteMarker(std::FILE* out, const char* marker) {
  OSPREL_ASSERT(marker != nullptr);
  std::fputs(marker, out);
  EndLine(out);
}

// `head`, `name` and `tail` joined in a new string.
char* JoinText(const char* head, size_t headLength, const char* name, const char* tail) {
  size_t nameLength = std::strlen(name);
  size_t tailLength = std::strlen(tail);
  char* text = static_cast<char*>(CheckedMalloc(headLength + nameLength + tailLength + 1));
  std::memcpy(text, head, headLength);
  std::memcpy(text + headLength, name, nameLength);
  std::memcpy(text + headLength + nameLength, tail, tailLength + 1);
  return text;
}

}  // namespace

void WriteEditScript(std::FILE* out) {
  WriteScriptHeader(out);
  ChangedRun run;
  for (int from = 0; NextRun(from, run); from = run.last + 1) WriteCommand(out, run);
}

void WriteReverseEditScript(std::FILE* out) {
  WriteScriptHeader(out);
  ChangedRun run;
  for (int upTo = runTables.compositeCount - 1; PreviousRun(upTo, run); upTo = run.first - 1) {
    WriteCommand(out, run);
  }
}

namespace {

constexpr size_t kDifferenceLineBytes = 4 * 12 + 2;

// One line of the difference file, its four numbers apart by blanks, at
// `line`; returns its end. A run writes thousands, so they are formatted
// here rather than by fprintf.
char* FormatDifferenceLine(char* line, int before, int beforeTwo, int kind, int count) {
  char* end = line;
  for (int value : {before, beforeTwo, kind, count}) {
    end = std::to_chars(end, line + kDifferenceLineBytes, value).ptr;
    *end++ = ' ';
  }
  end[-1] = static_cast<char>(kReturn);
  *end++ = static_cast<char>(kLineFeed);
  return end;
}

void WriteDifferenceLine(std::FILE* out, int before, int beforeTwo, int kind, int count) {
  char line[kDifferenceLineBytes];
  char* end = FormatDifferenceLine(line, before, beforeTwo, kind, count);
  std::fwrite(line, 1, static_cast<size_t>(end - line), out);
}

// The difference file's lines gathered a few kilobytes at a time, and its
// runs made of the edit list's blocks: each block is file one's lines
// deleted, file two's lines inserted and a common run, any of them empty, in
// the composite's order; deletions, or insertions, that follow one another
// with nothing between them are one run.
struct DifferenceWriter {
  std::FILE* out = nullptr;
  char text[4096];
  char* end = text;
  Kind kind = Kind::Common;  // of the run being gathered; Common: no changed run
  int count = 0;
  int before = 0;    // file one's lines before it
  int lineOne = 0;   // file one's lines so far
  int inserted = 0;  // lines of the runs written so far
  int deleted = 0;

  void Flush() {
    std::fwrite(text, 1, static_cast<size_t>(end - text), out);
    end = text;
  }

  void EndRun() {
    if (kind == Kind::Common) return;
    if (text + sizeof text - end < static_cast<ptrdiff_t>(kDifferenceLineBytes)) Flush();
    const bool deletion = kind == Kind::Deleted;
    end = FormatDifferenceLine(end, before, before + inserted - deleted, deletion ? 1 : 2, count);
    (deletion ? deleted : inserted) += count;
  }

  void Add(Kind entries, int lines) {
    if (lines == 0) return;
    if (entries != kind) {
      EndRun();
      kind = entries;
      count = 0;
      before = lineOne;
    }
    if (entries != Kind::Inserted) lineOne += lines;
    count += lines;
  }
};

}  // namespace

// Walks the blocks as the composite's build does, until both files are used
// up.
void WriteDifferenceList(std::FILE* out, const EditNode* head, int n1, int n2) {
  DifferenceWriter writer;
  writer.out = out;
  int previousOne = 0;
  int previousTwo = 0;
  for (const EditNode* node = head; node != nullptr && (previousOne < n1 || previousTwo < n2);
       node = node->next) {
    writer.Add(Kind::Deleted, node->startOne - previousOne);
    writer.Add(Kind::Inserted, node->startTwo - previousTwo);
    writer.Add(Kind::Common, node->endOne - node->startOne);
    previousOne = node->endOne;
    previousTwo = node->endTwo;
  }
  writer.EndRun();
  writer.Flush();
}

// Per run: file-one lines before it, file-two lines before the same place,
// 1 for a deletion or 2 for an insertion, and its number of lines.
void WriteDifferenceFile(std::FILE* out) {
  int inserted = 0;
  int deleted = 0;
  ChangedRun run;
  for (int from = 0; NextRun(from, run); from = run.last + 1) {
    int count = RunLength(run);
    if (run.kind == Kind::Deleted) {
      int before = runTables.compositeList[run.first].line - 1;
      WriteDifferenceLine(out, before, before + inserted - deleted, 1, count);
      deleted += count;
    } else {
      int anchor = Anchor(run);
      WriteDifferenceLine(out, anchor, anchor + inserted - deleted, 2, count);
      inserted += count;
    }
  }
}

void WriteCompositeFile(std::FILE* out) {
  int next = 0;
  ChangedRun run;
  for (int from = 0; NextRun(from, run); from = run.last + 1) {
    for (; next < run.first; ++next) WriteNumberedLine(out, next);
    bool deletion = run.kind == Kind::Deleted;
    WriteMarker(out, deletion ? settings.oneStart : settings.twoStart);
    for (; next <= run.last; ++next) WriteNumberedLine(out, next);
    WriteMarker(out, deletion ? settings.oneEnd : settings.twoEnd);
  }
  for (; next < runTables.compositeCount; ++next) WriteNumberedLine(out, next);
}

// A C1 control reaches an 8-bit terminal as a byte of its own and a UTF-8
// one as its two-byte form; both start sequences there, as C0 bytes do.
char* NameForTerminal(const char* name) {
  const size_t length = std::strlen(name);
  char* shown = static_cast<char*>(CheckedMalloc(length + 1));
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  size_t written = 0;
  for (size_t at = 0; at < length;) {
    char32_t ch = bytes[at];
    int count = 1;
    if (ch >= 0x80) count = Utf8SequenceLength(bytes + at, static_cast<int>(length - at), ch);
    if (count == 0 || ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      shown[written++] = '?';
      at += count == 0 ? 1 : static_cast<size_t>(count);
      continue;
    }
    std::memcpy(shown + written, name + at, static_cast<size_t>(count));
    written += static_cast<size_t>(count);
    at += static_cast<size_t>(count);
  }
  shown[written] = '\0';
  return shown;
}

char* MakeMarker(char* text, const char* name, MarkerEnd which, bool fileOne) {
  static constexpr char kDollars[] = "$$$$$  ";
  if (text == nullptr) {
    const char* tail = which == MarkerEnd::Start ? " START  $$$$$" : " END  $$$$$";
    return JoinText(kDollars, sizeof kDollars - 1, name, tail);
  }
  const char* placeholder = fileOne ? "fileone" : "filetwo";
  const char* found = std::strstr(text, placeholder);
  if (found == nullptr) return text;
  char* marker = JoinText(text, static_cast<size_t>(found - text), name, found + 7);
  std::free(text);
  return marker;
}
