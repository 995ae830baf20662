// Opening an input file for reading: the loader opens the two files with it,
// and the configuration reader opens OSPREL.INI.
#pragma once

// Opens `path` for binary reading (standard input for "-"); on failure prints the matching open
// message, naming the file as `name`, and ends with status 2. Returns a file
// descriptor. (Input files are shown by their lower-case names but opened
// under their own case.)
int OpenInput(const char* path, const char* name);

// Whether `path` names standard input ("-"): every other path the driver
// hands on is absolute or as the user gave it, and a file called "-" is
// given as "./-".
bool IsStandardInputPath(const char* path);
