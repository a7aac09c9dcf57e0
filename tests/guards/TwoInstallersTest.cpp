// Two installations started together on one terminal: exactly one installs, the other ends
// at once with exit 10 and names the process that holds the terminal; never a crash.
#include <gtest/gtest.h>

#include <set>

#include "WizardProcess.h"
#include "cli/CliExitCodes.h"
#include "device/TerminalLock.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

// The runs are this test's children, of its user (asked of this process: a holder that has
// ended can no longer be asked).
std::string BusyLine(pid_t holder) {
  return "The terminal 0071000456 is being updated by another program (process " + std::to_string(holder) +
         " of user " + ProcessOwnerName(::getpid()) + ").";
}

TEST(TwoInstallers, ExactlyOneInstallsTheOtherIsRefusedWithTheHolder) {
  // A PIN dialogue of a second: the first run still writes when the second, started together
  // with it, reaches the terminal, however slowly the machine starts processes.
  WizardFolder folder(guards_test::QuickTerminal({{"pin", {{{"status", 0}, {"ms", 1000}}}}}));
  for (int round = 0; round < 100; ++round) {
    const pid_t a = folder.Start(folder.Install({"--json"}), "a");
    const pid_t b = folder.Start(folder.Install({"--json"}), "b");
    const Outcome first = folder.Wait(a, "a");
    const Outcome second = folder.Wait(b, "b");
    ASSERT_EQ(first.signal, 0) << "round " << round << first.err;
    ASSERT_EQ(second.signal, 0) << "round " << round << second.err;
    const bool aInstalled = first.exitCode == kCliSuccess;
    const Outcome& refused = aInstalled ? second : first;
    const Outcome& installed = aInstalled ? first : second;
    ASSERT_EQ(installed.exitCode, kCliSuccess) << "round " << round << installed.out << installed.err;
    ASSERT_EQ(refused.exitCode, kCliTerminalBusy) << "round " << round << refused.out << refused.err;
    EXPECT_NE(refused.out.find(BusyLine(aInstalled ? a : b)), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\"outcome\":\"terminal busy\""), std::string::npos) << refused.out;
    // Both are on record, the loser with the holder: the two newest attempts are this round's.
    const std::vector<nlohmann::json> records = folder.History();
    ASSERT_GE(records.size(), 2u) << "round " << round;
    std::multiset<std::string> results;
    for (size_t i = records.size() - 2; i < records.size(); ++i) {
      results.insert(records[i].value("result", ""));
      if (records[i].value("result", "") != "success") {
        EXPECT_NE(records[i].value("reason", "").find(BusyLine(aInstalled ? a : b)), std::string::npos)
            << "round " << round << records[i].dump();
      }
    }
    EXPECT_EQ(results, (std::multiset<std::string>{"not started", "success"})) << "round " << round;
  }
}

// The refused run says so at once in text mode too, and the terminal is shown as busy by
// --list; a reset waits for nobody either.
TEST(TwoInstallers, ListAndResetShowTheTerminalAsBusy) {
  WizardFolder folder;
  TerminalLock other(folder.Path("locks"),
                     TerminalLockKey(TerminalLockScope("sim", folder.Path("terminals.json")), "0071000456"));
  ASSERT_TRUE(other.Held());
  const std::string line = BusyLine(::getpid());
  const Outcome install = folder.Wait(folder.Start(folder.Install(), "install"), "install");
  EXPECT_EQ(install.exitCode, kCliTerminalBusy);
  EXPECT_NE(install.err.find(line), std::string::npos) << install.err;
  EXPECT_LT(install.seconds, 10.0);

  const std::vector<std::string> settings = {"--settings", folder.Path("zozi-upgrade.conf")};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), settings.begin(), settings.end());
    return args;
  };
  const Outcome list = folder.Wait(folder.Start(with({"--list"}), "list"), "list");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("busy: being updated by process " + std::to_string(::getpid())), std::string::npos)
      << list.out;
  const Outcome json = folder.Wait(folder.Start(with({"--list", "--json"}), "json"), "json");
  EXPECT_NE(json.out.find("\"busyBy\":" + std::to_string(::getpid())), std::string::npos) << json.out;
  const Outcome reset =
      folder.Wait(folder.Start(with({"--cli", "--reset-terminal", "0071000456"}), "reset"), "reset");
  EXPECT_EQ(reset.exitCode, kCliTerminalBusy);
  EXPECT_NE(reset.out.find(line), std::string::npos) << reset.out;

  other.Release();
  const Outcome free = folder.Wait(folder.Start(with({"--list", "--json"}), "free"), "free");
  EXPECT_NE(free.out.find("\"busyBy\":null"), std::string::npos) << free.out;
}

}  // namespace
