// ppu unpack: the decrypted parts of a verified package into a folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "FileIo.h"
#include "PpuCommands.h"
#include "base/PrintableText.h"
#include "package/PackageLoader.h"

namespace {

constexpr const char* kName = "unpack";

constexpr const char* kHelp =
    "NAME\n"
    "    ppu unpack - write the decrypted parts of an update package into a folder\n\n"
    "SYNOPSIS\n"
    "    ppu unpack --key FILE --public-key FILE PACKAGE.ppu DIR\n\n"
    "DESCRIPTION\n"
    "    Loads and verifies the package like ppu inspect, then writes every part of the\n"
    "    installation list into DIR (created when missing) under its member name without\n"
    "    \".enc\", and the decrypted catalog as catalog.json. The files are readable by you\n"
    "    only (mode 0600): they are what the package's encryption protects. Names come from\n"
    "    the package: a name that is empty, \".\", \"..\" or holds a \"/\" is refused, so\n"
    "    nothing is written outside DIR; control characters in printed names are shown as\n"
    "    \\xNN. Existing files and symbolic links in DIR are never replaced.\n\n"
    "    All or nothing: the parts are written into a private folder beside or inside DIR\n"
    "    and moved into place only when all of them were written. A rejected package, a\n"
    "    name that is taken already or any failure leaves DIR as it was.\n\n"
    "OPTIONS\n"
    "    --key FILE          the 32-byte package key (mode 0600, owned by you)\n"
    "    --public-key FILE   the RSA-4096 public key (PEM)\n\n"
    "EXIT STATUS\n"
    "    0 parts written, 1 package rejected or a file not written, 2 wrong command line\n\n"
    "EXAMPLE\n"
    "    ppu unpack --key keys/package.key --public-key keys/public.pem update.ppu parts\n";

bool SafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

class Folder {
 public:
  explicit Folder(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() {
    if (m_fd >= 0) close(m_fd);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// Moves `name` from one folder to another without replacing anything there.
bool MoveNoReplace(int fromFd, const std::string& from, int toFd, const std::string& to) {
  if (renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name as well.
  return linkat(fromFd, from.c_str(), toFd, to.c_str(), 0) == 0 && unlinkat(fromFd, from.c_str(), 0) == 0;
}

// The parts are written into a private staging folder first and moved into place only
// when every one of them was written, so a clash or a failure leaves nothing behind: a
// missing DIR is the staging folder renamed, an existing one receives the files one by one
// (and gives them back when one cannot be moved).
class Staging {
 public:
  ~Staging() {
    if (m_path.empty()) return;
    const Folder staging(m_path);
    for (const std::string& name : m_written) unlinkat(staging.fd(), name.c_str(), 0);
    rmdir(m_path.c_str());
  }
  // `pattern` ends in XXXXXX; `dir` names the place in a message.
  bool Create(const std::string& pattern, const std::string& dir, std::string* error) {
    std::string path = pattern;
    if (mkdtemp(path.data()) == nullptr) return Fail(error, dir, errno);
    m_path = path;
    return true;
  }
  bool Write(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) {
    const Folder staging(m_path);
    // Named before it is written: a file cut short (a full disk) is taken away with the rest.
    m_written.push_back(name);
    return WriteFileInFolder(staging.fd(), name, bytes, 0600, error);
  }
  // Renames the staging folder to `dir`, which must not exist.
  bool BecomeFolder(const std::string& dir, std::string* error) {
    if (!MoveNoReplace(AT_FDCWD, m_path, AT_FDCWD, dir)) return Fail(error, dir, errno);
    m_path.clear();
    return true;
  }
  // Moves every file into the existing folder `dir`.
  bool MoveInto(const std::string& dir, std::string* error) {
    const Folder staging(m_path), target(dir);
    if (target.fd() < 0) return Fail(error, dir, errno);
    for (size_t moved = 0; moved < m_written.size(); ++moved) {
      if (MoveNoReplace(staging.fd(), m_written[moved], target.fd(), m_written[moved])) continue;
      Fail(error, dir + "/" + m_written[moved], errno);
      for (size_t back = 0; back < moved; ++back)
        MoveNoReplace(target.fd(), m_written[back], staging.fd(), m_written[back]);
      return false;
    }
    m_written.clear();
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& what, int code) {
    *error = what + ": " + (code == EEXIST || code == ENOTEMPTY ? "exists already" : std::strerror(code));
    return false;
  }
  std::string m_path;
  std::vector<std::string> m_written;
};

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  if (!ParseArgs(kName, argv, kUnpackCommand.valued, kUnpackCommand.flags, &args, &exitCode)) return exitCode;
  if (args.Positional().size() != 2) return UsageError(kName, "name a package file and a folder");
  const std::string& path = args.Positional()[0];
  std::string dir = args.Positional()[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!ConfigureKeysFromArgs(kName, args, &exitCode)) return exitCode;
  auto package = std::make_unique<PpuPackage>();
  PpuCatalogError catalogError;
  const PpuLoadStatus status = LoadPpuPackageDetailed(path, package.get(), &catalogError);
  if (status != PpuLoadStatus::Accepted) {
    return Failure(kName, texts::PrintableText(path) +
                              " rejected: " + texts::PrintableText(PpuLoadStatusText(status, catalogError)));
  }

  std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files{
      {"catalog.json", &package->catalogEntry->data}};
  std::set<std::string> names{"catalog.json"};
  for (const PpuEntryNode* node = package->entries.get(); node != nullptr; node = node->next.get()) {
    const std::string& name = node->entry->Name();
    if (!SafeName(name)) return Failure(kName, "refused part name \"" + texts::PrintableText(name) + "\"");
    if (!names.insert(name).second)
      return Failure(kName, "two files of the package would be named \"" + texts::PrintableText(name) + "\"");
    files.emplace_back(name, &node->entry->data);
  }

  struct stat st {};
  const bool existing = stat(dir.c_str(), &st) == 0;
  if (existing && !S_ISDIR(st.st_mode)) return Failure(kName, texts::PrintableText(dir) + ": not a folder");
  if (!existing && errno != ENOENT)
    return Failure(kName, texts::PrintableText(dir) + ": " + std::strerror(errno));
  // A name already taken in the folder stops the run before anything is written.
  if (existing) {
    const Folder folder(dir);
    if (folder.fd() < 0) return Failure(kName, texts::PrintableText(dir) + ": " + std::strerror(errno));
    for (const auto& file : files) {
      if (fstatat(folder.fd(), file.first.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return Failure(kName, texts::PrintableText(dir + "/" + file.first) + ": exists already");
    }
  }
  Staging staging;
  std::string error;
  bool ok = staging.Create(existing ? dir + "/.ppu-unpack-XXXXXX" : dir + ".partial-XXXXXX", dir, &error);
  for (size_t i = 0; ok && i < files.size(); ++i) {
    ok = staging.Write(files[i].first, *files[i].second, &error);
    if (!ok) error = dir + "/" + error;
  }
  if (ok) ok = existing ? staging.MoveInto(dir, &error) : staging.BecomeFolder(dir, &error);
  if (!ok) return Failure(kName, texts::PrintableText(error));
  for (size_t i = 1; i < files.size(); ++i)
    std::printf("%s\n", texts::PrintableText(dir + "/" + files[i].first).c_str());
  return kExitOk;
}

}  // namespace

const PpuCommand kUnpackCommand{
    kName, "write the decrypted parts of a package into a folder", kHelp, Run, {"key", "public-key"}, {}};
