/*
 * Defines the shared run state at its defaults; IsStandardInput needs a non-null name.
 */
#include "base/settings.h"

#include <cstring>

Settings settings;
bool standardInputIsFile = false;
char* fileOneName = nullptr;
char* fileTwoName = nullptr;
char* fileOnePath = nullptr;
char* fileTwoPath = nullptr;

bool IsStandardInput(const char* name) { return std::strcmp(name, kStandardInputName) == 0; }
