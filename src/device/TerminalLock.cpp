#include "device/TerminalLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/UserNames.h"

namespace {

// The byte may lie far past the end of the file: a lock needs no data there, so the file does not
// have to grow.
struct flock OneByte(short type, off_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  lock.l_pid = 0;  // must be 0 for open-file-description locks
  return lock;
}

// FNV-1a over the key, kept below 2^62 so that every offset is a valid file position.
off_t OffsetOf(const std::string& key) {
  // Programs that share the file must compute the same offset for a key; with different arithmetic
  // they would lock different bytes and not see each other. Two keys that meet at one offset
  // merely block each other.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : key) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return static_cast<off_t>(hash & ((uint64_t(1) << 62) - 1));
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

const char* kOwnFolderMend = "set ZOZI_UPGRADE_LOCK_DIR to a folder of your own that no other user can write";
const char* kPackagedMend =
    "the folder is made at boot by the package (at once: systemd-tmpfiles --create zozi-upgrade.conf); "
    "the user must be in the group plugdev, which may update terminals";

// Opens terminals.lock in a checked folder: never through a link, never anything but a plain
// file with one name, owned by the folder's owner and writable by nobody else.
int OpenLockFile(const std::string& directory, std::string* problem) {
  struct stat dir {};
  if (::stat(directory.c_str(), &dir) != 0) {
    *problem = directory + ": " + std::strerror(errno);
    return -1;
  }
  const std::string path = directory + "/" + kLockFileName;
  // O_RDWR because a write lock needs a descriptor open for writing. O_NOFOLLOW refuses a symbolic
  // link in the last place of the path, and O_CLOEXEC keeps the descriptor, and the lock with it,
  // out of programs started later.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags);
  // Only the folder's owner makes the file, so that it always belongs to the owner.
  if (fd < 0 && errno == ENOENT && dir.st_uid == ::geteuid()) {
    // Owner-only in a private folder; the group of a shared (setgid) folder may lock it too.
    const mode_t mode = (dir.st_mode & S_IWGRP) != 0 ? 0660 : 0600;
    // O_EXCL creates the file or fails. When another run made it a moment earlier, EEXIST leads to
    // opening that one instead.
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
    if (fd >= 0) (void)::fchmod(fd, mode);  // whatever the umask
  }
  if (fd < 0) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    *problem = path + ": " + std::strerror(error);
    if (error == ENOENT || error == EACCES) *problem += std::string("; ") + kPackagedMend;
    return -1;
  }
  // Examines the open descriptor and not the path, so the file checked is the very one that will
  // be locked, even if the name changes meanwhile.
  struct stat st {};
  std::string wrong;
  if (::fstat(fd, &st) != 0)
    wrong = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    wrong = "not a regular file";
  else if (st.st_nlink != 1)
    wrong = "it has " + std::to_string(st.st_nlink) + " names";
  else if (st.st_uid != dir.st_uid)
    wrong = "owned by " + UserName(st.st_uid) + ", not by the folder's owner " + UserName(dir.st_uid);
  else if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != dir.st_gid))
    wrong = "mode " + ModeText(st.st_mode) + " lets other users write it";
  if (!wrong.empty()) {
    ::close(fd);
    *problem = path + ": " + wrong + "; remove it (the next run makes it anew)";
    return -1;
  }
  return fd;
}

// -1 stands for "EOF", a range without an end; any other text must be a whole number with nothing
// after it.
bool ReadNumber(const std::string& text, long long* value) {
  if (text == "EOF") {
    *value = -1;
    return true;
  }
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0';
}

// Whether the fdinfo of an open file shows a write lock over `offset`. The kernel lists
// there the locks of that open file itself, so a process cannot appear by writing a number.
bool FdInfoLocks(const std::string& fdinfo, off_t offset) {
  std::ifstream in(fdinfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("lock:", 0) != 0 || line.find("WRITE") == std::string::npos) continue;
    std::istringstream words(line);
    std::string word, start, end;
    // Shifts the words along, so that start and end finish as the last two on the line, the
    // range's first and last byte. A line ending in "500 500" matches offset 500 alone; one ending
    // in "0 EOF" gives `to` -1 and matches every offset.
    while (words >> word) {
      start = std::move(end);
      end = word;
    }
    long long from = 0, to = 0;
    if (ReadNumber(start, &from) && ReadNumber(end, &to) && from <= offset && (to < 0 || offset <= to))
      return true;
  }
  return false;
}

// The process that has the lock file open with a write lock over `offset`: the kernel's own
// account in /proc. Processes this user may not look into are passed over.
int FindHolder(const struct stat& file, off_t offset) {
  // Device and inode pick out the descriptors open on this file under whatever path, and fdinfo
  // then tells the holder from processes that merely have it open. 0 means that no holder was
  // found.
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  int holder = 0;
  while (holder == 0) {
    const dirent* process = ::readdir(proc);
    if (process == nullptr) break;
    if (!std::isdigit(static_cast<unsigned char>(process->d_name[0]))) continue;
    const std::string base = std::string("/proc/") + process->d_name;
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (fds == nullptr) continue;
    for (const dirent* fd = ::readdir(fds); fd != nullptr && holder == 0; fd = ::readdir(fds)) {
      if (!std::isdigit(static_cast<unsigned char>(fd->d_name[0]))) continue;
      struct stat st {};
      if (::stat((base + "/fd/" + fd->d_name).c_str(), &st) != 0 || st.st_dev != file.st_dev ||
          st.st_ino != file.st_ino)
        continue;
      if (FdInfoLocks(base + "/fdinfo/" + fd->d_name, offset)) holder = std::atoi(process->d_name);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return holder;
}

// The holder may let go before the search reaches it. Pid 0 therefore means an unknown holder, not
// a free lock.
LockHolder HolderOf(int fd, off_t offset) {
  LockHolder holder;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return holder;
  holder.pid = FindHolder(st, offset);
  if (holder.pid > 0) holder.user = ProcessOwnerName(holder.pid);
  return holder;
}

}  // namespace

// A root-owned folder of mode 3770 passes as packaged, because its sticky bit stops group members
// from removing each other's files. As a user's own folder the same mode is refused for its group
// write bit.
LockPlace CheckLockDirectory(const std::string& directory, bool packaged) {
  LockPlace place;
  const std::string mend = packaged ? kPackagedMend : kOwnFolderMend;
  struct stat st {};
  // The first check that fails ends the chain. lstat must come before the tests that read st, and
  // it does not follow links, so a symbolic link is refused as "not a folder".
  std::string wrong;
  if (directory.empty() || directory[0] != '/')
    wrong = "not an absolute path";
  else if (::lstat(directory.c_str(), &st) != 0)
    wrong = std::strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    wrong = "not a folder";
  else if ((st.st_mode & S_IWOTH) != 0)
    wrong = "every user may write it (mode " + ModeText(st.st_mode) + ")";
  else if (packaged && st.st_uid != 0)
    wrong = "owned by " + UserName(st.st_uid) + ", not by root";
  else if (packaged && (st.st_mode & S_IWGRP) != 0 && (st.st_mode & S_ISVTX) == 0)
    wrong = "its group may remove each other's files (mode " + ModeText(st.st_mode) + ", not sticky)";
  else if (!packaged && st.st_uid != ::geteuid())
    wrong = "owned by " + UserName(st.st_uid) + ", not by this user";
  else if (!packaged && (st.st_mode & S_IWGRP) != 0)
    wrong = "other users may write it (mode " + ModeText(st.st_mode) + ")";
  else if (::access(directory.c_str(), W_OK | X_OK) != 0)
    wrong = std::string("this user may not write it: ") + std::strerror(errno);
  if (!wrong.empty()) {
    place.problem =
        "the folder of the terminal locks " + directory + " cannot be used (" + wrong + "): " + mend;
    return place;
  }
  place.directory = directory;
  return place;
}

LockPlace TerminalLockPlace() {
  if (const char* dir = std::getenv("ZOZI_UPGRADE_LOCK_DIR"); dir != nullptr && *dir != '\0')
    return CheckLockDirectory(dir, false);
  struct stat st {};
  if (::lstat(kPackagedLockDirectory, &st) == 0) return CheckLockDirectory(kPackagedLockDirectory, true);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    return CheckLockDirectory(runtime, false);
  // The user's runtime folder where the session did not name it (sudo, a service).
  const std::string own = "/run/user/" + std::to_string(::geteuid());
  if (::lstat(own.c_str(), &st) == 0) return CheckLockDirectory(own, false);
  LockPlace none;
  none.problem = std::string("no folder for the terminal locks: ") + kPackagedLockDirectory +
                 " is missing (it comes with the package), XDG_RUNTIME_DIR is not set and " + own +
                 " does not exist; " + kOwnFolderMend;
  return none;
}

// The line break keeps scope and ID apart: scope "" with ID "ab1" gives a break followed by "AB1".
std::string TerminalLockKey(const std::string& scope, const std::string& id) {
  std::string key = scope + "\n";
  for (const unsigned char c : id) key += static_cast<char>(std::toupper(c));
  return key;
}

std::string TerminalLockScope(const std::string& backend, const std::string& simulationFile) {
  if (backend != "sim") return {};
  struct stat st {};
  // Without an identity on disk the path has to serve, so two names of such a file count as two
  // scopes.
  if (::stat(simulationFile.c_str(), &st) != 0) return "simulation " + simulationFile;
  return "simulation " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Ends with m_fd open in kHeld only. kBusy carries what is known of the holder, and kUnavailable,
// the initial state, carries m_problem.
TerminalLock::TerminalLock(const std::string& directory, const std::string& key) {
  if (directory.empty()) {
    m_problem = "no folder for the terminal locks";
    return;
  }
  m_fd = OpenLockFile(directory, &m_problem);
  if (m_fd < 0) return;
  const off_t offset = OffsetOf(key);
  struct flock lock = OneByte(F_WRLCK, offset);
  // Tied to the open file, the lock also conflicts with another TerminalLock of this same process.
  // EAGAIN and EACCES both report such a conflict; other errors mean that locking itself failed.
  if (::fcntl(m_fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      m_state = State::kBusy;
      // Must run before the close, as it identifies the file through m_fd.
      m_holder = HolderOf(m_fd, offset);
    } else {
      m_problem = directory + "/" + kLockFileName + ": " + std::strerror(error);
    }
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_state = State::kHeld;
}

TerminalLock::~TerminalLock() {
  Release();
}

TerminalLock::TerminalLock(TerminalLock&& other) noexcept {
  *this = std::move(other);
}

// A lock held here is let go first. The source gives up its descriptor, so its destructor cannot
// end the lock that has moved.
TerminalLock& TerminalLock::operator=(TerminalLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = other.m_fd;
    m_state = other.m_state;
    m_holder = std::move(other.m_holder);
    m_problem = std::move(other.m_problem);
    other.m_fd = -1;
    other.m_state = State::kUnavailable;
  }
  return *this;
}

// Closing the descriptor drops the lock. A kBusy state stays, so the holder can still be read
// afterwards.
void TerminalLock::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_state == State::kHeld) m_state = State::kUnavailable;
}

std::optional<LockHolder> TerminalLockHolder(const std::string& directory, const std::string& key) {
  if (directory.empty()) return std::nullopt;
  const std::string path = directory + "/" + kLockFileName;
  // Read-only is enough for asking, and a missing file is not created: without it there is no
  // holder to report.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  const off_t offset = OffsetOf(key);
  struct stat st {};
  std::optional<LockHolder> holder;
  // F_OFD_GETLK tests whether this write lock could be placed: it sets l_type to F_UNLCK if so,
  // and otherwise describes the lock in the way.
  struct flock lock = OneByte(F_WRLCK, offset);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 &&
      lock.l_type != F_UNLCK)
    holder = HolderOf(fd, offset);
  ::close(fd);
  return holder;
}

std::string ProcessOwnerName(int pid) {
  struct stat st {};
  if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return {};
  return UserName(st.st_uid);
}
