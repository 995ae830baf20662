// The one way a run ends on an error: a message on standard error and exit
// status 2, with the terminal restored first when the viewer owns it.
#pragma once

// Ends the process with `status` after flushing standard output.
[[noreturn]] void EndProcess(int status);

// Ends with `status` once standard output is flushed without error: a full
// disk must not pass for a complete output ("Write error for standard
// output", status 2).
[[noreturn]] void EndAfterOutput(int status);

// Prints the formatted message on standard error and ends with status 2.
// The terminal is restored first when the viewer owns it.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Out of memory", status 2.
[[noreturn]] void OutOfMemory();

// Registers what must be undone before a fatal exit (the viewer restores the
// terminal); nullptr clears it.
void SetFatalCleanup(void (*cleanup)());
