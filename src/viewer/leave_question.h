// The question before the viewer ends with a composite that lines were
// removed from or restored to since it was last written (or since the
// viewer started, if it never was): every key that leaves the viewer asks
// it, in whichever view it was pressed.
#pragma once

#include "viewer/box.h"

// Whether the viewer may end now: at once when nothing was removed or
// restored since the last write; else a box says that the composite was not
// written, and only a leave key (F3, Esc, q) pressed again ends the viewer, any
// other key closes the box and stays. The box opens over the composite view
// with the cursor hidden while it waits.
bool ConfirmLeave();

// The same over `backdrop`, the cursor left as it is.
bool ConfirmLeaveOver(const Backdrop& backdrop);
