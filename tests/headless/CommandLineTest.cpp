// The command line: modes, values, and what counts as a usage error.
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"

namespace {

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
      {{"--cli", "--device", "0071000123"}, false, M::Cli, "--cli needs --device ID and --package FILE"},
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
    std::vector<std::string> storage = {"zozi-upgrade"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    CommandLine cmd;
    std::string error;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, &error), c.ok)
        << c.args.size();
    if (c.ok)
      EXPECT_EQ(cmd.mode, c.mode);
    else
      EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, TheHelpListsEveryExitCode) {
  const std::string usage = UsageText();
  for (const char* code : {"    0  ", "    1  ", "    2  usage", "    3  ", "    4  ", "    5  ", "    6  ",
                           "    7  ", "    8  ", "    9  ", "  130  "})
    EXPECT_NE(usage.find(code), std::string::npos) << code;
}

}  // namespace
