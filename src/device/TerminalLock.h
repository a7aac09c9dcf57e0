#pragma once
// One installer per terminal: an exclusive lock named by the terminal's ID, shared by every
// program and every user of the machine. It is an open-file-description lock, so it belongs
// to this open file (not to the process or a thread), goes away with the process however it
// ends, and does not depend on where the terminal sits on the bus: it survives the terminal's
// re-enumeration in DFU mode.
//
// The lock files live in one directory all users share: $ZOZI_UPGRADE_LOCK_DIR when set, else
// /run/lock (world-writable and sticky on every systemd machine, and cleared at boot), else
// $XDG_RUNTIME_DIR (private to the user: a last resort that still keeps two of one user's runs
// apart). The holder writes its process id into the file for the message of the others.
#include <optional>
#include <string>

// The directory of the lock files, as described above; empty when none is usable.
std::string TerminalLockDirectory();

// "zozi-upgrade-<ID>.lock": letters in upper case (IDs compare without regard to case),
// digits as they are, every other byte as "%XX", so no ID can reach outside the directory.
std::string TerminalLockFileName(const std::string& id);

class TerminalLock {
 public:
  enum class State {
    kHeld,         // ours until Release or destruction
    kBusy,         // another program holds it: OtherProcess() tells which
    kUnavailable,  // no lock could be made (Problem() says why); nothing is held
  };

  TerminalLock() = default;
  // Takes the lock for `id` in `directory` without waiting.
  TerminalLock(const std::string& directory, const std::string& id);
  ~TerminalLock();
  TerminalLock(TerminalLock&& other) noexcept;
  TerminalLock& operator=(TerminalLock&& other) noexcept;
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;

  State GetState() const { return m_state; }
  bool Held() const { return m_state == State::kHeld; }
  // The process id the holder wrote, 0 when it has not written one yet.
  int OtherProcess() const { return m_otherPid; }
  const std::string& Problem() const { return m_problem; }
  void Release();

 private:
  int m_fd = -1;
  State m_state = State::kUnavailable;
  int m_otherPid = 0;
  std::string m_problem;
};

// The process that holds the lock of `id` (0 when it has not written its id yet); nothing when
// the terminal is free. A lock this process holds counts as well: its owner asks itself first.
std::optional<int> TerminalLockHolder(const std::string& directory, const std::string& id);
