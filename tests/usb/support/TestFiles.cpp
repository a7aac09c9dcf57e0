/*
 * Creates and reads back the scratch files of the USB tests, all below one root folder taken from
 * the environment. TempPath and TempDir hand out places under that root, and ReadFile and
 * WriteFile move whole files as byte vectors. SmallDisk mounts a size-limited tmpfs over a folder
 * from TempDir, and doing so moves the calling process into new namespaces.
 */
#include "TestFiles.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::string Root() {
  const char* base = std::getenv("ZOZI_TEST_TMP");
  // An empty variable counts as unset, so paths don't start at "/".
  std::string root = base && *base ? base : "/tmp";
  ::mkdir(root.c_str(), 0755);
  return root;
}

}  // namespace

std::string TempPath(const std::string& name) {
  const std::string path = Root() + "/" + name;
  std::remove(path.c_str());
  return path;
}

std::string TempDir() {
  std::string templ = Root() + "/usbXXXXXX";
  return mkdtemp(templ.data());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // The stream opens at its end, so tellg gives the size. A file that cannot be opened counts as
  // size 0 and ends as an empty vector.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) data.clear();
  return data;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

namespace {

bool WriteProc(const char* path, const std::string& text) {
  std::ofstream out(path);
  return static_cast<bool>(out << text);
}

}  // namespace

std::string SmallDisk(size_t bytes, std::string* why) {
  const std::string dir = TempDir();
  // Read before unshare: in a new user namespace the ids show as the overflow id until they are
  // mapped.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // Without root a user namespace of its own gives the right to mount (single-threaded only).
  const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
  if (::unshare(flags) != 0) return *why = std::string("no mount namespace: ") + std::strerror(errno), "";
  if (flags & CLONE_NEWUSER) {
    // The kernel refuses an unprivileged gid_map until setgroups is denied, so this order matters.
    if (!WriteProc("/proc/self/setgroups", "deny") ||
        !WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return *why = "cannot map the user into its namespace", "";
  }
  // Private first: the small disk must not show up outside this process.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return *why = std::string("cannot make the mounts private: ") + std::strerror(errno), "";
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return *why = std::string("cannot mount a small disk: ") + std::strerror(errno), "";
  return dir;
}
