// What the CLI suites share: the message after the banner, and small texts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

namespace cli {

constexpr int kBannerLines = 5;

// Standard error without the banner, after checking that the banner came
// first.
inline std::string Message(const std::string& err) {
  EXPECT_EQ(err.rfind("Osprel, Version 1.40\n", 0), 0u) << err;
  size_t at = 0;
  for (int line = 0; line < kBannerLines && at != std::string::npos; ++line) {
    at = err.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  EXPECT_EQ(err.substr(at - 2, 2), "\n\n") << "the banner ends with an empty line";
  return err.substr(at);
}

inline std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

inline std::string NumberedLines(const std::string& prefix, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Root reads every file, so a test of an unreadable file runs the binary as
// nobody when it runs as root; false when that can't be done here.
inline bool LauncherWithoutRoot(std::vector<std::string>& launcher) {
  launcher.clear();
  if (geteuid() != 0) return true;
  if (access("/usr/bin/setpriv", X_OK) != 0) return false;
  launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  return true;
}

}  // namespace cli
