#include "driver/start_up.h"

#include "driver/command_line.h"
#include "driver/run.h"

void StartUp(int argc, char** argv) { RunComparison(ReadCommandLine(argc, argv)); }
