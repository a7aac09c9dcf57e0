#pragma once
// What support needs to know of the machine beside the program's own view: whether the udev
// rule that gives the terminals to the user is in place, the maker's devices on the USB tree
// with who may open their device nodes, the user's seat and session, the package installed,
// the libraries loaded. Each returns lines ready for the report, outside texts escaped.
#include <sys/types.h>

#include <string>
#include <vector>

#include "base/UserNames.h"

namespace sysfacts {

using ::GroupName;
using ::UserName;

// The udev rules that name `vendorHex` ("2ab7"): file, line and text; or why there is none.
std::vector<std::string> UdevRules(const std::string& vendorHex);
// The same with the folders to look in (tests).
std::vector<std::string> UdevRulesIn(const std::vector<std::string>& folders, const std::string& vendorHex);

// Devices of `vendorHex` under `sysfsDevices` (/sys/bus/usb/devices): bus path, ids, strings,
// and their node under /dev/bus/usb with owner, group, mode and access list.
std::vector<std::string> MakerDevices(const std::string& vendorHex,
                                      const std::string& sysfsDevices = "/sys/bus/usb/devices");

// The access list of a file as getfacl prints it ("user::rw-,user:bob:rw-,group::rw-,..."),
// "no ACL" when it has none beyond its mode.
std::string AccessListText(const std::string& path);

// The login session and seat of this process (sd-login) and whether it is the active one.
std::vector<std::string> SessionAndSeat();

// The version of installed package `package` (dpkg's status database), empty when it is not installed.
std::string InstalledPackageVersion(const std::string& package,
                                    const std::string& statusFile = "/var/lib/dpkg/status");

// The shared libraries this process has loaded whose file name starts with one of `names`,
// as "libusb-1.0.so.0 -> /usr/lib/x86_64-linux-gnu/libusb-1.0.so.0.3.0".
std::vector<std::string> LoadedLibraries(const std::vector<std::string>& names);

}  // namespace sysfacts
