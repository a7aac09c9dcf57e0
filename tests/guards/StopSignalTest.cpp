// The CLI and the signals of everyday life: SIGHUP (a dropped SSH session), SIGTERM (logout,
// kill) and SIGINT (Ctrl-C) end the run at once while the terminal is untouched, and after the
// part being written otherwise, with exit 130, the true count of written parts and a record;
// a closed standard output (SIGPIPE) ends only the printing.
#include <gtest/gtest.h>

#include <cstring>

#include "WizardProcess.h"
#include "headless/CliExitCodes.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

// Waits until the run's output holds `text`; false after ten seconds.
bool WaitForOutput(const WizardFolder& folder, const std::string& file, const std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    if (pkg_test::ReadFile(folder.Path(file)).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct SignalCase {
  int signal;
  const char* phase;  // "search": waiting for the terminal; "download": part 1 of 3 is written
};

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StopSignal, EndsAtTheNextSafePoint) {
  const SignalCase& c = GetParam();
  WizardFolder folder(guards_test::QuickTerminal(), guards_test::ThreeParts());
  const bool download = std::string(c.phase) == "download";
  std::vector<std::string> args = folder.Install();
  if (!download) args[4] = "0071000999";  // --device: a terminal that does not come
  const pid_t run = folder.Start(args, "run");
  if (download) {
    ASSERT_TRUE(WaitForOutput(folder, "run.out", "Download: ")) << pkg_test::ReadFile(folder.Path("run.err"));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
  } else {
    EXPECT_LT(end.seconds, 2.0);  // at once: the terminal search waits 3 s
    EXPECT_NE(end.err.find("nothing was changed"), std::string::npos) << end.err;
  }
}

INSTANTIATE_TEST_SUITE_P(SignalsAndPhases, StopSignal,
                         ::testing::Values(SignalCase{SIGHUP, "search"}, SignalCase{SIGTERM, "search"},
                                           SignalCase{SIGINT, "search"}, SignalCase{SIGHUP, "download"},
                                           SignalCase{SIGTERM, "download"}, SignalCase{SIGINT, "download"}),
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
