// The write-composite dialog (F2): the name box, the question before an
// existing file is replaced, and the messages of the writing.
#pragma once

#include "viewer/view_state.h"

// A name as long as the system takes; the name box's field shows 64
// characters of it at a time and scrolls.
inline constexpr int kFileNameCharacters = kPathLimit - 1;
inline constexpr int kFieldCharacters = 64;
static_assert(sizeof(ViewState::compositeFileName) == kFileNameCharacters + 1);

// F2: asks for a file name and writes the composite as it stands to it, the
// common lines and the deletions and insertions not removed, each as its
// file held it. Returns the cursor's row (a resize while a box is open may move it).
int WriteCompositeDialog(int cursorRow);
