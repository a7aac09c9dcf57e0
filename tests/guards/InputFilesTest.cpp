// The files the program reads (settings, simulation, history) are opened without waiting and
// read only when they are regular files of a sensible size; a settings file of garbage is a
// settings problem (exit 8), named with its reason, never echoed raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WizardProcess.h"
#include "app/Settings.h"
#include "cli/CliExitCodes.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

struct SettingsCase {
  const char* what;
  std::string bytes;  // empty: made by `make`
  const char* reason;
};

TEST(SettingsFile, WhatIsNoSettingsTextIsRefusedWithItsReason) {
  pkg_test::TempDir dir;
  const std::string garbage = std::string(
                                  "\x7f"
                                  "ELF\x02\x01\x01\0\0\0\x1b[2J\xff\xfe",
                                  16) +
                              "Key=1\n";
  const SettingsCase cases[] = {
      {"binary", garbage, "not a settings text"},
      {"latin1", "SupportPhoneNumber=M\xfcnchen\n", "not a settings text"},
      {"escape", "SupportPhoneNumber=\x1b]0;owned\x07\n", "not a settings text"},
  };
  for (const SettingsCase& c : cases) {
    pkg_test::WriteFile(dir / c.what, c.bytes);
    AppSettings settings;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(LoadSettings(dir / c.what, settings, &error, &warnings)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << c.what;
  }
  // 100 MB (sparse: made at once) and a FIFO: refused at once, nothing read.
  const int big = ::open((dir / "big").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_EQ(::ftruncate(big, 100 << 20), 0);
  ::close(big);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"big", "fifo"}) {
    AppSettings settings;
    std::string error;
    EXPECT_FALSE(LoadSettings(dir / name, settings, &error)) << name;
    EXPECT_NE(error.find(std::string(name) == "big" ? "too large" : "not a regular file"), std::string::npos)
        << error;
  }
}

TEST(SettingsFile, ProblemsOfAFileAreCountedBeyondTenAndQuotedEscaped) {
  std::string text = "SupportPhoneNumber=123\n";
  for (int i = 0; i < 500; ++i) text += "no equals sign \"here\"\\\n";
  AppSettings settings;
  std::vector<std::string> warnings;
  ApplySettingsText(text, settings, &warnings);
  ASSERT_EQ(warnings.size(), 11u);
  EXPECT_EQ(warnings[0], "line 2: no '=' in \"no equals sign \\x22here\\x22\\x5C\"");
  EXPECT_EQ(warnings.back(), "490 further lines not understood");
  EXPECT_EQ(settings.wizard.supportPhoneNumber, "123");
}

// A mistyped key ends the reading with its line and the nearest key, instead of leaving the
// setting unset for a later, misleading failure.
TEST(SettingsFile, AnUnknownKeyIsRefusedWithItsLineAndTheNearestKey) {
  const struct {
    const char* text;
    const char* error;  // empty: accepted
  } cases[] = {
      {"[zozi-upgrade]\nPackageKeyFile=k.key\n", ""},
      {"# comment\nPackageKeyFiel=k.key\n",
       "line 2: unknown setting \"PackageKeyFiel\" (did you mean PackageKeyFile?)"},
      {"Colour=blue\n", "line 1: unknown setting \"Colour\"; the settings are SupportPhoneNumber, "},
  };
  for (const auto& c : cases) {
    AppSettings settings;
    std::string error;
    EXPECT_EQ(ApplySettingsText(c.text, settings, nullptr, &error), *c.error == '\0') << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The whole program: garbage settings end with 8; a FIFO as simulation or history file
// ends at once instead of hanging.
TEST(InputFiles, TheProgramNeverWaitsOnThem) {
  WizardFolder folder;
  pkg_test::WriteFile(folder.Path("garbage.conf"), std::string("\x01\x02\x1b[31mRED\xff\n", 9));
  const Outcome garbage =
      folder.Wait(folder.Start({"--settings", folder.Path("garbage.conf"), "--list"}, "g"), "g");
  EXPECT_EQ(garbage.exitCode, kCliSetup) << garbage.err;
  EXPECT_EQ(garbage.err.find('\x1b'), std::string::npos) << garbage.err;

  ASSERT_EQ(::mkfifo(folder.Path("sim.fifo").c_str(), 0600), 0);
  pkg_test::WriteFile(folder.Path("fifo.conf"), "DeviceBackend=sim\nSimulationFile=sim.fifo\n");
  const Outcome sim = folder.Wait(folder.Start({"--settings", folder.Path("fifo.conf"), "--list"}, "s"), "s");
  EXPECT_EQ(sim.exitCode, kCliSetup) << sim.err;
  EXPECT_NE(sim.err.find("not a regular file"), std::string::npos) << sim.err;

  // A FIFO in place of the history, or of the earlier file it carries over: never waited on.
  std::filesystem::create_directories(folder.Path("state/zozi-upgrade"));
  ASSERT_EQ(::mkfifo(folder.Path("state/zozi-upgrade/history.jsonl").c_str(), 0600), 0);
  const Outcome earlier = folder.Wait(folder.Start({"--history"}, "h"), "h");
  EXPECT_EQ(earlier.exitCode, 0) << earlier.err;
  EXPECT_LT(earlier.seconds, 10.0);
  ASSERT_EQ(::mkfifo(folder.Path("state/zozi-upgrade/history.db").c_str(), 0600), 0);
  const Outcome history = folder.Wait(folder.Start({"--history"}, "h2"), "h2");
  EXPECT_EQ(history.exitCode, kCliSetup) << history.err;
  EXPECT_NE(history.err.find("not a regular file"), std::string::npos) << history.err;
  EXPECT_LT(history.seconds, 10.0);
}

}  // namespace
