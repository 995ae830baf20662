// The run: from loading the two files to the one consumer of the composite.
#pragma once

#include "driver/command_line.h"

// Loads, compares and hands the composite to its consumer; ends the process.
[[noreturn]] void RunComparison(const OutputChoice& choice);
