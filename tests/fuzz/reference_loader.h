// A plain reading of an input file's bytes into lines, one byte at a time,
// to hold the loader's records against: tabs expanded, CR LF, LF and CR as
// line ends, Ctrl-Z (or the end of the bytes) ending the file, and, when
// `limited` (LIMITS YES), the limits of 2048 columns and 16368 lines and the
// refusal of an empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/line_store.h"

enum class ReferenceOutcome { Lines, Empty, LongLine, TooManyLines };

struct ReferenceLine {
  int indent = 0;
  std::string text;  // without the leading blanks, and the trailing ones when stripped
};

struct ReferenceLoad {
  ReferenceOutcome outcome = ReferenceOutcome::Lines;
  std::vector<ReferenceLine> lines;
};

ReferenceLoad ReferenceLoadBytes(const uint8_t* data, size_t size, int tabWidth, bool stripTrailing,
                                 bool limited);

// Whether the stored lines of `table` are the reference's lines.
bool StoredAsTheReference(const LineRef* table, int count, const ReferenceLoad& reference);

// Line equality as the comparison defines it, on the reference's lines.
bool ReferenceLinesEqual(const ReferenceLine& one, const ReferenceLine& two, bool ignoreLeading,
                         bool ignoreCase);
