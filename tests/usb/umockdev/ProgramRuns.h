#pragma once
// zozi-upgrade started as a technician would, against the emulated bus of the test process,
// from a folder of the test's own: each run hears the bus's uevents (the shim of
// UeventSocketPerProcess.cpp before the umockdev preload), locks its terminals in the
// folder's "locks", keeps its history in the folder's "state" and speaks English. Started
// with an environment built for it (posix_spawn: the test process has threads, so nothing
// of its own environment is changed).
#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct ProgramEnd {
  int exitCode = -1;  // -1: ended by a signal (`signal` says which) or never started
  int signal = 0;
  double seconds = 0;  // from the time given to Wait
  std::string out, err;
};

class ProgramRuns {
 public:
  // `dir` exists; its "locks" and "state" folders are made.
  explicit ProgramRuns(std::string dir);

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // Started without waiting, its standard output to NAME.out (or to `outFd`, which the
  // child alone keeps open then) and its standard error to NAME.err. -1 when it could not
  // be started.
  pid_t Start(const std::vector<std::string>& args, const std::string& name, int outFd = -1) const;
  // Waits for the run's end, at most `waitMs` (then it is killed: a hang ends as SIGKILL).
  ProgramEnd Wait(pid_t pid, const std::string& name,
                  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now(),
                  int waitMs = 60000) const;
  // What a file of the folder holds; empty when it is missing.
  std::string Read(const std::string& name) const;
  // The history records the runs wrote, oldest first.
  std::vector<nlohmann::json> History() const;

  // More "NAME=value" entries for the runs started from now on.
  std::vector<std::string> environment;

 private:
  std::string m_dir;
};
