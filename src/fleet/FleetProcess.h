#pragma once
// One terminal's run as a child process: its standard output and standard error come back
// through pipes; it sits in a process group of its own (a Ctrl-C on the terminal reaches
// only the parent, which hands it on once) and gets SIGTERM should the parent die.
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess {
  pid_t pid = -1;
  int out = -1;  // its standard output (read end, non-blocking)
  int err = -1;  // its standard error (read end, non-blocking)
};

// Starts `program` with `args` (without argv[0]). False with `error` when it cannot.
bool StartChild(const std::string& program, const std::vector<std::string>& args, ChildProcess* child,
                std::string* error);

// This program's own file, for starting it again.
std::string OwnProgramPath();

// Reads what is there on a non-blocking pipe and appends it; false once the pipe is at
// its end (or broken), after which the caller closes it.
bool DrainPipe(int fd, std::string& buffer);
