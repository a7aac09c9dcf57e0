/*
 * Gathers facts about the program, system, settings, keys, terminals and past runs into one text,
 * and writes a text to a new file. BuildSupportReport goes through its sections in a fixed order
 * and puts a missing backend, history or log into words, so the other sections still appear. Key
 * files are described by place, permissions and check result, not by content. WriteSupportReport
 * is separate: it takes any text and removes its own file again if the text could not be stored
 * whole.
 */
#include "headless/SupportReport.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "headless/CliList.h"
#include "install/HistoryFile.h"
#include "install/InstallHistory.h"
#include "install/RunLog.h"
#include "package/PackageKeys.h"
#include "texts/Language.h"

namespace {

// An ID without an entry, such as that of a deleted account, is shown as its number. getpwuid
// returns storage that a later call may overwrite, so the name is copied into the result at once.
std::string UserName(uid_t uid) {
  const struct passwd* entry = ::getpwuid(uid);
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const struct group* entry = ::getgrgid(gid);
  return entry != nullptr && entry->gr_name != nullptr ? entry->gr_name : std::to_string(gid);
}

// Where a file is and who may read it: owner, group, mode, size; never what it holds.
std::string FileFacts(const std::string& path) {
  if (path.empty()) return "(not set)";
  struct stat st {};
  // lstat describes a symbolic link itself, not its target; the owner, mode and size shown are
  // then those of the link. A file that is missing or out of reach gives the system's error text
  // instead.
  if (::lstat(path.c_str(), &st) != 0) return path + " (" + std::strerror(errno) + ")";
  char mode[8];
  // The mask drops the file type and keeps the permission, set-ID and sticky bits: st_mode 0100640
  // becomes "0640". Four octal digits and the terminator fit the buffer.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const char* kind = S_ISREG(st.st_mode)   ? ""
                     : S_ISLNK(st.st_mode) ? ", a symbolic link"
                                           : ", not a regular file";
  return path + " (owner " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) + ", mode " + mode +
         ", " + std::to_string(st.st_size) + " bytes" + kind + ")";
}

std::string OsName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=". From PRETTY_NAME="Linux 1" this leaves "Linux 1" with
    // its quotes, which the next step removes only as a pair; the size check keeps a lone quote
    // from counting as both ends.
    std::string name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
  }
  return "unknown";
}

// Tries the key with the package code's own reader, so the report shows the verdict and, for a
// refusal, the reason.
std::string KeyCheck(const std::string& keyFile) {
  if (keyFile.empty()) return "not set";
  PackageKey key{};
  std::string error;
  const bool ok = ReadPackageKeyFile(keyFile, &key, &error);
  // Done after a refusal as well, since the reader may have filled part of the buffer by then.
  WipeMemory(key.data(), key.size());  // read to check it, never kept
  return ok ? "accepted" : "refused: " + error;
}

// The same check for the public half; nothing is wiped here because a public key is no secret.
std::string PublicKeyCheck(const std::string& publicKeyFile) {
  if (publicKeyFile.empty()) return "not set";
  std::string pem;
  std::string error;
  return ReadPackagePublicKeyFile(publicKeyFile, &pem, &error) ? "accepted" : "refused: " + error;
}

void Section(std::ostringstream& out, const char* title) {
  out << "\n== " << title << " ==\n";
}

}  // namespace

std::string BuildSupportReport(const SupportReportInputs& in, DeviceLibrary* library,
                               const WizardSettings& settings) {
  std::ostringstream out;
  out << "Support report of " << in.program << ", written " << UtcTimeText() << "\n";

  Section(out, "Program");
  out << "program: " << in.program << "\n";
  for (const auto& [name, version] : in.libraries) out << name << ": " << version << "\n";
  out << "OpenSSL: " << CryptoLibraryVersion() << "\n";

  Section(out, "System");
  struct utsname uts {};
  if (::uname(&uts) == 0)
    out << "kernel: " << uts.sysname << " " << uts.release << " " << uts.machine << "\n";
  out << "distribution: " << OsName() << "\n";
  const char* lang = std::getenv("LANG");
  char languageId[8];
  // The ID has 16 bits, so the text is six characters, such as 0x0407, and fits the buffer.
  std::snprintf(languageId, sizeof languageId, "0x%04X", texts::SystemLanguageId());
  out << "language: " << languageId << " (LANG " << (lang != nullptr ? lang : "not set") << ")\n";
  out << "user: " << UserName(::geteuid()) << ", groups:";
  // Asked twice: a size of 0 returns just the number of groups, the second call fills the vector.
  // The resize then follows the second answer, which may be smaller; a failure (-1) counts as 0
  // groups.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(
      static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  // getgroups need not include the effective group, so it is put first; it can therefore appear
  // twice in the line.
  groups.insert(groups.begin(), ::getegid());
  for (gid_t gid : groups) out << " " << GroupName(gid);
  out << "\n";

  Section(out, "Settings");
  out << "files read:";
  for (const std::string& file : in.settingsFiles) out << " " << file;
  out << (in.settingsFiles.empty() ? " none\n" : "\n");
  for (const auto& [key, value] : in.settings) out << key << "=" << value << "\n";
  out << "PackageKeyFile: " << FileFacts(in.packageKeyFile) << "\n";
  out << "PackagePublicKeyFile: " << FileFacts(in.publicKeyFile) << "\n";

  Section(out, "Key checks");
  out << "package key: " << KeyCheck(in.packageKeyFile) << "\n";
  out << "public key: " << PublicKeyCheck(in.publicKeyFile) << "\n";

  Section(out, "Attached terminals");
  if (library == nullptr)
    out << "not known: the device backend could not be started: " << in.backendProblem << "\n";
  const std::vector<AttachedTerminal> terminals =
      library != nullptr ? AttachedTerminals(*library, settings) : std::vector<AttachedTerminal>{};
  // Printed only with a working backend, so that "none" means that a search found nothing, while
  // "not known" above means that no search took place.
  if (library != nullptr && terminals.empty()) out << "none\n";
  for (const AttachedTerminal& t : terminals) out << AttachedTerminalJson(t).dump() << "\n";

  Section(out, "Last attempts of the history");
  out << "file: " << (in.historyFile.empty() ? "(none)" : in.historyFile) << "\n";
  // Stays 0 when there is no history file, so the line about unreadable entries is left out.
  int skipped = 0;
  const std::vector<nlohmann::json> records =
      in.historyFile.empty() ? std::vector<nlohmann::json>{} : ReadHistory(in.historyFile, &skipped);
  // Newest first, as the history reads.
  const size_t count = std::min(records.size(), kSupportReportAttempts);
  // With three records all three are printed; with more than kSupportReportAttempts the list is
  // cut there, one JSON object per line.
  for (size_t i = 0; i < count; ++i) out << records[i].dump() << "\n";
  if (records.empty()) out << "no attempt recorded\n";
  if (skipped > 0) out << skipped << " unreadable line(s) skipped\n";

  Section(out, "Log of the last run");
  out << "file: " << (in.logFile.empty() ? "(none)" : in.logFile) << "\n";
  // Without a log file LastRun is not called, and the empty list leads to "no run logged".
  const std::vector<std::string> lines =
      in.logFile.empty() ? std::vector<std::string>{} : runlog::LastRun(in.logFile);
  for (const std::string& line : lines) out << line << "\n";
  if (lines.empty()) out << "no run logged\n";
  return out.str();
}

bool WriteSupportReport(const std::string& path, const std::string& text, std::string* error) {
  // O_EXCL: an existing file, or a link planted under the name, is never written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = path + ": " +
             (errno == EEXIST ? std::string("exists already; choose another name")
                              : std::string(std::strerror(errno)));
    return false;
  }
  // write() may take only part of the text, so each turn continues behind what is already stored.
  // An interrupted call is repeated; another error, or a write of 0 bytes, ends the loop with the
  // text incomplete.
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // fsync is tried only after a full write, and its failure counts as well: an error such as a
  // full disk may not show until the data is forced out.
  const bool whole = written == text.size() && ::fsync(fd) == 0;
  // Saved before close, which may change errno. The message falls back to EIO where it is 0, as a
  // write of 0 bytes sets no error.
  const int savedErrno = errno;
  ::close(fd);
  if (!whole) {
    ::unlink(path.c_str());  // ours, just made: no half report is left
    *error = path + ": " + std::strerror(savedErrno != 0 ? savedErrno : EIO);
    return false;
  }
  return true;
}
