// Stretches with no line in common: the calls the search would make on them
// follow from their two lengths alone, so they are solved without their
// passes (SearchTuning::matchFreeMinimum).
#pragma once

#include "compare/edit_search_internal.h"
#include "compare/line_equality.h"

// Whether no line of a (n lines) equals a line of b (m lines); it tags the
// classes in search.marks, which must be set.
bool NothingInCommon(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m);

// The calls that the search makes on stretches of n and m lines with no line
// in common, without their passes: nothing is recorded, and the dots and the
// limit see the iterations the passes would have run.
void SolveMatchFree(EditSearch& search, int n, int m);
