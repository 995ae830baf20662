#include "base/settings.h"

Settings settings;
char* fileOneName = nullptr;
char* fileTwoName = nullptr;
char* fileOnePath = nullptr;
char* fileTwoPath = nullptr;
bool standardInputIsFile = false;
