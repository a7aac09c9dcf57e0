#pragma once
// Installs one package on several terminals, each in a --cli --json run of its own (its
// own wizard, lock and history record; a crash of one touches no other), at most `jobs`
// at once, and tells a view what the runs say. Stop() hands a signal on to every run,
// which stops at its next safe point; runs not yet started are not started.
//
// The runner never blocks on its own: whoever drives it watches Fds() and calls Service()
// when one is readable (the console's poll loop in RunFleet, the window's event loop).
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fleet/FleetPlan.h"
#include "fleet/FleetProcess.h"
#include "fleet/FleetReport.h"

struct FleetOptions {
  std::string program;                  // the zozi-upgrade to start for each terminal
  std::vector<std::string> commonArgs;  // --settings, --backend, --simulation as given
  std::string package;
  std::vector<FleetTarget> targets;
  int jobs = 0;  // 0: all at once
  bool json = false;
  bool quiet = false;  // --quiet: the view leaves out all but problems and results
};

// What a view of the runs is told; the reports it reads are the runner's and outlive it.
class FleetObserver {
 public:
  virtual ~FleetObserver() = default;
  virtual void Begin(const std::vector<TerminalReport>* reports) = 0;
  // One event of a terminal's run, after the report took it in.
  virtual void Event(const TerminalReport& report, const nlohmann::json& event) = 0;
  // A line the terminal's run wrote to its standard error (or a line that is no event).
  virtual void ErrorLine(const TerminalReport& report, const std::string& line) = 0;
  // The report's outcome was decided here, not by its run (left alone, or its run died).
  virtual void Decided(const TerminalReport& report) = 0;
  // A terminal's run has ended, the others may go on; its report is final (after Decided
  // where the runner decided it).
  virtual void RunEnded(const TerminalReport&) {}
  // A line about the runs as a whole ("interrupted: ...").
  virtual void Note(const std::string& text) = 0;
  // A problem of the machine that concerns every run (it may go to sleep), said once.
  virtual void Warning(const std::string& text) { Note(text); }
  // After every turn of the loop that drives the runner.
  virtual void Tick(uint64_t nowMs) = 0;
  // Every run has ended; `exitCode` by FleetExitCode.
  virtual void Finish(int exitCode, uint64_t nowMs) = 0;
};

class FleetRunner {
 public:
  FleetRunner(FleetOptions options, FleetObserver& view);
  ~FleetRunner();
  FleetRunner(const FleetRunner&) = delete;
  FleetRunner& operator=(const FleetRunner&) = delete;

  // Starts the first runs (up to `jobs`).
  void Start();
  // The pipes of the running runs, to be watched for reading.
  std::vector<int> Fds() const;
  // Takes in what the runs wrote, reaps the ended ones, starts the next; never waits for a
  // run that is still writing. Once the last one ended the view's Finish is called.
  void Service();
  // Hands `sig` on to every run (SIGINT as it is, anything else as SIGTERM) and starts no
  // further one.
  void Stop(int sig);
  bool Stopping() const { return m_stopping; }
  bool Done() const { return m_done; }
  int ExitCode() const { return FleetExitCode(m_reports); }
  const std::vector<TerminalReport>& Reports() const { return m_reports; }

 private:
  struct Run {
    size_t report;  // index into the reports
    ChildProcess child;
    std::string outBuffer, errBuffer;
  };
  void StartNext();
  void ReadLines(Run& run, bool errStream);
  void Reap(Run& run);

  FleetOptions m_options;
  FleetObserver& m_view;
  std::vector<TerminalReport> m_reports;
  std::vector<Run> m_runs;
  size_t m_next = 0;  // the next target to start
  bool m_stopping = false;
  bool m_done = false;
};

uint64_t FleetNowMs();

// The console's loop: runs every target, hands SIGINT, SIGTERM and SIGHUP on to the runs,
// and returns the exit code by FleetExitCode.
int RunFleet(const FleetOptions& options, FleetObserver& view);
int RunFleet(const FleetOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);
