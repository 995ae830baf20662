// The command line: the banner, the options and the two names, from the
// arguments to the output choice that the run is given.
#pragma once

#include <cstdint>

// The output options of the command line; only RunComparison reads them.
struct OutputChoice {
  bool script = false;       // /S or /S-
  bool reversed = false;     // the minus of /S-
  bool composite = false;    // /C
  bool differences = false;  // /D
  bool unified = false;      // /U or /Un, or no option with standard output not a terminal
  uint16_t context = 3;      // the n of /Un
};

// Without an output option the composite goes to the viewer.
inline bool ViewerChosen(const OutputChoice& choice) {
  return !choice.script && !choice.composite && !choice.differences && !choice.unified;
}

// The four banner lines and the empty line after them, on standard error.
void PrintBanner();

// Start-up up to the run: answers --help and --version, has the
// configuration file applied, prints the banner unless /Q or QUIET keeps it
// off (and the usage text when a name is missing), reads the options and the
// names, completes the names and makes them absolute, and builds the markers
// for /C. Every error ends the process.
OutputChoice ReadCommandLine(int argc, char** argv);

// Applies the option `argument` (its first character '/' or '-') to settings
// and `choice`; false when it matches no form.
bool ApplyOption(const char* argument, OutputChoice& choice);

// Completes fileOneName or fileTwoName from the other (at most one changes);
// standard input takes no part.
void ResolveNames();
// Each returns a new owned string and frees its first argument, except where
// SubstituteStar returns the name unchanged.
char* JoinDirectory(char* directory, const char* base);
char* SubstituteStar(char* name, const char* otherBase);

// `name` made absolute against the current directory and lexically
// normalised (. and .. resolved, no symlink followed); null when the current
// directory can't be had. The result is owned.
char* MakeFullPath(const char* name);
