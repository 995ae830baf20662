// The batch outputs. Each writes the composite (as built, before any viewer
// edit) to `out`; every line of the first four ends in CR LF.
#pragma once

#include <cstdio>

#include "compare/edit_search.h"

// /S: the edit script in file order.
void WriteEditScript(std::FILE* out);
// /S-: the same commands from the last change back to the first.
void WriteReverseEditScript(std::FILE* out);
// /D: four numbers per changed run.
void WriteDifferenceFile(std::FILE* out);
// The same bytes from the edit list of files of n1 and n2 lines, before
// (or without) its composite is built.
void WriteDifferenceList(std::FILE* out, const EditNode* head, int n1, int n2);
// /C: the numbered composite with marker lines around each run.
void WriteCompositeFile(std::FILE* out);
// /U and /Un: a unified diff with `context` lines of context, each line as
// its file held it with its own line end, the headers' lines ended by LF.
void WriteUnifiedDiff(std::FILE* out, int context);

// `name` as the headers of /S and the markers of /C show it on a terminal, as
// a new string: each control byte (C0, DEL, a C1 control as a byte or in
// UTF-8) and each byte of no valid UTF-8 sequence as '?', so that no name
// changes the terminal or splits a line. To a file or a pipe names go as
// their bytes.
char* NameForTerminal(const char* name);

enum class MarkerEnd { Start, End };

// The final marker text for `name`: the built-in pattern when `text` is null,
// else `text` with its first "fileone"/"filetwo" (as `fileOne` says) replaced
// by the name. A newly built text frees `text`.
char* MakeMarker(char* text, const char* name, MarkerEnd which, bool fileOne);
