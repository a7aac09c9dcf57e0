// Who may hold the package key file, over owner, group and mode as the file system gives
// them: tests cannot hand files to root or to a group, so the rule is tested directly.
#include <gtest/gtest.h>

#include "package/KeyFileAccess.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kMe = 1000;
constexpr uid_t kColleague = 1001;
// The same number as kMe, but user and group numbers are separate, so this is no link between the
// two.
constexpr gid_t kMyGroup = 1000;
constexpr gid_t kKeys = 990;  // the group that shares the key
constexpr gid_t kOther = 991;

struct Case {
  const char* what;
  uid_t owner;
  gid_t group;
  mode_t mode;
  uid_t me;
  // The groups the process acts with, including the effective one; a row may list that group
  // alone.
  std::vector<gid_t> myGroups;
  KeyFileAccess expected;
};

// The rows cover two accepted forms. A user's own key may have no permission for group or others.
// Root's key may be shared through a group other than root's: the group may read but not write,
// others get nothing, and the user must be a member unless it is root. Root's key without group
// permission counts as private, so another user gets NotOwned.
TEST(KeyFileAccess, OwnKeyOrRootsKeyForOneGroup) {
  using A = KeyFileAccess;
  // The two lists differ just in the key group, so membership alone separates Accepted from
  // NotInGroup for mode 0640.
  const std::vector<gid_t> member = {kMyGroup, kKeys};
  const std::vector<gid_t> outsider = {kMyGroup, kOther};
  const Case cases[] = {
      {"own, owner only", kMe, kMyGroup, 0600, kMe, member, A::Accepted},
      {"own, read only", kMe, kMyGroup, 0400, kMe, member, A::Accepted},
      {"own, group readable", kMe, kKeys, 0640, kMe, member, A::OpenToOthers},
      {"own, others readable", kMe, kMyGroup, 0604, kMe, member, A::OpenToOthers},
      {"own, group writable", kMe, kMyGroup, 0620, kMe, member, A::OpenToOthers},
      {"a colleague's", kColleague, kMyGroup, 0600, kMe, member, A::NotOwned},
      {"a colleague's for the group", kColleague, kKeys, 0640, kMe, member, A::NotOwned},
      {"root's for root alone", kRoot, 0, 0600, kMe, member, A::NotOwned},
      {"shared, group readable", kRoot, kKeys, 0640, kMe, member, A::Accepted},
      {"shared, read only", kRoot, kKeys, 0440, kMe, member, A::Accepted},
      {"shared, effective group", kRoot, kKeys, 0440, kMe, {kKeys}, A::Accepted},
      {"shared, not a member", kRoot, kKeys, 0640, kMe, outsider, A::NotInGroup},
      {"shared, world readable", kRoot, kKeys, 0644, kMe, member, A::OpenToEveryone},
      {"shared, world writable", kRoot, kKeys, 0642, kMe, member, A::OpenToEveryone},
      {"shared, group writable", kRoot, kKeys, 0660, kMe, member, A::GroupWritable},
      {"shared, used by root", kRoot, kKeys, 0640, kRoot, {0}, A::Accepted},
      {"root's group is no sharing group", kRoot, 0, 0640, kMe, {0, kMyGroup}, A::NotOwned},
      {"root's own, group root readable", kRoot, 0, 0640, kRoot, {0}, A::OpenToOthers},
      {"root's own, owner only", kRoot, 0, 0600, kRoot, {0}, A::Accepted},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckKeyFileAccess(c.owner, c.group, c.mode, c.me, c.myGroups), c.expected) << c.what;
}

// An accepted file gives an empty text, so callers can show the result as it is. The mode advised
// depends on the form: 600 for a private key, 640 for a shared one, where the group must still be
// able to read. The group name passed in goes into the advised command.
TEST(KeyFileAccess, RefusalsSayWhatToDo) {
  EXPECT_EQ(KeyFileAccessText(KeyFileAccess::Accepted, "zozi-keys"), "");
  EXPECT_NE(KeyFileAccessText(KeyFileAccess::OpenToOthers, "x").find("chmod 600"), std::string::npos);
  EXPECT_NE(KeyFileAccessText(KeyFileAccess::OpenToEveryone, "x").find("chmod 640"), std::string::npos);
  EXPECT_NE(KeyFileAccessText(KeyFileAccess::NotInGroup, "zozi-keys").find("adduser USER zozi-keys"),
            std::string::npos);
}

}  // namespace
