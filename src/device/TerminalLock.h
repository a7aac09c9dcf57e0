#pragma once
// One installer per terminal: an exclusive lock per terminal, shared by every program and
// every user allowed to update terminals. It is an open-file-description lock, so it belongs
// to this open file (not to the process or a thread), goes away with the process however it
// ends, and does not depend on where the terminal sits on the bus: it survives the terminal's
// re-enumeration in DFU mode.
//
// Every lock is a one-byte range of a single file, terminals.lock, at an offset drawn from
// the terminal's key. The file is made once and never removed or replaced, so no user can
// take it away from a holder, and nobody who cannot write the folder can pre-empt a lock by
// making a file first. The folder is, in this order:
// - $ZOZI_UPGRADE_LOCK_DIR: a folder of this user that no other user can write;
// - /run/zozi-upgrade: made at boot by the package's tmpfiles.d entry (root, plugdev, the
//   group the udev rule gives the terminals, setgid and sticky, mode 3770), with
//   terminals.lock (0660) in it; when it exists, it is the only choice;
// - $XDG_RUNTIME_DIR, else /run/user/UID: the user's own runtime folder, for a run from the
//   build tree (it keeps this user's runs apart, not another user's).
// A folder or file that fails these checks is refused: no lock, no write.
#include <optional>
#include <string>

// The machine's folder, made by the package.
inline constexpr const char* kPackagedLockDirectory = "/run/zozi-upgrade";
inline constexpr const char* kLockFileName = "terminals.lock";

struct LockPlace {
  std::string directory;  // empty: none usable, `problem` says why and what to do
  std::string problem;
};
LockPlace TerminalLockPlace();
// The checks of a folder named by the user or the package, for tests and TerminalLockPlace.
LockPlace CheckLockDirectory(const std::string& directory, bool packaged);

// The key of a terminal: its ID in upper case (IDs compare without regard to case), within
// `scope` ("" for the machine's bus; a simulation names its file, so that two simulations
// never block each other).
std::string TerminalLockKey(const std::string& scope, const std::string& id);
// The scope of a backend: the machine's bus, or one simulation file by its identity on disk
// (two names of one file share the locks).
std::string TerminalLockScope(const std::string& backend, const std::string& simulationFile);

// A process that holds a lock, as this machine shows it: pid 0 when it cannot be seen
// (another user's process, another pid namespace).
struct LockHolder {
  int pid = 0;
  std::string user;  // the process's owner, empty when unknown
};

class TerminalLock {
 public:
  enum class State {
    kHeld,         // ours until Release or destruction
    kBusy,         // another program holds it: Holder() tells which
    kUnavailable,  // no lock could be made (Problem() says why and what to do); nothing is held
  };

  TerminalLock() = default;
  // Takes the lock of `key` in `directory` without waiting.
  TerminalLock(const std::string& directory, const std::string& key);
  ~TerminalLock();
  TerminalLock(TerminalLock&& other) noexcept;
  TerminalLock& operator=(TerminalLock&& other) noexcept;
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;

  State GetState() const { return m_state; }
  bool Held() const { return m_state == State::kHeld; }
  const LockHolder& Holder() const { return m_holder; }
  const std::string& Problem() const { return m_problem; }
  void Release();

 private:
  int m_fd = -1;
  State m_state = State::kUnavailable;
  LockHolder m_holder;
  std::string m_problem;
};

// Who holds the lock of `key`; nothing when it is free or cannot be asked. A lock this
// process holds counts as well: its owner asks itself first.
std::optional<LockHolder> TerminalLockHolder(const std::string& directory, const std::string& key);

// The login name of the owner of process `pid`, empty when it cannot be seen.
std::string ProcessOwnerName(int pid);
