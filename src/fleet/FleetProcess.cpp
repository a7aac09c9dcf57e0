/*
 * Starts a program as a child whose output comes back through two pipes, and reads such pipes
 * without blocking. StartChild hands over the pid and both read ends, which the caller then has to
 * close and wait for: DrainPipe only reads. When StartChild fails, it closes the pipe ends it
 * opened and leaves the child struct as it was.
 */
#include "fleet/FleetProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

std::string OwnProgramPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the length comes from its result.
  if (n <= 0) return {};
  return std::string(path, static_cast<size_t>(n));
}

bool StartChild(const std::string& program, const std::vector<std::string>& args, ChildProcess* child,
                std::string* error) {
  int out[2], err[2];
  // Without O_CLOEXEC a child started later would inherit these ends. The copies dup2 makes below
  // don't carry the flag, so they survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> storage = {program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into `storage`, which must not change from here on.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // Taken before the fork, because the death signal doesn't cover a parent that died before the
  // child asked for it.
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the parent is gone already
    // The run handles its own signals; a closed pipe must only end its printing.
    struct sigaction dfl {};
    // An exec resets caught signals but keeps ignored ones ignored, hence the explicit default.
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // The signal mask survives an exec too; a signal blocked in the parent would stay blocked in
    // the run.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0) ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The close calls below may overwrite errno.
  const int forkErrno = errno;
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    *error = std::string("fork: ") + std::strerror(forkErrno);
    return false;
  }
  ::setpgid(pid, pid);  // also here, so no signal of ours reaches it before it has its group
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  child->pid = pid;
  child->out = out[0];
  child->err = err[0];
  // True means only that the fork worked: a program that can't be executed shows later, as exit
  // code 127.
  return true;
}

bool DrainPipe(int fd, std::string& buffer) {
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty but still open gives true; end of file (n is 0) and any other error give false.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}
