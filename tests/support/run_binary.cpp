/*
 * Starts the binary as a child process, collects its two output streams through pipes, then waits
 * for its exit status and peak memory. RunOsprel is the case of RunOsprelThrough with no launcher.
 * TempDir supplies a directory to run in, and its Write and ReadFileBytes carry bytes unchanged in
 * binary mode.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Reads to end of file or an error and closes fd, which the caller must not use again. End of file
// comes only once every copy of the pipe's write end is closed.
std::string Drain(int fd) {
  std::string data;
  char buffer[65536];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0)
    data.append(buffer, static_cast<size_t>(count));
  close(fd);
  return data;
}

// The '=' is part of what is compared, so PATHS=x does not count as PATH.
bool HasName(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& entry : environment)
    if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
  return false;
}

}  // namespace

RunResult RunOsprel(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::vector<std::string>& environment) {
  return RunOsprelThrough({}, arguments, directory, environment);
}

RunResult RunOsprelThrough(const std::vector<std::string>& launcher,
                           const std::vector<std::string>& arguments, const std::string& directory,
                           const std::vector<std::string>& environment) {
  std::vector<std::string> env = environment;
  if (!HasName(env, "PATH")) env.push_back("PATH=" + directory + "/no-such-dir");
  if (!HasName(env, "HOME")) env.push_back("HOME=" + directory);
  if (!HasName(env, "LANG")) env.push_back("LANG=C");
  std::vector<char*> envp;
  // The pointers lead into env's own strings, so nothing may be added to env from here on: growth
  // would move them.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStore = launcher;
  argStore.push_back(OSPRELP_BINARY);
  // The program to start is the launcher if there is one, otherwise osprelp itself. With
  // {"/usr/bin/prlimit", "--nofile=3"} argv reads prlimit, its option, osprelp, then the
  // arguments.
  std::string binary = argStore.front();
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argStore) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  RunResult result;
  pid_t pid;
  // posix_spawn does not search PATH, so a launcher must be given as a path.
  int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends have to go before draining, or Drain would wait for ever on a pipe the
  // parent itself holds open.
  close(outPipe[1]);
  close(errPipe[1]);
  // A failed start returns the defaults: no output and status -1.
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  // Both pipes are read at once. Read one after the other, a child that filled the second pipe
  // would block while the parent still waited on the first.
  std::thread errReader([&] { result.err = Drain(errPipe[0]); });
  result.out = Drain(outPipe[0]);
  errReader.join();
  int wstatus = 0;
  rusage usage{};
  // wait4 rather than waitpid, because it also gives the resource usage of this one child.
  wait4(pid, &wstatus, 0, &usage);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.peakKiB = usage.ru_maxrss;
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "osprel-test-XXXXXX").string();
  // mkdtemp replaces the X's in pattern itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // remove_all cannot empty a directory its owner may not read or write, so those rights are put
  // back first in case a test took them away. Errors go into ignored, as a destructor must not
  // throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full.parent_path());
  // The stream is a temporary, so the file is flushed and closed before its path is returned.
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}
