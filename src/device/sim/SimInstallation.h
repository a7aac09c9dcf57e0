#pragma once
// The course of one simulated installation: what GetUpgradeStatus answers over time (or
// poll by poll when scripted) and the moments at which the terminal changes on the bus.
#include <cstdint>
#include <string>
#include <vector>

#include "device/sim/SimConfig.h"

struct SimStatus {
  uint32_t bytes = 0;
  uint32_t percent = 0;
  uint32_t phase = 0;
  int32_t status = 0;
  bool ended = false;
};

// Statuses other than running (0) and the two PIN notices end an installation.
bool IsFinalSimStatus(int32_t status);

// The DFU state and status byte a terminal's loader answers GETSTATUS with.
struct SimDfuState {
  std::string state;  // empty: no answer yet
  uint8_t status = 0;
};
// What the loader would answer at the poll `s`: the state follows the phase. A terminal gone
// from the bus (`gone`) answers nothing more, so the state before stays.
SimDfuState SimDfuStateOf(const SimStatus& s, const SimDfuState& before, bool gone);

enum class SimMilestone {
  LeaveRuntime,   // detaches to run its DFU loader
  ArriveDfu,      // back on the bus in DFU mode
  BackupDone,     // upload complete: the backup file is written
  Manifest,       // the part is in place (versions change)
  LeaveDfu,       // leaves the bus to restart
  ArriveRuntime,  // back with its firmware running
};

struct SimTimedMilestone {
  uint64_t atMs = 0;  // clock time
  SimMilestone what = SimMilestone::LeaveRuntime;
};

class SimInstallation {
 public:
  // script: scripted answers, empty for the default course; uploadBytes: size of the
  // backup to upload, 0 for none.
  SimInstallation(const SimTerminalSpec& spec, std::vector<SimStatusStep> script, uint64_t startMs,
                  uint64_t uploadBytes);

  // One GetUpgradeStatus answer at clock time `nowMs`.
  SimStatus Poll(uint64_t nowMs);
  // What a poll at `nowMs` would answer, without counting it as a poll.
  SimStatus Peek(uint64_t nowMs) const;
  // The host stopped it: later polls repeat what a poll at `nowMs` answered, until Abort.
  void Hold(uint64_t nowMs);
  // The terminal vanished mid-way: every later poll reports `status` as ended.
  void Abort(int32_t status);
  bool Scripted() const { return !m_script.empty(); }
  bool Aborted() const { return m_aborted; }
  // Bus changes of the default course, in time order (none when scripted).
  const std::vector<SimTimedMilestone>& Milestones() const { return m_milestones; }

 private:
  struct Segment {
    uint64_t startMs = 0;
    uint64_t endMs = 0;  // the last segment holds for ever
    uint32_t phase = 0;
    uint32_t percentFrom = 0, percentTo = 0;
    uint64_t bytesFrom = 0, bytesTo = 0;
    int32_t status = 0;
    bool ended = false;
  };
  void PlanDefault(const SimTerminalSpec& spec, uint64_t startMs, uint64_t uploadBytes);
  SimStatus PollScript(uint64_t nowMs);
  SimStatus PollCourse(uint64_t nowMs) const;

  std::vector<Segment> m_course;
  std::vector<SimTimedMilestone> m_milestones;
  std::vector<SimStatusStep> m_script;
  size_t m_step = 0;
  int m_pollsInStep = 0;
  uint64_t m_stepStartMs = 0;
  bool m_aborted = false;
  bool m_held = false;
  SimStatus m_abortStatus;  // also the answer while held
};
