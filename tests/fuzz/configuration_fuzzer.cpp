// The configuration reader on arbitrary bytes as OSPREL.INI: every file is
// either applied or ends in one of its errors, and what it applies stays
// within what the keywords accept.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "driver/configuration.h"
#include "fuzz_support.h"

namespace {

bool IsFlag(uint8_t value) { return value <= 1; }

// A marker holds no line end and no Ctrl-Z: a string ends on its line.
bool IsMarkerText(const char* text) {
  return text == nullptr || std::strpbrk(text, "\r\n\x1a") == nullptr;
}

void FreeMarkers() {
  for (char* marker : {settings.oneStart, settings.oneEnd, settings.twoStart, settings.twoEnd})
    std::free(marker);
  settings = Settings{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  const char* path = input.Fill(data, size);
  const int handle = NextFreeHandle();
  settings = Settings{};
  if (EndsInFatal([&] { ReadConfigurationFile(path); })) {
    CloseIfOpen(handle);
    FreeMarkers();
    return 0;
  }
  FUZZ_CHECK(fcntl(handle, F_GETFD) == -1);  // the file was closed
  FUZZ_CHECK(settings.tabWidth >= 2 && settings.tabWidth <= 64);
  FUZZ_CHECK(settings.screenLines == 0 || settings.screenLines == 25 ||
             settings.screenLines == 43 || settings.screenLines == 50);
  FUZZ_CHECK(settings.shadow == 0 || settings.shadow == 1 || settings.shadow == kShadowNotGiven);
  FUZZ_CHECK(IsFlag(settings.stripTrailing) && IsFlag(settings.ignoreLeading) &&
             IsFlag(settings.ignoreCase) && IsFlag(settings.showWorking) &&
             IsFlag(settings.tabsOut) && IsFlag(settings.monochrome) &&
             IsFlag(settings.attributesGiven));
  FUZZ_CHECK(settings.maxEditDistance == kNoEditLimit);
  for (const char* marker :
       {settings.oneStart, settings.oneEnd, settings.twoStart, settings.twoEnd})
    FUZZ_CHECK(IsMarkerText(marker));
  FreeMarkers();
  return 0;
}
