// ppu unpack: the decrypted parts of a verified package into a folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileIo.h"
#include "PpuCommands.h"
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
    "    \".enc\", and the decrypted catalog as catalog.json. Nothing is written for a\n"
    "    rejected package. Names come from the package: a name that is empty, \".\", \"..\" or\n"
    "    holds a \"/\" is refused, so nothing is written outside DIR. Existing files and\n"
    "    symbolic links in DIR are never replaced.\n\n"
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

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  if (!ParseArgs(kName, argv, {"key", "public-key"}, {}, &args, &exitCode)) return exitCode;
  if (args.Positional().size() != 2) return UsageError(kName, "name a package file and a folder");
  const std::string& path = args.Positional()[0];
  const std::string& dir = args.Positional()[1];
  if (!ConfigureKeysFromArgs(kName, args, &exitCode)) return exitCode;
  auto package = std::make_unique<PpuPackage>();
  const PpuLoadStatus status = LoadPpuPackageDetailed(path, package.get());
  if (status != PpuLoadStatus::Accepted)
    return Failure(kName, path + " rejected: " + PpuLoadStatusText(status));

  for (const PpuEntryNode* node = package->entries.get(); node != nullptr; node = node->next.get()) {
    if (!SafeName(node->entry->Name()))
      return Failure(kName, "refused part name \"" + node->entry->Name() + "\"");
  }
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    return Failure(kName, dir + ": " + std::strerror(errno));
  const Folder folder(dir);
  if (folder.fd() < 0) return Failure(kName, dir + ": " + std::strerror(errno));
  std::string error;
  if (!WriteFileInFolder(folder.fd(), "catalog.json", package->catalogEntry->data, &error)) {
    return Failure(kName, dir + "/" + error);
  }
  for (const PpuEntryNode* node = package->entries.get(); node != nullptr; node = node->next.get()) {
    if (!WriteFileInFolder(folder.fd(), node->entry->Name(), node->entry->data, &error)) {
      return Failure(kName, dir + "/" + error);
    }
    std::printf("%s/%s\n", dir.c_str(), node->entry->Name().c_str());
  }
  return kExitOk;
}

}  // namespace

const PpuCommand kUnpackCommand{kName, "write the decrypted parts of a package into a folder", kHelp, Run};
