/*
 * Reads whole files into memory and writes new ones through raw descriptors. Both writers open
 * with O_EXCL, so they write only to a file they have just created, and leave the rest to
 * WriteAndClose, which needs all bytes written and a successful close. A failure returns false
 * with a text in `error` that starts with the path or name.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    // One call may take fewer bytes than asked, so the loop goes on with the rest. A result of 0
    // counts as failure, since repeating it might never end.
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAndClose(int fd, const uint8_t* data, size_t length) {
  const bool written = WriteAll(fd, data, length);
  // close stands first so that the descriptor is released after a failed write too. Its result
  // counts because some file systems report a write error only here.
  return close(fd) == 0 && written;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  return true;
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, error)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteNewFile(const std::string& path, const uint8_t* data, size_t length, mode_t mode, bool replace,
                  std::string* error) {
  // Process 42 replacing "a.ppu" writes "a.ppu.new42" first. Being in the same folder, it can be
  // renamed over the old file in one step, and a failure before that leaves the old file whole.
  const std::string target = replace ? path + ".new" + std::to_string(getpid()) : path;
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    *error =
        path + ": " + (errno == EEXIST ? "exists already (use --force to replace it)" : std::strerror(errno));
    return false;
  }
  // The creation mode is subject to the umask; a key file must end up exactly as asked.
  const bool modeSet = fchmod(fd, mode) == 0;
  // WriteAndClose comes before `modeSet` so that the descriptor is closed even when fchmod failed.
  const bool ok = WriteAndClose(fd, data, length) && modeSet;
  if (ok && (!replace || std::rename(target.c_str(), path.c_str()) == 0)) return true;
  *error = path + ": cannot be written: " + std::strerror(errno);
  // Removes the temporary file or, without `replace`, the incomplete file at `path`, which this
  // call created itself.
  unlink(target.c_str());
  return false;
}

bool WriteFileInFolder(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, mode_t mode,
                       std::string* error) {
  const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = name + ": " + (errno == EEXIST ? "exists already" : std::strerror(errno));
    return false;
  }
  if (WriteAndClose(fd, bytes.data(), bytes.size())) return true;
  *error = name + ": cannot be written: " + std::strerror(errno);  // e.g. no space left on the device
  return false;
}
