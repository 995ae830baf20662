// The full-screen viewer, entered once the composite exists.
#pragma once

// Shows the composite until the user leaves; the terminal is restored when it
// returns.
void RunViewer();
