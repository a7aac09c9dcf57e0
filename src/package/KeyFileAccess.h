#pragma once
// Who may hold the package key file. Either it is the user's own and no one else may touch
// it (mode 0600 or 0400), or, on a machine shared by several technicians, it belongs to
// root and is readable by one group (mode 0640 or 0440, group other than root's) that the
// user is in. A key that everyone may read, or that anyone but root may change on the
// group's behalf, is refused either way.
#include <sys/types.h>

#include <string>
#include <vector>

enum class KeyFileAccess {
  Accepted,
  NotOwned,        // belongs to another user (not root), or to root for its owner alone
  OpenToOthers,    // the user's own file, but others may read or write it
  OpenToEveryone,  // a shared key that everyone may read or write
  GroupWritable,   // a shared key that its group may change
  NotInGroup,      // a shared key for a group the user is not in
};

// The rule above over the file's owner, group and mode and the user's id and groups
// (effective group included).
KeyFileAccess CheckKeyFileAccess(uid_t owner, gid_t group, mode_t mode, uid_t me,
                                 const std::vector<gid_t>& myGroups);

// The refusal as one line for the settings error; empty for Accepted. `groupName` is
// the key file's group as the system names it.
std::string KeyFileAccessText(KeyFileAccess access, const std::string& groupName);

// The key file could not be opened although its owner, group and mode break no rule the
// program can see (a folder on its path, or an access list, keeps the user out).
std::string KeyFileUnreadableText();
