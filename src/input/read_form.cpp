// The record of the lines as read: what the scanner adds to it as it goes,
// and the lines read back from it.
#include "input/read_form.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/characters.h"
#include "base/memory.h"
#include "input/loader_internal.h"

ReadForm readForms[2];

namespace {

// Raw bytes go to areas of this size (a longer line gets one of its own);
// each area begins with the address of the one before it.
constexpr size_t kRawAreaSize = 65536;
constexpr size_t kAreaLink = sizeof(uint8_t*);

LineEnd EndAt(const ReadForm& form, int index) {
  const unsigned bits = form.ends[index / 4] >> (2 * (index % 4));
  return static_cast<LineEnd>(bits & 3U);
}

void AddEnd(ReadForm& form, LineEnd end) {
  if (form.lines == form.endCapacity) {
    const int capacity = std::max(1024, form.endCapacity * 2);
    form.ends = static_cast<uint8_t*>(CheckedRealloc(form.ends, static_cast<size_t>(capacity / 4)));
    form.endCapacity = capacity;
  }
  const int index = form.lines++;
  const int shift = 2 * (index % 4);
  uint8_t& byte = form.ends[index / 4];
  if (shift == 0) byte = 0;
  byte = static_cast<uint8_t>(byte | static_cast<unsigned>(end) << shift);
  ++form.endCounts[static_cast<int>(end)];
}

void AddRaw(ReadForm& form, const RawLine& raw) {
  if (form.rawCount == form.rawCapacity) {
    const int capacity = std::max(64, form.rawCapacity * 2);
    form.raw = static_cast<RawLine*>(
        CheckedRealloc(form.raw, sizeof(RawLine) * static_cast<size_t>(capacity)));
    form.rawCapacity = capacity;
  }
  form.raw[form.rawCount++] = raw;
}

// A copy of `length` bytes that lasts as long as the form, just after the
// copy before it when `room` bytes fit in the same area.
uint8_t* KeepBytes(ReadForm& form, const uint8_t* bytes, size_t length, size_t room) {
  if (form.area == nullptr || form.areaSize - form.areaUsed < room) {
    const size_t size = std::max(kRawAreaSize, kAreaLink + room);
    uint8_t* area = static_cast<uint8_t*>(CheckedMalloc(size));
    std::memcpy(area, &form.area, kAreaLink);
    form.area = area;
    form.areaUsed = kAreaLink;
    form.areaSize = size;
  }
  uint8_t* kept = form.area + form.areaUsed;
  std::memcpy(kept, bytes, length);
  form.areaUsed += length;
  return kept;
}

}  // namespace

LineBytes LineAsRead(const ReadForm& form, int index, LineRef stored) {
  const LineHeader header = HeaderOf(stored);
  LineBytes bytes{header.indent,    {}, {stored, static_cast<size_t>(header.length)}, {}, 0,
                  LineEnd::LineFeed};
  if (index >= form.lines) return bytes;
  bytes.end = EndAt(form, index);
  const RawLine* const begin = form.raw;
  const RawLine* const last = begin + form.rawCount;
  const RawLine* raw = std::lower_bound(
      begin, last, index, [](const RawLine& entry, int line) { return entry.line < line; });
  if (raw == last || raw->line != index) return bytes;
  if (raw->bytes == nullptr) {
    bytes.trailingBlanks = raw->tail;
    return bytes;
  }
  bytes.leadingBlanks = 0;
  bytes.head = {raw->bytes, raw->head};
  if (raw->whole) {
    bytes.text = {};
  } else {
    bytes.tail = {raw->bytes + raw->head, raw->tail};
  }
  return bytes;
}

LineEnd LineEndOf(const ReadForm& form, int index) {
  return index < form.lines ? EndAt(form, index) : LineEnd::LineFeed;
}

LineEnd UsualLineEnd(const ReadForm& form) {
  LineEnd usual = LineEnd::LineFeed;
  for (LineEnd end : {LineEnd::ReturnLineFeed, LineEnd::Return})
    if (form.endCounts[static_cast<int>(end)] > form.endCounts[static_cast<int>(usual)])
      usual = end;
  return usual;
}

int LineEndBytes(LineEnd end, uint8_t* out) {
  switch (end) {
    case LineEnd::LineFeed:
      out[0] = kLineFeed;
      return 1;
    case LineEnd::ReturnLineFeed:
      out[0] = kReturn;
      out[1] = kLineFeed;
      return 2;
    case LineEnd::Return:
      out[0] = kReturn;
      return 1;
    case LineEnd::None:
      break;
  }
  return 0;
}

void FreeReadForm(ReadForm& form) {
  while (form.area != nullptr) {
    uint8_t* previous;
    std::memcpy(&previous, form.area, kAreaLink);
    std::free(form.area);
    form.area = previous;
  }
  std::free(form.ends);
  std::free(form.raw);
  form = ReadForm{};
}

// ---- Recording, as the scanner goes ----

void RecordSharedLines(ReadForm& form, const ReadForm& one, int count) {
  for (int index = 0; index < count; ++index)
    AddEnd(form, index < one.lines ? EndAt(one, index) : LineEnd::LineFeed);
  // The bytes are the same in both files: file two's entries point at file
  // one's copies.
  for (int entry = 0; entry < one.rawCount && one.raw[entry].line < count; ++entry)
    AddRaw(form, one.raw[entry]);
}

void AppendRawBytes(ReadFormRecorder& recorder, const uint8_t* bytes, size_t count) {
  if (count == 0) return;  // a tab first in its line, before anything is held
  if (recorder.capacity - recorder.used < count) {
    const size_t capacity = std::max({size_t{256}, recorder.capacity * 2, recorder.used + count});
    recorder.bytes = static_cast<uint8_t*>(CheckedRealloc(recorder.bytes, capacity));
    recorder.capacity = capacity;
  }
  std::memcpy(recorder.bytes + recorder.used, bytes, count);
  recorder.used += count;
}

void RecordTab(ReadFormRecorder& recorder, const uint8_t* line, int64_t column) {
  if (!recorder.tabbed) {
    recorder.used = 0;
    AppendRawBytes(recorder, line, static_cast<size_t>(column));
    recorder.tabbed = true;
  }
  AppendRawBytes(recorder, &kTab, 1);
}

namespace {

bool IsBlankOrTab(uint8_t byte) { return byte == ' ' || byte == kTab; }

// A line with a tab: kept as the blanks and tabs before and after its stored
// text when the bytes between them are that text (no tab among them), else
// whole.
RawLine TabbedLine(ReadForm& form, const uint8_t* bytes, size_t length, LineHeader header) {
  size_t head = 0;
  while (head < length && IsBlankOrTab(bytes[head])) ++head;
  size_t end = length;
  while (end > head && IsBlankOrTab(bytes[end - 1])) --end;
  const size_t text = static_cast<size_t>(header.length);
  if (end - head == text && std::memchr(bytes + head, kTab, text) == nullptr) {
    // One area holds both parts.
    uint8_t* kept = KeepBytes(form, bytes, head, head + length - end);
    KeepBytes(form, bytes + end, length - end, length - end);
    return {form.lines - 1, false, head, length - end, kept};
  }
  return {form.lines - 1, true, length, 0, KeepBytes(form, bytes, length, length)};
}

}  // namespace

void RecordLine(ReadFormRecorder& recorder, LineHeader header, int64_t column, LineEnd end) {
  ReadForm& form = *recorder.form;
  const int index = form.lines;
  AddEnd(form, end);
  if (recorder.tabbed) {
    AddRaw(form, TabbedLine(form, recorder.bytes, recorder.used, header));
    recorder.tabbed = false;
  } else if (header.indent + header.length != column) {
    // Without a tab the stored form is the bytes read with trailing blanks
    // (or a line of blanks alone) cut off.
    const size_t blanks = static_cast<size_t>(column - header.indent - header.length);
    AddRaw(form, {index, false, 0, blanks, nullptr});
  }
}

void RecordModificationTime(ReadForm& form, int handle) {
  struct stat status {};
  if (fstat(handle, &status) == 0) form.modified = status.st_mtim;
}

void EndRecording(ReadFormRecorder& recorder) {
  std::free(recorder.bytes);
  recorder = ReadFormRecorder{};
}
