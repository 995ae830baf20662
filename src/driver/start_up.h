// The program's entry: the command line, then the run.
#pragma once

// The whole program, from the banner to the exit status.
[[noreturn]] void StartUp(int argc, char** argv);
