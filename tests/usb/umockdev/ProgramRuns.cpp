/*
 * Spawns the program with an environment assembled anew for each call and reaps it by polling, its
 * output going to files in the folder unless a descriptor is given. Start and Wait are tied only
 * by the pid and the name: the name picks the .out and .err files that Start truncates and Wait
 * reads back, so runs alive at once need different names. History reads what the runs left under
 * "state", where XDG_STATE_HOME points them.
 */
#include "ProgramRuns.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

#include "DfuUtilRunner.h"
#include "TestFiles.h"
#include "install/HistoryFile.h"

extern char** environ;

namespace {

// Variables the run gets from the folder, not from the test's environment.
bool Replaced(const char* entry) {
  // The "=" makes the prefix match a whole name: "LANG=" does not cover "LANGUAGE=de", hence its
  // own entry.
  for (const char* name : {"LD_PRELOAD=", "ZOZI_UPGRADE_LOCK_DIR=", "XDG_STATE_HOME=", "LANG=", "LC_ALL=",
                           "LC_MESSAGES=", "LANGUAGE="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

}  // namespace

ProgramRuns::ProgramRuns(std::string dir) : m_dir(std::move(dir)) {
  ::mkdir(Path("locks").c_str(), 0700);
  ::mkdir(Path("state").c_str(), 0700);
}

pid_t ProgramRuns::Start(const std::vector<std::string>& args, const std::string& name, int outFd) const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!Replaced(*e)) env.emplace_back(*e);
  env.push_back("LD_PRELOAD=" + PreloadForOurBuild());
  env.insert(env.end(), environment.begin(), environment.end());
  env.push_back("ZOZI_UPGRADE_LOCK_DIR=" + Path("locks"));
  env.push_back("XDG_STATE_HOME=" + Path("state"));
  // Takes effect because LC_ALL, LC_MESSAGES and LANGUAGE, which outrank LANG, were dropped above.
  env.push_back("LANG=C.UTF-8");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addclose(&actions, outFd);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, Path(name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, Path(name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const pid_t pid = SpawnProgram(ZOZI_UPGRADE_PATH, args, std::move(env), actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ProgramEnd ProgramRuns::Wait(pid_t pid, const std::string& name, std::chrono::steady_clock::time_point since,
                             int waitMs) const {
  ProgramEnd end;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // A pid of -1 must not reach waitpid, which would reap any child of the test.
  while (pid > 0 && !(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (pid > 0 && !ended) {
    ::kill(pid, SIGKILL);
    // Blocks until the child is reaped; one that exited just before the kill still yields its own
    // exit code.
    ended = ::waitpid(pid, &status, 0) == pid;
  }
  // With the default `since`, this counts from the call of Wait, not from Start.
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  if (ended && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (ended && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end.out = Read(name + ".out");
  end.err = Read(name + ".err");
  return end;
}

std::string ProgramRuns::Read(const std::string& name) const {
  const std::vector<uint8_t> bytes = ReadFile(Path(name));
  return std::string(bytes.begin(), bytes.end());
}

std::vector<nlohmann::json> ProgramRuns::History() const {
  // Oldest first.
  std::vector<nlohmann::json> records = ReadHistory(Path("state/zozi-upgrade/history.db"));
  std::reverse(records.begin(), records.end());
  return records;
}
