// The CLI and the signals of everyday life: SIGHUP (a dropped SSH session), SIGTERM (logout,
// kill) and SIGINT (Ctrl-C) end the run at once while the terminal's flash is untouched (waiting
// for the terminal, the PIN prompt, the backup upload: the terminal then runs its firmware
// again), and after the part being written otherwise, with exit 130, the true count of written
// parts and a record; a closed standard output (SIGPIPE) ends only the printing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "WizardProcess.h"
#include "cli/CliExitCodes.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

// Waits until the run's output holds `text` followed by anything but `notThen` (the page shows
// "Download: 0 %" or "Upload: 0 byte" before either begins); false after ten seconds.
bool WaitForOutput(const WizardFolder& folder, const std::string& file, const std::string& text,
                   char notThen = '\0') {
  for (int i = 0; i < 1000; ++i) {
    const std::string out = pkg_test::ReadFile(folder.Path(file));
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
      if (notThen == '\0' || (at + text.size() < out.size() && out[at + text.size()] != notThen)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct SignalCase {
  int signal;
  // "search": waiting for the terminal; "pin": a PIN prompt nobody answers; "upload": the
  // backup before part 1 of 3; "download": part 1 of 3 is written
  const char* phase;
};

// The terminal and what the run shows once it is in the phase.
std::pair<nlohmann::json, std::string> TerminalFor(const std::string& phase) {
  nlohmann::json terminal = guards_test::QuickTerminal();
  if (phase == "pin") {
    terminal["pin"] = {{{"status", 0}, {"ms", 3600000}}};
    return {terminal, "administrator PIN"};
  }
  if (phase == "upload") {
    terminal["dfuAttributes"] = 15;
    terminal["timing"]["uploadBytesPerS"] = 64;  // 4096 bytes: a minute
    return {terminal, "Upload: "};
  }
  return {terminal, "Download: "};
}

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StopSignal, EndsAtTheNextSafePoint) {
  const SignalCase& c = GetParam();
  const std::string phase = c.phase;
  const auto [terminal, shown] = TerminalFor(phase);
  WizardFolder folder(terminal, guards_test::ThreeParts());
  const bool search = phase == "search", download = phase == "download";
  std::vector<std::string> args = folder.Install();
  if (search) args[4] = "0071000999";  // --device: a terminal that does not come
  if (phase == "upload") args.insert(args.end(), {"--backup", folder.Path("b.bak")});
  const pid_t run = folder.Start(args, "run");
  if (!search) {
    ASSERT_TRUE(WaitForOutput(folder, "run.out", shown, phase == "pin" ? '\0' : '0'))
        << pkg_test::ReadFile(folder.Path("run.err"));
  } else {
    // The heading comes once the run's stop handling is in place and the search begins.
    ASSERT_TRUE(WaitForOutput(folder, "run.out", "== ")) << pkg_test::ReadFile(folder.Path("run.err"));
  }
  const auto sent = std::chrono::steady_clock::now();
  ::kill(run, c.signal);
  const Outcome end = folder.Wait(run, "run", sent);
  EXPECT_EQ(end.signal, 0) << strsignal(end.signal);
  EXPECT_EQ(end.exitCode, kCliInterrupted) << end.out << end.err;
  if (download) {
    EXPECT_NE(end.err.find("1 of 3 parts were written"), std::string::npos) << end.err;
    const std::vector<nlohmann::json> records = folder.History();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().value("result", ""), "interrupted") << records.back().dump();
  } else if (!search) {
    // Nothing was written: the run ends at once, the terminal runs its firmware again, the
    // record says so, and no backup (complete or begun) is left.
    EXPECT_LT(end.seconds, 5.0);
    EXPECT_NE(end.err.find("0 of 3 parts were written"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("runs its firmware again"), std::string::npos) << end.err;
    const std::vector<nlohmann::json> records = folder.History();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().value("result", ""), "interrupted") << records.back().dump();
    for (const auto& part : records.back().value("parts", nlohmann::json::array()))
      EXPECT_NE(part.value("result", ""), "written") << records.back().dump();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
      EXPECT_NE(entry.path().filename().string().rfind("b.", 0), 0u) << entry.path();
  } else {
    EXPECT_LT(end.seconds, 2.0);  // at once: the terminal search waits 3 s
    EXPECT_NE(end.err.find("nothing was changed"), std::string::npos) << end.err;
  }
}

INSTANTIATE_TEST_SUITE_P(SignalsAndPhases, StopSignal,
                         ::testing::Values(SignalCase{SIGHUP, "search"}, SignalCase{SIGTERM, "search"},
                                           SignalCase{SIGINT, "search"}, SignalCase{SIGHUP, "pin"},
                                           SignalCase{SIGTERM, "pin"}, SignalCase{SIGINT, "pin"},
                                           SignalCase{SIGINT, "upload"}, SignalCase{SIGTERM, "upload"},
                                           SignalCase{SIGHUP, "download"}, SignalCase{SIGTERM, "download"},
                                           SignalCase{SIGINT, "download"}),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param.signal)) + "_" + info.param.phase;
                         });

// A reader that goes away (| grep -m1, a closed SSH channel) during the download: the run
// installs on, unprinted, and ends with its result.
TEST(ClosedOutput, TheInstallationGoesOnWithoutItsReader) {
  WizardFolder folder;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t run = ::fork();
  if (run == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    const std::vector<std::string> args = folder.Install();
    std::vector<char*> argv{const_cast<char*>(ZOZI_UPGRADE_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("ZOZI_UPGRADE_LOCK_DIR", folder.Path("locks").c_str(), 1);
    ::setenv("XDG_STATE_HOME", folder.Path("state").c_str(), 1);
    ::execv(ZOZI_UPGRADE_PATH, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string seen;
  char buf[256];
  while (seen.find("Download: ") == std::string::npos) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);  // the reader is gone
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kCliSuccess);
  const std::vector<nlohmann::json> records = folder.History();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().value("result", ""), "success");
}

}  // namespace
