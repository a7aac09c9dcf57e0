/*
 * Judges a key file by its owner, group and mode alone, and words the refusal. CheckKeyFileAccess
 * opens nothing and returns a KeyFileAccess, which KeyFileAccessText turns into one line with ways
 * to mend it. KeyFileUnreadableText serves the case where there is no such verdict to explain.
 */
#include "package/KeyFileAccess.h"

#include <algorithm>

// Tries the private form first, then the shared one. Mode 0640 owned by root with group 1005
// leaves group bits 040 and others 0, so a user in 1005 is accepted and one outside gets
// NotInGroup.
KeyFileAccess CheckKeyFileAccess(uid_t owner, gid_t group, mode_t mode, uid_t me,
                                 const std::vector<gid_t>& myGroups) {
  const mode_t groupBits = mode & 070;
  const mode_t others = mode & 007;
  // Any group or other bit fails this test, the execute bits too.
  if (owner == me && groupBits == 0 && others == 0) return KeyFileAccess::Accepted;
  // The shared form: root's file, one group besides root's may read it, nobody else.
  const bool shared = owner == 0 && group != 0 && (groupBits & 040) != 0;
  if (shared) {
    // The order picks which refusal is told when several apply: a file of mode 0666 is reported as
    // open to everyone, not as group-writable.
    if (others != 0) return KeyFileAccess::OpenToEveryone;
    if ((groupBits & 020) != 0) return KeyFileAccess::GroupWritable;
    // Root can read the file without being in its group.
    const bool member = me == 0 || std::find(myGroups.begin(), myGroups.end(), group) != myGroups.end();
    return member ? KeyFileAccess::Accepted : KeyFileAccess::NotInGroup;
  }
  if (owner != me) return KeyFileAccess::NotOwned;
  // Reached only for the user's own file with some group or other bit set.
  return KeyFileAccess::OpenToOthers;
}

namespace {

// The two forms a key file may take, as the mends of a refusal.
const char* const kOwnCopy =
    "keep your own copy readable by you alone (install -m 600 KEY ~/.config/zozi-upgrade/keys/package.key)";
const char* const kSharedKey =
    "share one key through a group (chown root:zozi-keys KEY, chmod 640 KEY, and each user in zozi-keys)";
// The installed copy: a user of the package has no source tree.
const char* const kWhere = "; /usr/share/doc/zozi-upgrade/install.md explains both";

// Both ways are named whatever the flag; it only chooses which comes first.
std::string EitherWay(bool sharedFirst) {
  return std::string("; mend it one of two ways: ") + (sharedFirst ? kSharedKey : kOwnCopy) + ", or " +
         (sharedFirst ? kOwnCopy : kSharedKey) + kWhere;
}

}  // namespace

std::string KeyFileAccessText(KeyFileAccess access, const std::string& groupName) {
  switch (access) {
    case KeyFileAccess::Accepted: return {};
    case KeyFileAccess::NotOwned:
      return "not owned by the current user, nor a key shared by root with one group" + EitherWay(false);
    case KeyFileAccess::OpenToOthers:
      return "readable or writable by others; allow its owner only (chmod 600), or " +
             std::string(kSharedKey) + kWhere;
    case KeyFileAccess::OpenToEveryone:
      return "readable or writable by everyone; allow its group only (chmod 640), or " +
             std::string(kOwnCopy) + kWhere;
    case KeyFileAccess::GroupWritable:
      return "writable by its group " + groupName + "; allow reading only (chmod 640), or " +
             std::string(kOwnCopy) + kWhere;
    case KeyFileAccess::NotInGroup:
      return "readable by the group " + groupName +
             " only, and the current user is not in it (adduser USER " + groupName +
             ", then log in again), or " + kOwnCopy + kWhere;
  }
  // Reached only by a value outside the enumeration, since each named case returns.
  return "refused";
}

std::string KeyFileUnreadableText() {
  return "cannot be read by the current user (permission denied): the key is neither your own nor shared "
         "with a group you are in" +
         EitherWay(false);
}
