// The command line and the run: from the arguments to the one consumer of
// the composite.
#pragma once

// The output options of the command line; only RunComparison reads them.
struct OutputChoice {
  bool script = false;       // /S or /S-
  bool reversed = false;     // the minus of /S-
  bool composite = false;    // /C
  bool differences = false;  // /D
};

// The four banner lines and the empty line after them, on standard error.
void PrintBanner();

// The whole program, from the banner to the exit status.
[[noreturn]] void StartUp(int argc, char** argv);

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

// Loads, compares and hands the composite to its consumer; ends the process.
[[noreturn]] void RunComparison(const OutputChoice& choice);
