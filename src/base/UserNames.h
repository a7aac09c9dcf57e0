#pragma once
// The one lookup of user and group names.
#include <sys/types.h>

#include <string>

// The name of a user or a group, its number where it has none.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);
