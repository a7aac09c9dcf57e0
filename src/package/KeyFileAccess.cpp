#include "package/KeyFileAccess.h"

#include <algorithm>

KeyFileAccess CheckKeyFileAccess(uid_t owner, gid_t group, mode_t mode, uid_t me,
                                 const std::vector<gid_t>& myGroups) {
  const mode_t groupBits = mode & 070;
  const mode_t others = mode & 007;
  if (owner == me && groupBits == 0 && others == 0) return KeyFileAccess::Accepted;
  // The shared form: root's file, one group besides root's may read it, nobody else.
  const bool shared = owner == 0 && group != 0 && (groupBits & 040) != 0;
  if (shared) {
    if (others != 0) return KeyFileAccess::OpenToEveryone;
    if ((groupBits & 020) != 0) return KeyFileAccess::GroupWritable;
    const bool member = me == 0 || std::find(myGroups.begin(), myGroups.end(), group) != myGroups.end();
    return member ? KeyFileAccess::Accepted : KeyFileAccess::NotInGroup;
  }
  if (owner != me) return KeyFileAccess::NotOwned;
  return KeyFileAccess::OpenToOthers;
}

std::string KeyFileAccessText(KeyFileAccess access, const std::string& groupName) {
  const std::string sharedForm =
      "; a key shared by several users belongs to root and one group (chown root:zozi-keys, chmod 640)";
  switch (access) {
    case KeyFileAccess::Accepted: return {};
    case KeyFileAccess::NotOwned: return "not owned by the current user" + sharedForm;
    case KeyFileAccess::OpenToOthers:
      return "readable or writable by others; allow its owner only (chmod 600)" + sharedForm;
    case KeyFileAccess::OpenToEveryone:
      return "readable or writable by everyone; allow its group only (chmod 640)";
    case KeyFileAccess::GroupWritable:
      return "writable by its group " + groupName + "; allow reading only (chmod 640)";
    case KeyFileAccess::NotInGroup:
      return "readable by the group " + groupName +
             " only, and the current user is not in it (adduser USER " + groupName + ", then log in again)";
  }
  return "refused";
}
