#include "device/TerminalLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool UsableDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(path, W_OK | X_OK) == 0;
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;  // must be 0 for open-file-description locks
  return lock;
}

// The holder writes its id right after taking the lock: a reader that comes in between
// waits a moment for it rather than naming no process.
int ReadHolderPid(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char text[24] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      char* end = nullptr;
      const long pid = std::strtol(text, &end, 10);
      if (end != text && *end == '\n' && pid > 0 && pid < (1L << 22)) return static_cast<int>(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// Opens an existing lock file without following links and without waiting on anything but a
// regular file. A file another user made is opened without O_CREAT, which the kernel's
// protection of sticky directories (fs.protected_regular) would refuse.
int OpenLockFile(const std::string& path, bool create, std::string* problem) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT && create) {
      fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // made by another run meanwhile
      // Every user must be able to lock it (a write lock needs a descriptor open for writing).
      if (fd >= 0) (void)::fchmod(fd, 0666);
    }
    if (fd < 0) {
      if (errno != ENOENT) *problem = path + ": " + std::strerror(errno);
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      *problem = path + ": not a regular file";
      return -1;
    }
    return fd;
  }
  *problem = path + ": cannot be created";
  return -1;
}

}  // namespace

std::string TerminalLockDirectory() {
  if (const char* dir = std::getenv("ZOZI_UPGRADE_LOCK_DIR"); dir != nullptr && *dir != '\0')
    return UsableDirectory(dir) ? dir : "";
  if (UsableDirectory("/run/lock")) return "/run/lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); UsableDirectory(runtime)) return runtime;
  return {};
}

std::string TerminalLockFileName(const std::string& id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "zozi-upgrade-";
  for (const unsigned char c : id) {
    if (c >= 'a' && c <= 'z') {
      name += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 0xF];
    }
  }
  return name + ".lock";
}

TerminalLock::TerminalLock(const std::string& directory, const std::string& id) {
  if (directory.empty()) {
    m_problem = "no directory for the lock files (/run/lock and $XDG_RUNTIME_DIR are not usable)";
    return;
  }
  const std::string path = directory + "/" + TerminalLockFileName(id);
  m_fd = OpenLockFile(path, true, &m_problem);
  if (m_fd < 0) return;
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(m_fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      m_state = State::kBusy;
      m_otherPid = ReadHolderPid(m_fd);
    } else {
      m_problem = path + ": " + std::strerror(error);
    }
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_state = State::kHeld;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds all the same; the others only cannot name this process.
  }
}

TerminalLock::~TerminalLock() {
  Release();
}

TerminalLock::TerminalLock(TerminalLock&& other) noexcept {
  *this = std::move(other);
}

TerminalLock& TerminalLock::operator=(TerminalLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = other.m_fd;
    m_state = other.m_state;
    m_otherPid = other.m_otherPid;
    m_problem = std::move(other.m_problem);
    other.m_fd = -1;
    other.m_state = State::kUnavailable;
  }
  return *this;
}

// The file stays: removing it could let a third run lock a new file while a second one still
// waits on the old one.
void TerminalLock::Release() {
  if (m_fd >= 0) {
    if (::ftruncate(m_fd, 0) != 0) {
      // Closing releases the lock all the same.
    }
    ::close(m_fd);
  }
  m_fd = -1;
  if (m_state == State::kHeld) m_state = State::kUnavailable;
}

std::optional<int> TerminalLockHolder(const std::string& directory, const std::string& id) {
  if (directory.empty()) return std::nullopt;
  const std::string path = directory + "/" + TerminalLockFileName(id);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<int> holder;
  struct flock lock = WholeFile(F_WRLCK);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 &&
      lock.l_type != F_UNLCK)
    holder = ReadHolderPid(fd);
  ::close(fd);
  return holder;
}
