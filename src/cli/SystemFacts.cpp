/*
 * Collects what the system says about the terminals' access rights and the running process, as
 * lines ready for a report. The sources are the udev rule folders, the USB tree in sysfs, the ACL
 * of a device node, the login session, the package status file and the dynamic loader. The
 * functions share no state and can be called in any order; MakerDevices alone builds on another of
 * them, AccessListText, for each node it finds. Something missing or unreadable mostly becomes a
 * line that says so, and text from outside is escaped on its way into a line.
 */
#include "cli/SystemFacts.h"

#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/PrintableText.h"

namespace sysfacts {

namespace {

// The unsigned char parameter is needed: tolower is undefined for negative values, which a plain
// char can have for bytes outside ASCII.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The first line of a sysfs attribute, escaped; empty when there is none.
std::string Attribute(const std::filesystem::path& device, const char* name) {
  std::ifstream in(device / name);
  std::string line;
  std::getline(in, line);
  return texts::PrintableText(line);
}

// Reads the usual three bits, 4 for read, 2 for write and 1 for execute: 6 gives "rw-".
std::string Permissions(unsigned perm) {
  std::string text = "---";
  if (perm & 4) text[0] = 'r';
  if (perm & 2) text[1] = 'w';
  if (perm & 1) text[2] = 'x';
  return text;
}

}  // namespace

// Finds the lines that compare idVendor with the wanted vendor. The search text begins after the
// attribute keyword, so ATTR{idVendor} and ATTRS{idVendor} both match. The order of `folders` is
// their precedence and must run from the strongest to the weakest.
std::vector<std::string> UdevRulesIn(const std::vector<std::string>& folders, const std::string& vendorHex) {
  std::vector<std::string> lines;
  std::set<std::string> seen;  // udev reads one file of each name: the first folder's
  const std::string wanted = "idvendor}==\"" + Lower(vendorHex) + "\"";
  for (const std::string& folder : folders) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A folder that does not exist only sets `ec` and gives no entries, so the other folders are
    // still read.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().extension() == ".rules") files.push_back(entry.path());
    // Directory entries come in no fixed order; sorting makes the output the same on each call.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
      const std::string name = file.filename().string();
      // The name is recorded even if the file has no matching line, because a file without one
      // still hides its namesakes in later folders.
      const bool shadowed = !seen.insert(name).second;
      std::ifstream in(file);
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        // Case and spaces are evened out in a copy: ATTRS{idVendor} == "2AB7" becomes
        // attrs{idvendor}=="2ab7" and is found. The report shows the line as it stands in the
        // file, under a number that counts blank lines and comments too.
        std::string flat = Lower(line);
        flat.erase(std::remove(flat.begin(), flat.end(), ' '), flat.end());
        if (flat.empty() || flat[0] == '#' || flat.find(wanted) == std::string::npos) continue;
        lines.push_back(texts::PrintableText(file.string()) + ":" + std::to_string(number) + ": " +
                        texts::PrintableText(line) +
                        (shadowed ? "  (not read: a file of the same name comes first)" : ""));
      }
    }
  }
  if (lines.empty())
    lines.push_back("none names idVendor " + vendorHex +
                    ": only root can open the terminals (the package installs 70-zozi-upgrade.rules)");
  return lines;
}

// /etc comes first, so a rules file placed there by the administrator hides one of the same name
// from a package.
std::vector<std::string> UdevRules(const std::string& vendorHex) {
  return UdevRulesIn({"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                      "/usr/lib/udev/rules.d", "/lib/udev/rules.d"},
                     vendorHex);
}

// Decodes the raw attribute the kernel keeps for an ACL into text like that of getfacl, with
// commas between the entries. The buffer has room for the header and 127 entries; a longer list
// makes getxattr fail and is told as unreadable.
std::string AccessListText(const std::string& path) {
  std::vector<uint8_t> buffer(1024);
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", buffer.data(), buffer.size());
  if (size < 0)
    return errno == ENODATA || errno == ENOTSUP ? "no ACL"
                                                : std::string("ACL unreadable: ") + std::strerror(errno);
  // Version 2: a 4-byte header, then entries of tag (2), permissions (2) and id (4), little endian.
  auto u16 = [&](size_t at) { return static_cast<unsigned>(buffer[at] | (buffer[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  // Checked before any entry is decoded: another version, or a length that is not the header plus
  // whole entries, would give wrong fields. Five entries take 4 + 5 * 8 = 44 bytes.
  if (size < 4 || u32(0) != 2 || (size - 4) % 8 != 0) return "ACL in an unknown form";
  std::string text;
  // The bytes 02 00 06 00 e8 03 00 00 are tag 2, permissions 6 and id 1000, so they give "user:",
  // the name of user 1000 and ":rw-". The id is used for named users and groups only.
  for (size_t at = 4; at + 8 <= static_cast<size_t>(size); at += 8) {
    const unsigned tag = u16(at);
    const std::string perm = Permissions(u16(at + 2));
    const uint32_t id = u32(at + 4);
    std::string entry;
    switch (tag) {
      case 0x01: entry = "user::" + perm; break;
      case 0x02: entry = "user:" + UserName(id) + ":" + perm; break;
      case 0x04: entry = "group::" + perm; break;
      case 0x08: entry = "group:" + GroupName(id) + ":" + perm; break;
      case 0x10: entry = "mask::" + perm; break;
      case 0x20: entry = "other::" + perm; break;
      default: entry = "tag " + std::to_string(tag) + ":" + perm; break;
    }
    text += (text.empty() ? "" : ",") + entry;
  }
  return text;
}

// Picks the devices by their idVendor attribute, then looks at the node through which each one is
// opened. Entries of the tree that have no such attribute, such as interfaces, read as empty and
// do not match a vendor's digits.
std::vector<std::string> MakerDevices(const std::string& vendorHex, const std::string& sysfsDevices) {
  std::vector<std::string> lines;
  std::error_code ec;
  std::vector<std::filesystem::path> devices;
  for (const auto& entry : std::filesystem::directory_iterator(sysfsDevices, ec))
    devices.push_back(entry.path());
  std::sort(devices.begin(), devices.end());
  for (const std::filesystem::path& device : devices) {
    if (Lower(Attribute(device, "idVendor")) != Lower(vendorHex)) continue;
    // sysfs gives both numbers in decimal without leading zeros, while the node's name pads them
    // to three digits: bus 1 and device 12 give /dev/bus/usb/001/012.
    const int bus = std::atoi(Attribute(device, "busnum").c_str());
    const int address = std::atoi(Attribute(device, "devnum").c_str());
    char node[40];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
    std::string line = texts::PrintableText(device.filename().string()) + ": " +
                       Attribute(device, "idVendor") + ":" + Attribute(device, "idProduct") + " \"" +
                       Attribute(device, "manufacturer") + "\" \"" + Attribute(device, "product") +
                       "\" serial \"" + Attribute(device, "serial") + "\", " + node;
    struct stat st {};
    if (::stat(node, &st) != 0) {
      line += std::string(" (") + std::strerror(errno) + ")";
    } else {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      // The mode and the ACL show why access is granted or not; access() gives the kernel's own
      // answer, with reading and writing both required.
      line += " owner " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) + ", mode " + mode + ", " +
              AccessListText(node) +
              (::access(node, R_OK | W_OK) == 0 ? ", this user may open it" : ", this user may not open it");
    }
    lines.push_back(line);
  }
  if (lines.empty()) lines.push_back("none with idVendor " + vendorHex + " on the USB tree");
  return lines;
}

// Asks logind about the calling process, which is what pid 0 stands for. The strings it hands out
// belong to the caller and are released with free.
std::vector<std::string> SessionAndSeat() {
  std::vector<std::string> lines;
  char* session = nullptr;
  const int found = sd_pid_get_session(0, &session);
  // The sd-login calls return a negative errno, hence the changed sign for strerror.
  if (found < 0 || session == nullptr) {
    lines.push_back(std::string("session: none (") + std::strerror(-found) +
                    "): not in a login session, the udev rule's uaccess gives this user nothing");
    lines.push_back("seat: none");
    return lines;
  }
  std::string line = "session: " + texts::PrintableText(session);
  // One pointer serves all the queries. It is freed and set to null after each, so that a query
  // that fails can neither show the previous answer nor lead to freeing it twice.
  char* text = nullptr;
  if (sd_session_get_type(session, &text) >= 0 && text != nullptr)
    line += ", type " + texts::PrintableText(text);
  std::free(text);
  text = nullptr;
  if (sd_session_get_class(session, &text) >= 0 && text != nullptr)
    line += ", class " + texts::PrintableText(text);
  std::free(text);
  text = nullptr;
  if (sd_session_get_state(session, &text) >= 0 && text != nullptr)
    line += ", state " + texts::PrintableText(text);
  std::free(text);
  text = nullptr;
  // A negative result is an error and falls on the same side as 0: "not active" and "local".
  line += sd_session_is_active(session) > 0 ? ", active" : ", not active";
  line += sd_session_is_remote(session) > 0 ? ", remote" : ", local";
  lines.push_back(line);
  if (sd_session_get_seat(session, &text) >= 0 && text != nullptr)
    lines.push_back("seat: " + texts::PrintableText(text));
  else
    lines.push_back("seat: none (a session without a seat gets no access from uaccess)");
  std::free(text);
  // Released last, since every query above needs the session's name.
  std::free(session);
  return lines;
}

// Reads the status file as stanzas that end at a blank line. The decision waits for that end, so
// the order of the fields within a stanza does not matter, and the first installed stanza of the
// package wins.
std::string InstalledPackageVersion(const std::string& package, const std::string& statusFile) {
  std::ifstream in(statusFile);
  bool ours = false, installed = false;
  std::string version;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (ours && installed) return texts::PrintableText(version);
      ours = installed = false;
      version.clear();
    } else if (line.rfind("Package: ", 0) == 0) {
      ours = line.substr(9) == package;
    } else if (line.rfind("Status: ", 0) == 0) {
      // The leading space belongs to the test: "install ok installed" passes, while
      // "not-installed" and "half-installed" do not.
      installed = line.size() >= 10 && line.compare(line.size() - 10, 10, " installed") == 0;
    } else if (line.rfind("Version: ", 0) == 0) {
      version = line.substr(9);
    }
  }
  // The last stanza may end with the file and not with a blank line, so it is judged here.
  return ours && installed ? texts::PrintableText(version) : std::string();
}

// Walks the objects loaded in this process and keeps those whose file name begins with one of
// `names`: "libcrypto" finds "libcrypto.so.3".
std::vector<std::string> LoadedLibraries(const std::vector<std::string>& names) {
  struct Walk {
    const std::vector<std::string>* names;
    std::vector<std::string> lines;
  } walk{&names, {}};
  // The C interface takes a plain function, so the lambda captures nothing and gets its state
  // through the data pointer. Returning 0 continues the walk; any other value would end it.
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* w = static_cast<Walk*>(data);
        // The main program is reported with an empty name and is passed over.
        if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') return 0;
        const std::filesystem::path path(info->dlpi_name);
        const std::string file = path.filename().string();
        for (const std::string& name : *w->names) {
          if (file.rfind(name, 0) != 0) continue;
          std::error_code ec;
          // Follows the links to the real file, whose name often carries the full version. If that
          // fails, the path from the loader is shown.
          const std::filesystem::path real = std::filesystem::canonical(path, ec);
          w->lines.push_back(texts::PrintableText(file) + " -> " +
                             texts::PrintableText(ec ? path.string() : real.string()));
          // One line per loaded file, even if several names fit it.
          break;
        }
        return 0;
      },
      &walk);
  return walk.lines;
}

}  // namespace sysfacts
