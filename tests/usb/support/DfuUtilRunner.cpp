/*
 * Starts host programs as child processes on the emulated bus and collects their exit codes.
 * StartProgram() prepares the environment and the log, SpawnProgram() launches, and RunProgram()
 * adds a wait without a time limit. A caller that uses StartProgram() itself has to finish with
 * WaitForProgram() or ReleaseProgram(), which also reap the child.
 */
#include "DfuUtilRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

std::string DfuUtilPath() {
  return ZOZI_DFU_UTIL;
}

int RunDfuUtil(const std::vector<std::string>& args, const std::string& log) {
  return DfuUtilPath().empty() ? -1 : RunProgram(DfuUtilPath(), args, log);
}

// readlink() does not terminate the string, so the length comes from its result. A failure gives
// an empty path, which SpawnProgram() refuses.
std::string SelfPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Without the umockdev library in LD_PRELOAD the value is returned unchanged and no shim is added.
std::string PreloadForOurBuild() {
  const char* current = std::getenv("LD_PRELOAD");
  std::string preload = current ? current : "";
  const size_t at = preload.find("libumockdev-preload");
  if (at != std::string::npos) preload.insert(at, std::string(ZOZI_UEVENT_SOCKET_PER_PROCESS) + ":");
  return preload;
}

// The pointer arrays point into the strings of env and argv, so both vectors must be complete
// before the pointers are taken: growing one afterwards could move its strings. By convention the
// path is also the program's first argument.
int SpawnProgram(const std::string& path, const std::vector<std::string>& args, std::vector<std::string> env,
                 const posix_spawn_file_actions_t& actions) {
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  pid_t pid = 0;
  return !path.empty() && posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0 ? pid
                                                                                                       : -1;
}

int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log,
                 bool ourBuild) {
  // The inherited LD_PRELOAD is dropped so that the entry added below is the only one.
  // ASAN_OPTIONS is passed on only to programs of this build.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && (ourBuild || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0))
      env.emplace_back(*e);
  env.emplace_back("LD_PRELOAD=" +
                   (ourBuild ? PreloadForOurBuild() : std::string("libumockdev-preload.so.0")));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1: standard error then shares the log and its write
  // position, so neither stream overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int pid = SpawnProgram(path, args, std::move(env), actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log,
               bool ourBuild) {
  const pid_t pid = StartProgram(path, args, log, ourBuild);
  if (pid < 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit code and gives -1, just like one that never started.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void FreezeProgram(int pid) {
  ::kill(pid, SIGSTOP);
}

int ReleaseProgram(int pid, int waitMs) {
  ::kill(pid, SIGCONT);
  // The program is continued first because a stopped process cannot run to its own end, and the
  // wait would always last the full time.
  return WaitForProgram(pid, waitMs);
}

// Polls about every 10 ms: a waitMs of 25 checks at 0, 10 and 20 before killing. With 0 there is
// no check and the child is killed at once.
int WaitForProgram(int pid, int waitMs) {
  int status = 0;
  for (int waited = 0; waited < waitMs; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  // Blocks until the kill has taken effect and reaps the child, so no zombie is left.
  waitpid(pid, &status, 0);
  return -1;
}
