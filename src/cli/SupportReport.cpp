/*
 * Gathers what support needs to know about the program, the system and the attempt that went wrong
 * into one plain text, and stores that text in a new file. BuildSupportReport first settles which
 * attempt the report is about, since that decides the opening lines and which log leads, then
 * fills its sections in a fixed order into one stream. The helpers before it turn paths, key files
 * and JSON records into text, and a failed lookup in them becomes words in the report. Notices
 * named by the logs are collected while the logs are printed, so their texts can only follow at
 * the end.
 */
#include "cli/SupportReport.h"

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
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/PrintableText.h"
#include "cli/CliList.h"
#include "cli/SystemFacts.h"
#include "install/HistoryFile.h"
#include "install/InstallHistory.h"
#include "install/Outcomes.h"
#include "install/RunLog.h"
#include "package/PackageKeys.h"
#include "texts/Language.h"
#include "texts/Notices.h"

namespace {

// The path is made absolute against the working directory and cleaned of "." and ".." by text
// alone, so the file need not exist. With the working directory /home/u, "conf/../a.key" gives
// "/home/u/a.key (given as conf/../a.key)". The given form is added whenever it differs from the
// shown one, which includes a path that escaping changed.
std::string Absolute(const std::string& path) {
  if (path.empty()) return "(not set)";
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string shown = texts::PrintableText(ec ? path : absolute.lexically_normal().string());
  return path == shown ? shown : shown + " (given as " + texts::PrintableText(path) + ")";
}

// Where a file is and who may read it: owner, group, mode, size; never what it holds.
std::string FileFacts(const std::string& path) {
  if (path.empty()) return "(not set)";
  // lstat describes a symbolic link itself, not its target: owner, mode and size are then the
  // link's own, and the kind added at the end says so.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Absolute(path) + " (" + std::strerror(errno) + ")";
  char mode[8];
  // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type, so
  // four octal digits are enough: a private file shows as 0600.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const char* kind = S_ISREG(st.st_mode)   ? ""
                     : S_ISLNK(st.st_mode) ? ", a symbolic link"
                                           : ", not a regular file";
  return Absolute(path) + " (owner " + sysfacts::UserName(st.st_uid) + ", group " +
         sysfacts::GroupName(st.st_gid) + ", mode " + mode + ", " + std::to_string(st.st_size) + " bytes" +
         kind + ")";
}

// Takes the value behind the first PRETTY_NAME= line, whose prefix is 12 characters long, and
// strips one pair of double quotes: "Some Linux 12" in quotes gives Some Linux 12. The result is
// not escaped here; the caller does that before printing.
std::string OsName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string name = line.substr(12);
    // The length check keeps a value that is a single quote character from counting as both the
    // opening and the closing one.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
  }
  // Reached when the file cannot be opened as well as when it has no such line.
  return "unknown";
}

// Runs the same reader on the key file that yields a key and reports only its verdict. The key
// buffer is wiped before either return, so a refused file leaves no partly read key behind either.
std::string KeyCheck(const std::string& keyFile) {
  if (keyFile.empty()) return "not set";
  PackageKey key{};
  std::string error;
  const bool ok = ReadPackageKeyFile(keyFile, &key, &error);
  WipeMemory(key.data(), key.size());  // read to check it, never kept
  return ok ? "accepted" : "refused: " + error;
}

// A public key is no secret, so unlike in KeyCheck the text read is simply dropped without wiping.
std::string PublicKeyCheck(const std::string& publicKeyFile) {
  if (publicKeyFile.empty()) return "not set";
  std::string pem;
  std::string error;
  return ReadPackagePublicKeyFile(publicKeyFile, &pem, &error) ? "accepted" : "refused: " + error;
}

// "vid_2ab7" as the four digits the udev rules and sysfs use.
std::string VendorHex(const std::string& interfaceVendor) {
  // A value without the prefix is passed on unchanged, as if it were the digits already.
  return interfaceVendor.rfind("vid_", 0) == 0 ? interfaceVendor.substr(4) : interfaceVendor;
}

// One JSON value on one line: an indent of -1 means no line breaks. The replace handler matters
// because dump otherwise throws on invalid UTF-8, and one damaged record would then end the whole
// report.
std::string Compact(const nlohmann::json& value) {
  return texts::PrintableText(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Gives the six pairs of kind and language, Welcome in its three languages first. Both the search
// in the logs and the section of notice texts go through this list, so a notice kind or language
// added here reaches both.
std::vector<std::pair<texts::NoticeKind, texts::Language>> KnownNotices() {
  std::vector<std::pair<texts::NoticeKind, texts::Language>> known;
  for (texts::NoticeKind kind : {texts::NoticeKind::Welcome, texts::NoticeKind::Prepare})
    for (texts::Language language :
         {texts::Language::English, texts::Language::German, texts::Language::French})
      known.emplace_back(kind, language);
  return known;
}

// Looks for each notice's name in angle brackets anywhere in the line. As the names go into a set,
// a notice that twenty logs mention is still printed once.
void NoticesNamed(const std::string& line, std::set<std::string>* names) {
  for (const auto& [kind, language] : KnownNotices()) {
    const std::string name = runlog::NoticeName(kind, language);
    if (line.find("<" + name + ">") != std::string::npos) names->insert(name);
  }
}

void Section(std::ostringstream& out, const char* title) {
  out << "\n== " << title << " ==\n";
}

}  // namespace

namespace {

// Outcomes of attempts that reached the terminal and went wrong ("program stopped" is read
// from a `started` record whose program has ended).
const std::set<std::string> kWentWrong = {
    OutcomeWord(AttemptOutcome::Failed), OutcomeWord(AttemptOutcome::TimedOut),
    OutcomeWord(AttemptOutcome::NotVerifiable), OutcomeWord(AttemptOutcome::ProgramStopped),
    OutcomeWord(AttemptOutcome::Interrupted)};

// Cancelled attempts are left out along with successful and running ones. A record without a
// result reads as an empty word and therefore passes.
bool NeitherSuccessNorOpen(const std::string& result) {
  return result != OutcomeWord(AttemptOutcome::Success) && result != "running" &&
         result != OutcomeWord(AttemptOutcome::Cancelled);
}

}  // namespace

// Two passes, so that the kind of outcome counts more than age: if the newest record has some
// lesser problem and the third one failed, the third is chosen. Within a pass the first match is
// the newest, which holds only while the records come newest first.
std::string DefaultReportAttempt(const std::vector<nlohmann::json>& records) {
  // An attempt that reached the terminal and went wrong first; else any that did not succeed.
  for (const nlohmann::json& record : records)
    if (kWentWrong.count(record.value("result", "")) != 0) return record.value("attempt", "");
  // Only reached when no record is in kWentWrong, so what matches here ended short of success in
  // some other way.
  for (const nlohmann::json& record : records)
    if (NeitherSuccessNorOpen(record.value("result", ""))) return record.value("attempt", "");
  return {};
}

// Makes the same two-step choice as DefaultReportAttempt, but lets the query narrow the records
// and stops reading at the first match.
std::string DefaultReportAttemptIn(const std::string& historyFile) {
  if (historyFile.empty()) return {};
  // The history is asked for the candidates only, newest first.
  std::string found, error;
  // Runs one query and keeps the attempt id of the first record that fits. The callback returns
  // true to go on to the next record and false to stop; the lambda's own result says whether an id
  // was found.
  const auto first = [&](const HistoryQuery& query, const auto& fits) {
    ForEachHistoryRecord(
        historyFile, query,
        [&](nlohmann::json& record) {
          if (!fits(record.value("result", ""))) return true;
          found = record.value("attempt", "");
          return false;
        },
        &error);
    return !found.empty();
  };
  // The query asks for "started" because a stopped program leaves no outcome of its own in the
  // file. The check in the callback then sorts these records: one that reads as "program stopped"
  // is in kWentWrong, one still running is not.
  HistoryQuery wentWrong;
  wentWrong.results = {OutcomeWord(AttemptOutcome::Failed), OutcomeWord(AttemptOutcome::TimedOut),
                       OutcomeWord(AttemptOutcome::NotVerifiable), OutcomeWord(AttemptOutcome::Interrupted),
                       "started"};
  if (first(wentWrong, [](const std::string& r) { return kWentWrong.count(r) != 0; })) return found;
  // This query names what to leave out, not what to take. It lets running attempts through, so
  // NeitherSuccessNorOpen still has to drop them.
  HistoryQuery other;
  other.otherThan = {OutcomeWord(AttemptOutcome::Success), OutcomeWord(AttemptOutcome::Cancelled)};
  first(other, NeitherSuccessNorOpen);
  return found;
}

// Missing fields show as "?", so an incomplete record still gives a usable line. The whole line is
// escaped once at the end, as every field comes from the history file.
std::string AttemptChoiceText(const nlohmann::json& record) {
  std::string text =
      record.value("time", "?") + "  " + record.value("terminal", "?") + "  " + record.value("result", "?");
  // The contains check has to come first: reading a missing key of a const JSON object with [] is
  // not allowed. A code that is not a string is left out.
  if (record.contains("code") && record["code"].is_string())
    text += " (" + record["code"].get<std::string>() + ")";
  return texts::PrintableText(text);
}

// Two lists are kept apart: `records` holds the newest attempts and feeds the history section and
// the logs, while `all` may hold the chosen attempt in addition and serves only to describe it in
// the opening lines.
std::string BuildSupportReport(const SupportReportInputs& in, DeviceLibrary* library,
                               const WizardSettings& settings) {
  // Only what the report shows is read: the newest attempts and the one it is about.
  int skipped = 0;
  HistoryQuery newest;
  newest.limit = kSupportReportAttempts;
  const std::vector<nlohmann::json> records =
      in.historyFile.empty() ? std::vector<nlohmann::json>{} : ReadHistory(in.historyFile, newest, &skipped);
  // An attempt named by the caller wins, even if it succeeded; the history is searched only when
  // none was named.
  const std::string about = in.attempt.empty() ? DefaultReportAttemptIn(in.historyFile) : in.attempt;
  std::vector<nlohmann::json> all = records;
  // The chosen attempt can be older than the newest 20. If it is the 23rd newest, it is fetched by
  // its id here and added to `all` alone, so the history section keeps to its limit.
  if (!about.empty() && std::none_of(records.begin(), records.end(), [&](const nlohmann::json& r) {
        return r.value("attempt", "") == about;
      })) {
    HistoryQuery one;
    one.attempt = about;
    for (nlohmann::json& record : ReadHistory(in.historyFile, one)) all.push_back(std::move(record));
  }

  std::ostringstream out;
  out << "Support report of " << in.program << ", written " << UtcTimeText() << "\n";
  const auto chosen = std::find_if(all.begin(), all.end(),
                                   [&](const nlohmann::json& r) { return r.value("attempt", "") == about; });
  if (chosen != all.end())
    out << "About attempt " << texts::PrintableText(about) << ": " << AttemptChoiceText(*chosen) << "\n";
  else
    out << "About no attempt in particular: "
        << (about.empty() ? "none failed" : "attempt not in the history") << "\n";

  Section(out, "Program");
  out << "program: " << in.program << "\n";
  const std::string installed =
      in.packageName.empty() ? "" : sysfacts::InstalledPackageVersion(in.packageName);
  out << "package: "
      << (installed.empty() ? "not installed as a package; this build is " + in.programVersion
                            : in.packageName + " " + installed)
      << "\n";
  std::error_code ec;
  // This link names the binary that is really running, which need not be the one the installed
  // package put there.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  out << "executable: " << (ec ? std::string("unknown") : texts::PrintableText(self.string())) << "\n";
  for (const auto& [name, version] : in.libraries) out << name << ": " << version << "\n";
  out << "OpenSSL: " << CryptoLibraryVersion() << "\n";
  // The versions listed before are those the caller and OpenSSL state; these lines show which
  // library files are actually loaded in the process.
  for (const std::string& line :
       sysfacts::LoadedLibraries({"libcrypto", "libusb-1.0", "libudev", "libsystemd", "libjsonparser",
                                  "libsqlite3", "libQt6Core", "libQt6Widgets"}))
    out << "loaded: " << line << "\n";

  Section(out, "System");
  struct utsname uts {};
  if (::uname(&uts) == 0)
    out << "kernel: " << uts.sysname << " " << uts.release << " " << uts.machine << "\n";
  out << "distribution: " << texts::PrintableText(OsName()) << "\n";
  const char* lang = std::getenv("LANG");
  char languageId[8];
  std::snprintf(languageId, sizeof languageId, "0x%04X", texts::SystemLanguageId());
  out << "language: " << languageId << " (LANG " << (lang != nullptr ? texts::PrintableText(lang) : "not set")
      << ")\n";
  out << "user: " << sysfacts::UserName(::geteuid()) << " (uid " << ::geteuid() << "), groups:";
  // The first call, with size 0, only asks for the number of groups; the second fills the vector,
  // which is then cut to what was really returned. A failure gives -1, which max turns into an
  // empty list instead of a huge size.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(
      static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  // POSIX leaves open whether getgroups includes the effective group, so it is put in front. It
  // can therefore appear twice.
  groups.insert(groups.begin(), ::getegid());
  for (gid_t gid : groups) out << " " << sysfacts::GroupName(gid);
  out << "\n";
  for (const std::string& line : sysfacts::SessionAndSeat()) out << line << "\n";
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  out << "working directory: " << (ec ? std::string("unknown") : texts::PrintableText(cwd.string())) << "\n";

  Section(out, "USB access");
  const std::string vendor = VendorHex(settings.makerUsbVendorId);
  out << "udev rules naming the maker's vendor id:\n";
  for (const std::string& line : sysfacts::UdevRules(vendor)) out << "  " << line << "\n";
  out << "the maker's devices on the USB tree:\n";
  for (const std::string& line : sysfacts::MakerDevices(vendor)) out << "  " << line << "\n";

  Section(out, "Settings");
  out << "files read:";
  for (const std::string& file : in.settingsFiles) out << " " << Absolute(file);
  out << (in.settingsFiles.empty() ? " none\n" : "\n");
  // A key that ends in "File" with something before it is taken to hold a path and shown as an
  // absolute one; every other value is printed as it is, escaped.
  for (const auto& [key, value] : in.settings)
    out << key << "="
        << (key.size() > 4 && key.compare(key.size() - 4, 4, "File") == 0 ? Absolute(value)
                                                                          : texts::PrintableText(value))
        << "\n";
  // For both key files only the path and the file's attributes are told, never a byte of content.
  out << "PackageKeyFile: " << FileFacts(in.packageKeyFile) << "\n";
  out << "PackagePublicKeyFile: " << FileFacts(in.publicKeyFile) << "\n";

  Section(out, "Key checks");
  out << "package key: " << texts::PrintableText(KeyCheck(in.packageKeyFile)) << "\n";
  out << "public key: " << texts::PrintableText(PublicKeyCheck(in.publicKeyFile)) << "\n";

  Section(out, "Attached terminals");
  if (library == nullptr)
    out << "not known: the device backend could not be started: " << texts::PrintableText(in.backendProblem)
        << "\n";
  // Without a library the list stays empty, and "none" is held back below, so "none" means that
  // the library was asked and found no terminal.
  const std::vector<AttachedTerminal> terminals =
      library != nullptr ? AttachedTerminals(*library, settings) : std::vector<AttachedTerminal>{};
  if (library != nullptr && terminals.empty()) out << "none\n";
  for (const AttachedTerminal& t : terminals) out << Compact(AttachedTerminalJson(t)) << "\n";

  Section(out, "Last attempts of the history");
  out << "file: " << (in.historyFile.empty() ? "(none)" : Absolute(in.historyFile)) << "\n";
  for (const nlohmann::json& record : records) out << Compact(record) << "\n";
  if (records.empty()) out << "no attempt recorded\n";
  if (skipped > 0) out << skipped << " unreadable line(s) skipped\n";

  // The attempt the report is about first, then the others newest first.
  std::vector<std::string> ids;
  // The chosen id goes in even when the history does not hold it, as its log is looked up by id
  // alone. With B chosen and A, B, C in the history, the order becomes B, A, C.
  if (!about.empty()) ids.push_back(about);
  for (const nlohmann::json& record : records)
    if (const std::string id = record.value("attempt", ""); id != about) ids.push_back(id);
  std::set<std::string> notices;
  out << "\nlogs: " << (in.logFolder.empty() ? "(none)" : Absolute(in.logFolder)) << "\n";
  for (const std::string& id : ids) {
    const std::vector<std::string> lines = runlog::AttemptLog(in.logFolder, id);
    const std::string title = "Log of attempt " + texts::PrintableText(id) +
                              (id == about ? " (the attempt this report is about)" : "");
    Section(out, title.c_str());
    if (lines.empty()) out << "no log kept\n";
    for (const std::string& line : lines) {
      out << texts::PrintableEscapedText(line) << "\n";
      // The search gets the line as logged, not the escaped form just printed, so escaping cannot
      // hide a notice's name.
      NoticesNamed(line, &notices);
    }
  }

  // Shown at the start of every run: the logs name them, their text is here once.
  if (!notices.empty()) Section(out, "Notices named in the logs");
  const texts::ContactData contact{settings.supportPhoneNumber, settings.supportWebAddress};
  // Walks the known pairs and not the set, because NoticeFor needs the kind and language and the
  // set holds only names. The order is thus the same in every report.
  for (const auto& [kind, language] : KnownNotices()) {
    if (notices.count(runlog::NoticeName(kind, language)) == 0) continue;
    out << "<" << runlog::NoticeName(kind, language) << ">:\n"
        << texts::NoticeFor(kind, language, contact).text << "\n\n";
  }
  return out.str();
}

// Creates the file, writes all of the text and flushes it to disk; only then is success reported.
// On failure `error` holds the path and the reason, and a file created here is removed again.
bool WriteSupportReport(const std::string& path, const std::string& text, std::string* error) {
  // O_EXCL: an existing file, or a link planted under the name, is never written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // With O_EXCL a symbolic link under the name also gives EEXIST, even one that leads nowhere, so
  // it gets the same advice to choose another name.
  if (fd < 0) {
    *error = path + ": " +
             (errno == EEXIST ? std::string("exists already; choose another name")
                              : std::string(std::strerror(errno)));
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    // write may take fewer bytes than offered, so each round goes on from what has been written. A
    // call interrupted by a signal is repeated; any other error, or zero bytes, ends the loop with
    // the text incomplete.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // fsync brings out errors the system would otherwise meet after the writes had seemed to
  // succeed. It is skipped when the text is already known to be incomplete, which keeps the errno
  // of the failed write.
  const bool whole = written == text.size() && ::fsync(fd) == 0;
  // Saved at once, since close and unlink may change errno before the message is built.
  const int savedErrno = errno;
  ::close(fd);
  if (!whole) {
    ::unlink(path.c_str());  // ours, just made: no half report is left
    *error = path + ": " + std::strerror(savedErrno != 0 ? savedErrno : EIO);
    return false;
  }
  return true;
}
