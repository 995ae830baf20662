/*
 * Holds the single definitions of the globals; names start out null.
 */
#include "base/settings.h"

Settings settings;
bool standardInputIsFile = false;
char* fileOneName = nullptr;
char* fileTwoName = nullptr;
char* fileOnePath = nullptr;
char* fileTwoPath = nullptr;
