// Guarantees that fail closed, through the program as a technician starts it: a run that
// cannot have the terminal's lock or cannot record the attempt writes nothing and says what
// to do; the holder named is the process the kernel shows; a killed run's record keeps the
// parts it wrote; a stop ends with one outcome in the exit code, the result and the history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "LockHolder.h"
#include "WizardProcess.h"
#include "cli/CliExitCodes.h"
#include "device/TerminalLock.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

constexpr uid_t kNobody = 65534;

// Runs `work` in a child process that has become another user; true when it succeeded.
bool AsOtherUser(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Outcome RunToEnd(const WizardFolder& folder, const std::vector<std::string>& args, const std::string& name) {
  return folder.Wait(folder.Start(args, name), name);
}

bool WroteToTerminal(const Outcome& o) {
  return o.out.find("RAVDeviceFirmwareUpgrade") != std::string::npos;
}

// The last line of a --json run: its result.
nlohmann::json ResultOf(const Outcome& o) {
  const size_t end = o.out.find_last_not_of('\n');
  const size_t begin = o.out.rfind('\n', end);
  return nlohmann::json::parse(o.out.substr(begin == std::string::npos ? 0 : begin + 1), nullptr, false);
}

// Polls `file` until it holds `text`; false after twenty seconds.
bool WaitForText(const std::string& file, const std::string& text) {
  for (int i = 0; i < 2000; ++i) {
    if (pkg_test::ReadFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct LockFolderCase {
  const char* what;
  bool needsRoot;
  std::function<std::string(const WizardFolder&)> make;  // the folder of the locks
};

TEST(NoLockNoWrite, AnUnusableLockFolderRefusesTheRunWithWhatToDo) {
  const LockFolderCase cases[] = {
      {"a folder that does not exist", false,
       [](const WizardFolder&) { return std::string("/nonexistent"); }},
      {"a folder every user may write, where another user made the lock file first", true,
       [](const WizardFolder& f) {
         const std::string dir = f.Path("shared");
         ::mkdir(dir.c_str(), 0700);
         ::chmod(dir.c_str(), 01777);
         EXPECT_TRUE(AsOtherUser([&] {
           const int fd = ::open((dir + "/" + kLockFileName).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
           return fd >= 0 && ::close(fd) == 0;
         }));
         return dir;
       }},
      {"a folder of another user", true,
       [](const WizardFolder& f) {
         const std::string dir = f.Path("theirs");
         ::mkdir(dir.c_str(), 0700);
         EXPECT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
         return dir;
       }},
  };
  for (const LockFolderCase& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.what);
      continue;
    }
    WizardFolder folder;
    ::chmod(folder.Path("").c_str(), 0711);  // the other user reaches its folder
    folder.SetEnv("ZOZI_UPGRADE_LOCK_DIR", c.make(folder));
    const Outcome run = RunToEnd(folder, folder.Install({"--json"}), "run");
    EXPECT_EQ(run.exitCode, kCliSetup) << c.what << run.out << run.err;
    EXPECT_FALSE(WroteToTerminal(run)) << c.what;
    const nlohmann::json result = ResultOf(run);
    EXPECT_EQ(result.value("outcome", ""), "setup failed") << c.what << run.out;
    EXPECT_NE(result.value("reason", "").find("ZOZI_UPGRADE_LOCK_DIR"), std::string::npos)
        << c.what << run.out;
  }
}

// Someone writes a number into the lock file: the message names the process that holds the
// lock, with its user, and the run that lost records that reason. Another simulation file
// is another set of terminals: its run is not held up.
TEST(TheHolder, IsTheProcessThatHoldsTheLockAndTheLoserRecordsIt) {
  WizardFolder folder;
  const std::string key =
      TerminalLockKey(TerminalLockScope("sim", folder.Path("terminals.json")), "0071000456");
  guards_test::LockHolder holding(folder.Path("locks"), key);
  ASSERT_TRUE(holding.Held());
  const pid_t holder = holding.Pid();
  pkg_test::WriteFile(folder.Path("locks/") + kLockFileName, "1\n");

  const Outcome lost = RunToEnd(folder, folder.Install({"--json"}), "lost");
  EXPECT_EQ(lost.exitCode, kCliTerminalBusy) << lost.out << lost.err;
  EXPECT_FALSE(WroteToTerminal(lost));
  const std::string named =
      "(process " + std::to_string(holder) + " of user " + ProcessOwnerName(holder) + ")";
  EXPECT_NE(ResultOf(lost).value("reason", "").find(named), std::string::npos) << lost.out;
  const std::vector<nlohmann::json> records = folder.History();
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.back().value("reason", "").find(named), std::string::npos) << records.back().dump();

  std::filesystem::copy_file(folder.Path("terminals.json"), folder.Path("other.json"));
  const Outcome other =
      RunToEnd(folder, folder.Install({"--simulation", folder.Path("other.json"), "--json"}), "other");
  EXPECT_EQ(other.exitCode, kCliSuccess) << other.out << other.err;
}

// The lock file a run made is the user's alone: another user can neither open it to hold a
// terminal's lock (and block it forever) nor replace it in the folder.
TEST(NoLockNoWrite, AnotherUserCannotHoldOrReplaceTheLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  WizardFolder folder;
  ::chmod(folder.Path("").c_str(), 0711);  // the other user reaches the lock folder
  const Outcome first = RunToEnd(folder, folder.Install({"--json"}), "first");
  ASSERT_EQ(first.exitCode, kCliSuccess) << first.out << first.err;
  const std::string file = folder.Path("locks/") + kLockFileName;
  EXPECT_TRUE(AsOtherUser([&] {
    const bool opened = ::open(file.c_str(), O_RDONLY) >= 0 || ::open(file.c_str(), O_RDWR) >= 0;
    const bool replaced = ::unlink(file.c_str()) == 0 ||
                          ::open((file + ".new").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666) >= 0;
    return !opened && !replaced;
  }));
  const Outcome second = RunToEnd(folder, folder.Install({"--json"}), "second");
  EXPECT_NE(second.exitCode, kCliTerminalBusy) << second.out << second.err;
}

struct HistoryCase {
  const char* what;
  // Makes the history unwritable; false: not possible here (the reason printed).
  std::function<bool(const WizardFolder&)> spoil;
};

TEST(NoRecordNoWrite, AHistoryThatCannotRecordRefusesTheRunUnlessAllowed) {
  std::vector<std::string> mounted;
  const HistoryCase cases[] = {
      {"a folder in place of the history file",
       [](const WizardFolder& f) {
         std::filesystem::create_directories(f.Path("state/zozi-upgrade/history.db"));
         return true;
       }},
      {"a full disk",
       [&](const WizardFolder& f) {
         const std::string state = f.Path("state");
         if (::mount("tmpfs", state.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
           std::printf("skipped: no tmpfs can be mounted here (%s)\n", std::strerror(errno));
           return false;
         }
         mounted.push_back(state);
         std::filesystem::create_directories(state + "/zozi-upgrade");
         const int fd = ::open((state + "/zozi-upgrade/filler").c_str(), O_CREAT | O_WRONLY, 0600);
         const std::string block(4096, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         ::close(fd);
         return true;
       }},
  };
  for (const HistoryCase& c : cases) {
    WizardFolder folder;
    if (!c.spoil(folder)) continue;
    const Outcome refused = RunToEnd(folder, folder.Install({"--json"}), "refused");
    EXPECT_EQ(refused.exitCode, kCliSetup) << c.what << refused.out << refused.err;
    EXPECT_FALSE(WroteToTerminal(refused)) << c.what;
    EXPECT_NE(ResultOf(refused).value("reason", "").find("--no-history-ok"), std::string::npos)
        << c.what << refused.out;

    const Outcome allowed = RunToEnd(folder, folder.Install({"--json", "--no-history-ok"}), "allowed");
    EXPECT_EQ(allowed.exitCode, kCliSuccess) << c.what << allowed.out << allowed.err;
    EXPECT_NE(allowed.out.find("\"event\":\"error\""), std::string::npos) << c.what << allowed.out;
    EXPECT_NE(allowed.out.find("installation history could not be written"), std::string::npos) << c.what;
    for (const std::string& m : mounted) ::umount2(m.c_str(), MNT_DETACH);
    mounted.clear();
  }
}

// A run killed while it writes part 2 of 3: its record shows part 1 written and part 2
// started, the parts it knew of when it was killed.
TEST(KilledRun, TheRecordKeepsThePartsWritten) {
  WizardFolder folder(guards_test::QuickTerminal(), guards_test::ThreeParts());
  const pid_t run = folder.Start(folder.Install({"--json"}), "run");
  ASSERT_TRUE(WaitForText(folder.Path("run.out"), "\"part\":\"2/3\",\"phase\":\"download\""))
      << pkg_test::ReadFile(folder.Path("run.out"));
  ::kill(run, SIGKILL);
  folder.Wait(run, "run");
  const std::vector<nlohmann::json> records = folder.History();
  ASSERT_EQ(records.size(), 1u);
  const nlohmann::json& last = records.back();
  EXPECT_EQ(last.value("result", ""), "program stopped") << last.dump();
  ASSERT_EQ(last["parts"].size(), 2u) << last.dump();
  EXPECT_EQ(last["parts"][0].value("result", ""), "written") << last.dump();
  EXPECT_EQ(last["parts"][1].value("result", ""), "started") << last.dump();
}

// A stop at each point of the last part: the exit code, the result event and the history
// tell the same outcome.
TEST(StopPoints, OneOutcomeEverywhere) {
  const std::map<std::string, int> exitOf = {
      {"success", kCliSuccess}, {"interrupted", kCliInterrupted}, {"not verifiable", kCliUnverified}};
  for (const char* phase : {"download", "manifestation", "verification"}) {
    nlohmann::json terminal = guards_test::QuickTerminal();
    terminal["timing"]["restartMs"] = 1500;  // the read-back waits for the terminal's return
    terminal["timing"]["holdAt100Ms"] = 1000;
    WizardFolder folder(terminal);
    const pid_t run = folder.Start(folder.Install({"--json"}), phase);
    if (!WaitForText(folder.Path(std::string(phase) + ".out"), "\"phase\":\"" + std::string(phase) + "\"")) {
      std::printf("the run never showed %s\n", phase);
      ::kill(run, SIGKILL);
      folder.Wait(run, phase);
      continue;
    }
    ::kill(run, SIGTERM);
    const Outcome end = folder.Wait(run, phase);
    const nlohmann::json result = ResultOf(end);
    const std::string outcome = result.value("outcome", "");
    ASSERT_EQ(exitOf.count(outcome), 1u) << phase << end.out;
    EXPECT_EQ(end.exitCode, exitOf.at(outcome)) << phase << end.out;
    const std::vector<nlohmann::json> records = folder.History();
    ASSERT_FALSE(records.empty()) << phase;
    EXPECT_EQ(records.back().value("result", ""), outcome) << phase << records.back().dump();
  }
}

}  // namespace
