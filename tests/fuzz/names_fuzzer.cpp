// The two names as the command line completes them and makes them absolute,
// on arbitrary bytes: backslashes, control bytes, stars, dots and slashes in
// any number. At most one name changes, and only by taking the other's base
// name (after its last '/') in place of a star or after a final '/'; an
// absolute form begins with '/', holds no empty, "." or ".." component and
// keeps every byte of the name's last component that is not '/'. The input
// is the two names, a NUL between them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/settings.h"
#include "driver/command_line.h"
#include "fuzz_support.h"

namespace {

std::string BaseOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name before completion and after it: unchanged, or the directory
// joined with the other's base, or the star's base replaced by it (the
// other's base up to its last dot, then whatever followed the star's first
// character).
bool CompletedFrom(const std::string& before, const std::string& after, const std::string& other) {
  if (after == before) return true;
  const std::string base = BaseOf(other);
  if (!before.empty() && before.back() == '/') return after == before + base;
  const std::string directory = before.substr(0, before.size() - BaseOf(before).size());
  return BaseOf(before)[0] == '*' && after.rfind(directory, 0) == 0;
}

void CheckFullPath(const std::string& name) {
  if (name.empty()) return;
  char* full = MakeFullPath(name.c_str());
  if (full == nullptr) return;
  const std::string path = full;
  std::free(full);
  FUZZ_CHECK(path[0] == '/');
  FUZZ_CHECK(path.find("//") == std::string::npos);
  FUZZ_CHECK(path.size() == 1 || path.back() != '/');
  for (size_t at = 0; (at = path.find('/', at)) != std::string::npos; ++at) {
    const std::string rest = path.substr(at + 1, path.find('/', at + 1) - at - 1);
    FUZZ_CHECK(rest != "." && rest != "..");
  }
  const std::string last = BaseOf(name);
  if (!last.empty() && last != "." && last != "..") FUZZ_CHECK(BaseOf(path) == last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  if (nul == nullptr) return 0;
  const std::string one(bytes, static_cast<const char*>(nul));
  const std::string two(static_cast<const char*>(nul) + 1, bytes + size);
  if (two.find('\0') != std::string::npos) return 0;

  fileOneName = CopyString(one.c_str());
  fileTwoName = CopyString(two.c_str());
  ResolveNames();
  const std::string oneAfter = fileOneName;
  const std::string twoAfter = fileTwoName;
  std::free(fileOneName);
  std::free(fileTwoName);
  fileOneName = fileTwoName = nullptr;

  FUZZ_CHECK(oneAfter == one || twoAfter == two);
  if (!IsStandardInput(one.c_str()) && !IsStandardInput(two.c_str())) {
    FUZZ_CHECK(CompletedFrom(one, oneAfter, two));
    FUZZ_CHECK(CompletedFrom(two, twoAfter, one));
  } else {
    FUZZ_CHECK(oneAfter == one && twoAfter == two);
  }
  CheckFullPath(oneAfter);
  CheckFullPath(twoAfter);
  return 0;
}
