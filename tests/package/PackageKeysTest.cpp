// The package key file and public key settings.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "PackageTestKit.h"

namespace {

// The configured keys belong to the process, not to an object, so they are cleared before and
// after each test to keep one test's keys out of the next.
class PackageKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPackageKeys();
    pkg_test::WriteFile(m_pem, pkg_test::TestKeyPair().publicKeyPem);
  }
  void TearDown() override { ClearPackageKeys(); }

  std::string KeyFile(const std::string& bytes, mode_t mode) {
    // Each call gets a new name, so a file made read-only by an earlier call is never written
    // again.
    const std::string path = m_dir / ("key" + std::to_string(m_count++));
    pkg_test::WriteFile(path, bytes);
    // Set explicitly because the mode of a newly created file depends on the umask.
    chmod(path.c_str(), mode);
    return path;
  }

  // Must stay above m_pem, whose initializer already uses the folder.
  pkg_test::TempDir m_dir;
  std::string m_pem = m_dir / "public.pem";
  int m_count = 0;
  const std::string m_key = std::string(32, 'k');
};

TEST_F(PackageKeysTest, KeyFileReadableByItsOwnerOnlyIsTaken) {
  for (mode_t mode : {0600, 0400}) {
    std::string error;
    ASSERT_TRUE(ConfigurePackageKeys(KeyFile(m_key, mode), m_pem, &error)) << error;
    EXPECT_TRUE(PackageKeysConfigured());
    uint8_t key[32];
    ASSERT_TRUE(BuildPackageKey(key));
    EXPECT_EQ(std::string(key, key + 32), m_key);
    EXPECT_EQ(PackagePublicKeyPem(), pkg_test::TestKeyPair().publicKeyPem);
    // A 4096-bit RSA public key takes 550 bytes in DER, which is 736 characters of base64 on 12
    // lines; with the line ends and the two marker lines this makes 800.
    EXPECT_EQ(PackagePublicKeyPem().size(), 800u);
  }
}

TEST_F(PackageKeysTest, UnsafeOrMalformedSettingsAreRefusedAndChangeNothing) {
  // Known keys are in place before the refusals, so each round can check that a failed call kept
  // them.
  SetPackageKeys(pkg_test::TestPackageKey(), pkg_test::TestKeyPair().publicKeyPem);
  std::filesystem::create_directory(m_dir / "dir");
  RsaKeyPair small;
  std::string error;
  // A well-formed RSA key of half the required length, so that its size is the reason for refusing
  // it.
  ASSERT_TRUE(GenerateRsaKeyPair(2048, &small, &error));
  pkg_test::WriteFile(m_dir / "small.pem", small.publicKeyPem);
  pkg_test::WriteFile(m_dir / "private.pem", pkg_test::TestKeyPair().privateKeyPem);
  // Another kind of key is named as such, not as no key at all.
  pkg_test::WriteFile(m_dir / "ec.pem",
                      "-----BEGIN PUBLIC KEY-----\n"
                      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEIMLJK84AgdWvfU8fpUk0ffgCJ57q\n"
                      "L5wdIiZnYr2xQPNbB2sDsDL4lqdwE07r13Rx7qesRfdRgS8tYA1HY6QHww==\n"
                      "-----END PUBLIC KEY-----\n");
  // A FIFO would block a plain read forever, /dev/zero would never end: both are refused
  // at once, and so is a file far larger than any public key.
  ASSERT_EQ(mkfifo((m_dir / "fifo.pem").c_str(), 0600), 0);
  for (const char* name : {"group-writable.pem", "world-writable.pem"})
    pkg_test::WriteFile(m_dir / name, pkg_test::TestKeyPair().publicKeyPem);
  // Set by chmod because the umask would normally take away the write permission for group and
  // others.
  chmod((m_dir / "group-writable.pem").c_str(), 0664);
  chmod((m_dir / "world-writable.pem").c_str(), 0646);
  // A valid key followed by blank lines, longer than the limit by the length of the key itself, so
  // just the size speaks against it.
  pkg_test::WriteFile(m_dir / "huge.pem",
                      pkg_test::TestKeyPair().publicKeyPem + std::string(kMaxPublicKeyFileSize, '\n'));
  const struct {
    // The message is a fragment that the error must contain. Rows with a bad PEM file use a good
    // key file, and the other way round, so each error has one cause.
    std::string keyFile, pemFile, message;
  } cases[] = {
      {KeyFile(m_key, 0640), m_pem, "chmod 600"},
      {KeyFile(m_key, 0604), m_pem, "chmod 600"},
      {KeyFile(m_key, 0660), m_pem, "chmod 600"},
      {KeyFile(std::string(31, 'k'), 0600), m_pem, "exactly 32 bytes"},
      {KeyFile(std::string(33, 'k'), 0600), m_pem, "exactly 32 bytes"},
      {m_dir / "dir", m_pem, "not a regular file"},
      {m_dir / "missing", m_pem, "No such file"},
      {KeyFile(m_key, 0600), m_dir / "missing.pem", "missing.pem: No such file"},
      {KeyFile(m_key, 0600), m_dir / "fifo.pem", "fifo.pem: not a regular file"},
      {KeyFile(m_key, 0600), "/dev/zero", "/dev/zero: not a regular file"},
      {KeyFile(m_key, 0600), m_dir / "dir", "dir: not a regular file"},
      {KeyFile(m_key, 0600), m_dir / "huge.pem", "huge.pem: too large"},
      {KeyFile(m_key, 0600), m_dir / "small.pem", "4096"},
      {KeyFile(m_key, 0600), m_dir / "private.pem", "PUBLIC KEY"},
      {KeyFile(m_key, 0600), m_dir / "ec.pem", "not an RSA key"},
      {KeyFile(m_key, 0600), m_dir / "group-writable.pem", "others may change it"},
      {KeyFile(m_key, 0600), m_dir / "world-writable.pem", "others may change it"},
  };
  for (const auto& c : cases) {
    // Emptied so that a message from the row before can't satisfy the check.
    error.clear();
    EXPECT_FALSE(ConfigurePackageKeys(c.keyFile, c.pemFile, &error)) << c.keyFile;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find(m_key), std::string::npos) << "the key is never shown";
    uint8_t key[32];
    // Still succeeds after the refusal, because the keys set at the start of the test remain
    // configured.
    ASSERT_TRUE(BuildPackageKey(key));
    EXPECT_EQ(key[0], pkg_test::TestPackageKey()[0]);
  }
}

TEST_F(PackageKeysTest, KeyFileOfAnotherUserIsRefused) {
  // Giving a file to another user takes root. Root can also open it despite mode 0600, so the
  // refusal below must come from the ownership rule and not from the system.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  const std::string path = KeyFile(m_key, 0600);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(ConfigurePackageKeys(path, m_pem, &error));
  EXPECT_NE(error.find("not owned by the current user"), std::string::npos) << error;
}

// A key file the system will not open for the user ("Permission denied") is explained by
// the rule it breaks and both ways to mend it, as for a file that could be opened.
TEST_F(PackageKeysTest, KeyFileTheSystemRefusesNamesTheRuleAndBothMends) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read the file as another user";
  const struct {
    const char* what;
    mode_t mode;
    const char* rule;
    const char* sharedMend;  // the shared form's way
  } cases[] = {
      {"root's own key", 0600, "not owned by the current user", "chmod 640"},
      {"root's key for a group the user is not in", 0640, "the current user is not in it", "adduser USER"},
  };
  // Another user needs search permission on the folder to reach the file; otherwise the folder and
  // not the key file's mode would stop it.
  chmod(m_dir.path().c_str(), 0755);  // the folder on the way is open; the file is not
  for (const auto& c : cases) {
    const std::string path = KeyFile(m_key, c.mode);
    ASSERT_EQ(chown(path.c_str(), 0, 4242), 0);  // a group of its own, nobody is in it
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Giving up root can't be undone in the process, so a child does it and sends the error text
    // back through the pipe.
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      std::string error;
      PackageKey key{};
      // The order matters: changing groups needs root, so setuid comes last. Dropping the
      // supplementary groups keeps root's memberships from opening the file. Exit code 3 tells a
      // failed setup from a finished check.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      ReadPackageKeyFile(path, &key, &error);
      (void)!write(pipeFds[1], error.data(), error.size());
      // Ends the child without running destructors or exit handlers, so the fixture and its folder
      // are left to the parent.
      _exit(0);
    }
    // While the parent holds a write end open, the read loop below would never see the end of the
    // data.
    close(pipeFds[1]);
    std::string error;
    char buffer[512];
    // Reads until the child's end closes, and does so before waitpid, so that the child can't get
    // stuck on a full pipe.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      error.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Without this check a child that failed in its setup would look like one that returned an
    // empty error.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    // The bare system message is not enough: the text must name the broken rule and offer both a
    // private copy and the shared form.
    EXPECT_EQ(error.find("Permission denied"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.rule), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("install -m 600"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.sharedMend), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(PackageKeysTest, NoKeyMeansZerosAndFalse) {
  uint8_t key[32];
  // Filled with another value first, so that the 32 zeros counted below must have been written by
  // the call.
  std::memset(key, 0x5A, sizeof key);
  EXPECT_FALSE(BuildPackageKey(key));
  EXPECT_EQ(std::count(key, key + 32, 0), 32);
  EXPECT_FALSE(PackageKeysConfigured());
}

}  // namespace
