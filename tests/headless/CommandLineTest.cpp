// The command line: modes, values, and what counts as a usage error.
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"

namespace {

bool Parse(const std::vector<std::string>& args, CommandLine& cmd, std::string* error) {
  std::vector<std::string> storage = {"zozi-upgrade"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error);
}

struct CommandLineCase {
  std::vector<std::string> args;
  bool ok;
  CommandLine::Mode mode;
  std::string error;  // part of the message when !ok
};

TEST(CommandLine, ModesAndUsageErrors) {
  using M = CommandLine::Mode;
  const CommandLineCase cases[] = {
      {{}, true, M::Window, ""},
      {{"--cli", "--device", "0071000123", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--cli", "--device", "0071000123"},
       false,
       M::Cli,
       "--cli needs --device ID (or --all) and --package FILE"},
      {{"--cli", "--all", "--model", "710", "--jobs", "4", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--cli", "--all", "--device", "0071000123", "--package", "p.ppu"},
       false,
       M::Cli,
       "--all and --device exclude each other"},
      {{"--cli", "--device", "a", "--model", "710", "--package", "p.ppu"},
       false,
       M::Cli,
       "--model goes with --all"},
      {{"--cli", "--all", "--jobs", "0", "--package", "p.ppu"},
       false,
       M::Cli,
       "--jobs needs a whole number from 1 to 4096"},
      {{"--cli", "--all", "--jobs", "2x", "--package", "p.ppu"},
       false,
       M::Cli,
       "--jobs needs a whole number from 1 to 4096"},
      {{"--list", "--all"},
       false,
       M::List,
       "--all, --model, --jobs and several --device go with --package FILE, with or without --cli"},
      {{"--all", "--package", "p.ppu", "--jobs", "2"}, true, M::Window, ""},
      {{"--cli", "--via", "shell"}, false, M::Cli, "--via takes window or cli"},
      {{"--cli", "--package"}, false, M::Cli, "option --package needs a value"},
      {{"--list", "--json"}, true, M::List, ""},
      {{"--history"}, true, M::History, ""},
      {{"--frobnicate"}, false, M::Window, "unknown option --frobnicate"},
      {{"--help"}, true, M::Help, ""},
      {{"-l"}, true, M::List, ""},
      {{"-V"}, true, M::Version, ""},
      {{"--cli", "-q", "--device", "X", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--list", "--quiet"}, false, M::List, "--quiet goes with --cli"},
      {{"--support-report", "report.txt"}, true, M::SupportReport, ""},
      {{"--support-report"}, false, M::Window, "option --support-report needs a value"},
  };
  for (const CommandLineCase& c : cases) {
    CommandLine cmd;
    std::string error;
    EXPECT_EQ(Parse(c.args, cmd, &error), c.ok) << c.args.size();
    if (c.ok)
      EXPECT_EQ(cmd.mode, c.mode);
    else
      EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, SeveralTerminalsMakeAFleetRun) {
  struct Case {
    std::vector<std::string> args;
    bool fleet;
    size_t devices;
  };
  const Case cases[] = {
      {{"--cli", "--device", "a", "--package", "p.ppu"}, false, 1},
      {{"--cli", "--device", "a", "--device", "b", "--package", "p.ppu"}, true, 2},
      {{"--cli", "--all", "--package", "p.ppu"}, true, 0},
  };
  for (const Case& c : cases) {
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse(c.args, cmd, &error)) << error;
    EXPECT_EQ(cmd.Fleet(), c.fleet) << c.args.size();
    EXPECT_EQ(cmd.devices.size(), c.devices);
  }
}

TEST(CommandLine, TheHelpListsEveryExitCode) {
  const std::string usage = UsageText();
  for (const char* code : {"    0  ", "    1  ", "    2  usage", "    3  ", "    4  ", "    5  ", "    6  ",
                           "    7  ", "    8  ", "    9  ", "  130  "})
    EXPECT_NE(usage.find(code), std::string::npos) << code;
}

}  // namespace
