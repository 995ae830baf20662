// Runs the built osprelp as a user would, in a directory of the test's own,
// and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunResult {
  std::string out;   // standard output, as bytes
  std::string err;   // standard error
  int status = -1;   // exit status; -1 when killed by a signal
  long peakKiB = 0;  // the largest resident size the process reached
};

// `environment` entries are NAME=value; PATH, HOME and LANG are set to
// harmless values unless given. Standard input is /dev/null.
RunResult RunOsprel(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::vector<std::string>& environment = {});

// The same through a launcher that execs the binary after its own arguments,
// e.g. {"/usr/bin/prlimit", "--nofile=3"}.
RunResult RunOsprelThrough(const std::vector<std::string>& launcher,
                           const std::vector<std::string>& arguments, const std::string& directory,
                           const std::vector<std::string>& environment = {});

// A fresh empty directory under the system's temporary directory, removed
// with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/name (creating subdirectories) and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
