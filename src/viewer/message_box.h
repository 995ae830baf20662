// The message box: one line of text centred in a box that waits for any key.
#pragma once

#include <string_view>

#include "viewer/box.h"

// The box over the composite view, the cursor hidden while it waits.
void ShowMessage(std::string_view text);

// The box over `backdrop`, the cursor left as it is.
void ShowMessageOver(const Backdrop& backdrop, std::string_view text);
