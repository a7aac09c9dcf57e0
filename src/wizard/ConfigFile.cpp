/*
 * Turns a tiny text file into a list of package files to preselect. ReadIniFile delivers the
 * printable content, SplitIniPieces cuts it into lower-case names, and MatchIniPieces looks these
 * up in the directory listing.
 */
#include "wizard/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "wizard/LowerCase.h"

int ReadIniFile(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // The upper limit keeps the content within the 256-byte buffer below.
  if (!S_ISREG(st.st_mode) || st.st_size < 1 || st.st_size > 255) {
    ::close(fd);
    return 1006;
  }
  char buffer[256];
  ssize_t got = 0;
  while (got < st.st_size) {
    const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(st.st_size - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return err;
    }
    // The file may have shrunk since fstat; what was read so far is used.
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  if (got == 0) return 13;
  for (ssize_t i = 0; i < got; ++i)
    if (static_cast<unsigned char>(buffer[i]) >= 0x20) text += buffer[i];
  return 0;
}

std::vector<std::string> SplitIniPieces(std::string text) {
  std::vector<std::string> pieces;
  // A closing '.' makes the loop store the last piece too: "Boot.App" becomes "Boot.App." and
  // gives "boot", "app".
  if (text.empty() || text.back() != '.') text += '.';
  std::string piece;
  for (char c : text) {
    if (c != '.') {
      piece += c;
      continue;
    }
    if (!piece.empty()) pieces.push_back(LowerCaseText(piece));
    piece.clear();
    if (pieces.size() == 6) break;
  }
  return pieces;
}

std::vector<std::string> MatchIniPieces(const std::vector<std::string>& pieces,
                                        const std::vector<std::string>& packageFiles) {
  std::vector<std::string> matched;
  for (const std::string& piece : pieces) {
    const std::string* found = nullptr;
    for (const std::string& file : packageFiles) {
      // Shorter names would make size() - 4 wrap around.
      if (file.size() < 4) continue;
      if (LowerCaseText(file.substr(0, file.size() - 4)) == piece) {
        found = &file;
        break;
      }
    }
    // All or nothing: one unknown piece discards the matches already found.
    if (found == nullptr) return {};
    matched.push_back(*found);
  }
  return matched;
}
