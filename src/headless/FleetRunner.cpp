/*
 * Runs one child process per target and turns their output into reports and a common exit code. Go
 * is a single-threaded poll loop: StartNext fills the free places, ReadLines splits the children's
 * output into lines and applies the events to the reports, and Reap collects a child whose two
 * pipes have closed. The signal handler only writes a byte to a pipe, so the real work, Forward,
 * happens inside the loop. Targets and reports share their index, so both lists must keep their
 * order.
 */
#include "headless/FleetRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "headless/CliExitCodes.h"
#include "headless/FleetProcess.h"
#include "headless/FleetView.h"

namespace {

// The write end of SignalRelay's pipe, global because a signal handler is given no object to work
// on; -1 while no relay is installed.
int g_signalPipe = -1;

// write() is permitted in a signal handler, unlike locks, allocation or stdio. errno is put back
// because the handler may run between a failed call and the code that looks at its errno.
void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe, &byte, 1);
  errno = saved;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The signals a run stops on reach the parent alone (each run has its own process group)
// and are handed on while the parent lives; restored when it ends.
class SignalRelay {
 public:
  SignalRelay() {
    // O_NONBLOCK serves both ends: Take stops at an empty pipe, and the handler does not hang on a
    // full one. O_CLOEXEC keeps the pipe out of the programs started for the runs.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_pipe[0] = m_pipe[1] = -1;
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    g_signalPipe = m_pipe[1];
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &sa, &m_old[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &m_oldPipe);  // a closed output only ends our printing
  }
  ~SignalRelay() {
    // The handlers go before the pipe: a signal in between must not write to a closed descriptor,
    // whose number may already belong to another file.
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &m_old[i], nullptr);
    ::sigaction(SIGPIPE, &m_oldPipe, nullptr);
    g_signalPipe = -1;
    for (int fd : m_pipe)
      if (fd >= 0) ::close(fd);
  }
  int Fd() const { return m_pipe[0]; }
  // The signals that arrived since the last call, in order.
  std::vector<int> Take() {
    std::vector<int> sigs;
    unsigned char byte;
    while (m_pipe[0] >= 0 && ::read(m_pipe[0], &byte, 1) == 1) sigs.push_back(byte);
    return sigs;
  }

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  int m_pipe[2];
  struct sigaction m_old[3];
  struct sigaction m_oldPipe;
};

struct Run {
  size_t report;  // index into the reports
  ChildProcess child;
  // Each holds the beginning of a line whose end has not been read yet.
  std::string outBuffer, errBuffer;
};

class Fleet {
 public:
  Fleet(const FleetOptions& options, std::FILE* out, std::FILE* err)
      : m_options(options), m_view(options.json, options.quiet, out, err) {
    for (const FleetTarget& t : options.targets) {
      TerminalReport r;
      r.id = t.id;
      r.backupFile = t.backup;
      m_reports.push_back(std::move(r));
    }
  }

  int Go();

 private:
  void StartNext();
  void Forward(int sig);
  void ReadLines(Run& run, bool errStream);
  void Reap(Run& run);

  // Held by reference, so the options must outlive the Fleet.
  const FleetOptions& m_options;
  FleetView m_view;
  std::vector<TerminalReport> m_reports;
  std::vector<Run> m_runs;
  size_t m_next = 0;  // the next target to start
  bool m_stopping = false;
};

void Fleet::StartNext() {
  // With jobs = 2 and five targets, 0 and 1 start at once and target 2 follows when either run has
  // been reaped; with jobs = 0 the limit is 5.
  const size_t limit = m_options.jobs > 0 ? static_cast<size_t>(m_options.jobs) : m_options.targets.size();
  while (!m_stopping && m_next < m_options.targets.size() && m_runs.size() < limit) {
    const FleetTarget& target = m_options.targets[m_next];
    TerminalReport& report = m_reports[m_next];
    std::vector<std::string> args = {"--cli",   "--json",    "--device",
                                     target.id, "--package", m_options.package};
    if (!target.backup.empty()) args.insert(args.end(), {"--backup", target.backup});
    args.insert(args.end(), m_options.commonArgs.begin(), m_options.commonArgs.end());
    Run run{m_next, {}, {}, {}};
    std::string error;
    // Counted before the start is tried, so a target whose child cannot be started is not tried
    // again; its place stays free and the loop goes on to the next target.
    ++m_next;
    if (!StartChild(m_options.program, args, &run.child, &error)) {
      LeaveAlone(report, "not started", "its run could not be started: " + error, kCliNotStarted);
      m_view.Decided(report);
      continue;
    }
    report.state = TerminalReport::State::Running;
    report.startMs = NowMs();
    m_runs.push_back(std::move(run));
  }
}

void Fleet::Forward(int sig) {
  // A hang-up is handed on as SIGTERM: the runs stop on both at their next safe point.
  const int handed = sig == SIGINT ? SIGINT : SIGTERM;
  // The runs in m_runs have not been waited for, so their process IDs cannot have passed to other
  // processes.
  for (const Run& run : m_runs) ::kill(run.child.pid, handed);
  // The first signal settles the targets still waiting; later ones are only handed on.
  if (!m_stopping) {
    m_view.Note(std::string("interrupted (") + strsignal(sig) +
                "): each terminal's run stops at its next safe point; no further terminal is started");
    for (size_t i = m_next; i < m_options.targets.size(); ++i) {
      LeaveAlone(m_reports[i], "interrupted", "not started: the run was interrupted first", kCliInterrupted);
      m_view.Decided(m_reports[i]);
    }
    m_next = m_options.targets.size();
  }
  m_stopping = true;
}

void Fleet::ReadLines(Run& run, bool errStream) {
  // References, so that the -1 set at the end of a stream lands in the run itself, where poll
  // skips it and Go sees that the stream is finished.
  int& fd = errStream ? run.child.err : run.child.out;
  std::string& buffer = errStream ? run.errBuffer : run.outBuffer;
  const bool open = DrainPipe(fd, buffer);
  if (!open) {
    ::close(fd);
    fd = -1;
    if (!buffer.empty() && buffer.back() != '\n') buffer += '\n';  // a last line without its end
  }
  TerminalReport& report = m_reports[run.report];
  // Reads can end anywhere: from "abc\nde" the line "abc" is handled now, and "de" stays in the
  // buffer until its line break arrives.
  for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
    const std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    if (line.empty()) continue;
    if (errStream) {
      m_view.ErrorLine(report, line);
      continue;
    }
    // With exceptions off, a line that is not JSON yields a discarded value instead of throwing.
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (ApplyRunEvent(event, report))
      m_view.Event(report, event);
    else
      m_view.ErrorLine(report, line);  // not an event: shown as it came, never lost
  }
}

void Fleet::Reap(Run& run) {
  int status = 0;
  // A signal may interrupt the wait; without the retry, status would stay 0 and read as a
  // successful exit.
  while (::waitpid(run.child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  TerminalReport& report = m_reports[run.report];
  report.endMs = NowMs();
  const std::string outcome = report.outcome;
  const int code = report.exitCode;
  ApplyRunEnd(status, report);
  // Shown again only if the exit status changed what the run's own events had left in the report.
  if (report.outcome != outcome || report.exitCode != code) m_view.Decided(report);
}

int Fleet::Go() {
  SignalRelay signals;
  m_view.Begin(&m_reports);
  StartNext();
  while (!m_runs.empty()) {
    // Entry 0 is the signal pipe, then come two per run: run i has its output at 1 + 2i and its
    // errors at 2 + 2i, so run 2 is at 5 and 6. m_runs must not change until these have been
    // looked at, which is why erasing and starting come later.
    std::vector<pollfd> fds = {{signals.Fd(), POLLIN, 0}};
    for (const Run& run : m_runs) {
      fds.push_back({run.child.out, POLLIN, 0});
      fds.push_back({run.child.err, POLLIN, 0});
    }
    // An interrupted poll leaves revents at 0, so that pass handles just the signals. The 200 ms
    // limit keeps Tick going while no child writes.
    if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
    for (int sig : signals.Take()) Forward(sig);
    for (size_t i = 0; i < m_runs.size(); ++i) {
      if (fds[1 + 2 * i].revents != 0) ReadLines(m_runs[i], false);
      if (fds[2 + 2 * i].revents != 0) ReadLines(m_runs[i], true);
    }
    // A run has ended once both of its pipes are at their end.
    for (auto it = m_runs.begin(); it != m_runs.end();) {
      if (it->child.out < 0 && it->child.err < 0) {
        Reap(*it);
        it = m_runs.erase(it);
      } else {
        ++it;
      }
    }
    StartNext();
    m_view.Tick(NowMs());
  }
  const int code = FleetExitCode(m_reports);
  m_view.Finish(code, NowMs());
  return code;
}

}  // namespace

int RunFleet(const FleetOptions& options, std::FILE* out, std::FILE* err) {
  Fleet fleet(options, out, err);
  return fleet.Go();
}
