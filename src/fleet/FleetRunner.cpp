#include "fleet/FleetRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "cli/CliExitCodes.h"
#include "fleet/FleetProcess.h"
#include "fleet/FleetView.h"
#include "install/StopSignals.h"

namespace {}  // namespace

uint64_t FleetNowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

FleetRunner::FleetRunner(FleetOptions options, FleetObserver& view)
    : m_options(std::move(options)), m_view(view) {
  for (const FleetTarget& t : m_options.targets) {
    TerminalReport r;
    r.id = t.id;
    r.backupFile = t.backup;
    m_reports.push_back(std::move(r));
  }
}

// A runner dropped while runs go on (the window closed by force) leaves none behind: each is
// asked to stop at its safe point and is waited for, so that no terminal is left mid-part
// by an orphan nobody reads.
FleetRunner::~FleetRunner() {
  for (Run& run : m_runs) {
    ::kill(run.child.pid, SIGTERM);
    for (int fd : {run.child.out, run.child.err})
      if (fd >= 0) ::close(fd);
    int status = 0;
    while (::waitpid(run.child.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void FleetRunner::Start() {
  m_view.Begin(&m_reports);
  StartNext();
  if (m_runs.empty()) Service();
}

std::vector<int> FleetRunner::Fds() const {
  std::vector<int> fds;
  for (const Run& run : m_runs)
    for (int fd : {run.child.out, run.child.err})
      if (fd >= 0) fds.push_back(fd);
  return fds;
}

void FleetRunner::StartNext() {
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
    ++m_next;
    if (!StartChild(m_options.program, args, &run.child, &error)) {
      LeaveAlone(report, AttemptOutcome::NotStarted, {texts::FleetText::RunNotStarted, {error}});
      m_view.Decided(report);
      continue;
    }
    report.state = TerminalReport::State::Running;
    report.startMs = FleetNowMs();
    m_runs.push_back(std::move(run));
  }
}

void FleetRunner::Stop(int sig) {
  // A hang-up is handed on as SIGTERM: the runs stop on both at their next safe point.
  const int handed = sig == SIGINT ? SIGINT : SIGTERM;
  for (const Run& run : m_runs) ::kill(run.child.pid, handed);
  if (!m_stopping) {
    m_view.Note(std::string("interrupted (") + strsignal(sig) +
                "): each terminal's run stops at its next safe point; no further terminal is started");
    for (size_t i = m_next; i < m_options.targets.size(); ++i) {
      LeaveAlone(m_reports[i], AttemptOutcome::Interrupted, {texts::FleetText::LeftAloneForInterrupt, {}});
      m_view.Decided(m_reports[i]);
    }
    m_next = m_options.targets.size();
  }
  m_stopping = true;
}

void FleetRunner::ReadLines(Run& run, bool errStream) {
  int& fd = errStream ? run.child.err : run.child.out;
  if (fd < 0) return;
  std::string& buffer = errStream ? run.errBuffer : run.outBuffer;
  const bool open = DrainPipe(fd, buffer);
  if (!open) {
    ::close(fd);
    fd = -1;
    if (!buffer.empty() && buffer.back() != '\n') buffer += '\n';  // a last line without its end
  }
  TerminalReport& report = m_reports[run.report];
  for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
    const std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    if (line.empty()) continue;
    if (errStream) {
      m_view.ErrorLine(report, line);
      continue;
    }
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (ApplyRunEvent(event, report))
      m_view.Event(report, event);
    else
      m_view.ErrorLine(report, line);  // not an event: shown as it came, never lost
  }
}

void FleetRunner::Reap(Run& run) {
  int status = 0;
  while (::waitpid(run.child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  TerminalReport& report = m_reports[run.report];
  report.endMs = FleetNowMs();
  const std::string outcome = report.outcome;
  const int code = report.exitCode;
  ApplyRunEnd(status, report);
  if (report.outcome != outcome || report.exitCode != code) m_view.Decided(report);
  m_view.RunEnded(report);
}

void FleetRunner::Service() {
  if (m_done) return;
  for (Run& run : m_runs) {
    ReadLines(run, false);
    ReadLines(run, true);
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
  m_view.Tick(FleetNowMs());
  if (m_runs.empty() && m_next >= m_options.targets.size()) {
    m_done = true;
    m_view.Finish(ExitCode(), FleetNowMs());
  }
}

int RunFleet(const FleetOptions& options, FleetObserver& view) {
  // The signals a run stops on reach the parent alone (each run has its own process group)
  // and are handed on while the parent lives.
  StopSignals signals;
  FleetRunner runner(options, view);
  runner.Start();
  while (!runner.Done()) {
    std::vector<pollfd> fds = {{signals.WakeFd(), POLLIN, 0}};
    for (int fd : runner.Fds()) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
    for (int sig : signals.Take()) runner.Stop(sig);
    runner.Service();
  }
  return runner.ExitCode();
}

int RunFleet(const FleetOptions& options, std::FILE* out, std::FILE* err) {
  FleetView view(options.json, options.quiet, out, err);
  return RunFleet(options, view);
}
