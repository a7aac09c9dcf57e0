// zozi-upgrade --cli on several simulated terminals, as the technician starts it: one run
// per terminal, the package checked once, the exit code of the worst outcome, a record per
// terminal in the history, signals handed on to every run, and a run that dies touching
// no other.
#include "fleet/ProgramRun.h"

namespace {

using namespace fleet_test;

TEST_F(FleetRun, AllSixteenTerminalsAreVerifiedEachWithItsOwnRecord) {
  WriteTerminals({FastTerminal("0071000100", {{"count", 16}})});
  ASSERT_EQ(Run({"--all", "--json", "--backup", "b/{id}.bak"}), 0) << output << errors;
  const std::map<std::string, std::string> outcomes = Outcomes();
  ASSERT_EQ(outcomes.size(), 16u) << output;
  const std::map<std::string, int> records = VerifiedRecords();
  ASSERT_EQ(records.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "00710001%02d", i);
    EXPECT_EQ(outcomes.at(id), "success") << id;
    EXPECT_EQ(records.at(id), 1) << id;
    // Each terminal's first backup under its own name, the further parts' beside it.
    EXPECT_TRUE(fs::exists(dir / "b" / (std::string(id) + ".bak"))) << id;
    EXPECT_TRUE(fs::exists(dir / "b" / (std::string(id) + "-3.bak"))) << id;
  }
  // The summary states what each run's history record states: its attempt and the versions
  // read before and after, as numbers.
  std::map<std::string, json> recordOf;
  for (const json& record : ReadHistory((dir / "state/zozi-upgrade/history.db").string()))
    if (record.value("result", "") == "success") recordOf[record.value("terminal", "")] = record;
  const std::vector<json> lines = JsonLines(output);
  for (const json& t : lines.back()["terminals"]) {
    const json& record = recordOf[t.value("terminal", "")];
    EXPECT_EQ(t["attempt"], record["attempt"]) << t;
    EXPECT_EQ(t["versions"]["before"], record["versionBefore"]) << t;
    EXPECT_EQ(t["versions"]["after"], record["versionAfter"]) << t;
    EXPECT_EQ(t["versions"]["after"].value("firmware", ""), "4.7.1") << t;
    EXPECT_EQ(t["partsWritten"], 3) << t;
    // The summary names the three backups each run completed, as the runs announced them.
    EXPECT_EQ(t["backups"].size(), 3u) << t;
  }
  // Every event of a terminal's run names the terminal; the fleet's own lines before the runs
  // (phase "start": terminals left alone, the machine's warning) and the summary do not.
  for (const json& line : JsonLines(output))
    if (line["event"] != "summary" && line["event"] != "info" && line["phase"] != "start") {
      EXPECT_TRUE(line.contains("terminal")) << line;
    }
}

TEST_F(FleetRun, EachTerminalEndsByItselfAndTheWorstOutcomeIsTheExitCode) {
  const json pinAborted = {{"pin", json::array({{{"status", 0}, {"ms", 30}}, {{"status", -1}, {"ms", 10}}})}};
  WriteTerminals({FastTerminal("0071000101"), FastTerminal("0071000102", {{"model", 721}}),
                  FastTerminal("0071000103", pinAborted), FastTerminal("0071000104", {{"inDfuMode", true}})});
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::map<std::string, std::string> outcomes;
    std::string errorsHave;
  };
  const Case cases[] = {
      {"a terminal the package does not fit is left alone, the others go on",
       {"--device", "0071000101", "--device", "0071000102", "--device", "0071000199"},
       3,
       {{"0071000101", "success"}, {"0071000102", "not started"}, {"0071000199", "terminal not found"}},
       "\"reason\":\"part 1/3 was not started: the terminal is not of the model the catalog's"},
      {"a failed installation is worse than any terminal left alone",
       {"--device", "0071000102", "--device", "0071000103", "--device", "0071000101", "--jobs", "1"},
       1,
       {{"0071000101", "success"}, {"0071000102", "not started"}, {"0071000103", "failed"}},
       ""},
      {"--all leaves a terminal in DFU mode alone and says so",
       {"--all", "--model", "721"},
       3,
       {{"0071000102", "not started"}},
       "0071000104 is in DFU mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    EXPECT_EQ(Run(args), c.exitCode) << errors;
    EXPECT_EQ(Outcomes(), c.outcomes) << output;
    EXPECT_NE((output + errors).find(c.errorsHave), std::string::npos) << output << errors;
  }
  EXPECT_EQ(VerifiedRecords(), (std::map<std::string, int>{{"0071000101", 2}}));
}

TEST_F(FleetRun, NothingIsTouchedWhenThePackageOrTheBackupsAreRefused) {
  WriteTerminals({FastTerminal("0071000100", {{"count", 2}})});
  struct Case {
    std::string name;
    json package;  // null: the good one
    std::vector<std::string> args;
    int exitCode;
    std::string errorsHave;
  };
  const Case cases[] = {
      {"damaged package", json{{"flipByte", {{"trailer", 511}}}}, {"--all"}, 5, "package refused"},
      {"one backup file for two terminals",
       nullptr,
       {"--all", "--backup", "b/same.bak"},
       2,
       "would both be b/same.bak; put {id} in the backup name"},
      {"one terminal named twice",
       nullptr,
       {"--device", "0071000100", "--device", "0071000100"},
       2,
       "named twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json spec = ThreeParts();
    if (!c.package.is_null()) spec.update(c.package);
    WritePackage(spec);
    EXPECT_EQ(Run(c.args), c.exitCode);
    EXPECT_NE(errors.find(c.errorsHave), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "state/zozi-upgrade/history.db")) << "a terminal was touched";
  }
}

// --quiet holds for several terminals as for one: piped, only the problems and the table of
// the results; with --json only the terminals' errors and results, and the summary.
TEST_F(FleetRun, QuietLeavesOnlyProblemsAndTheResults) {
  WriteTerminals({FastTerminal("0071000101"), FastTerminal("0071000102", {{"model", 721}})});
  const std::vector<std::string> both = {"--device", "0071000101", "--device", "0071000102", "--quiet"};
  std::vector<std::string> args = both;
  ASSERT_EQ(Run(args), 3) << output << errors;
  EXPECT_EQ(output.rfind("TERMINAL ", 0), 0u) << "the table alone, from the first line:\n" << output;
  EXPECT_NE(output.find("1 of 2 terminals verified."), std::string::npos) << output;
  for (const char* chatter : {"Download", "Result: success", "part 1/3\n", " %"})
    EXPECT_EQ((output + errors).find(chatter), std::string::npos) << chatter << "\n" << output << errors;
  // The terminal left alone is a problem, said as it ends.
  EXPECT_NE(errors.find("0071000102: Result: not started (part 1/3 was not started"), std::string::npos)
      << errors;

  args.push_back("--json");
  ASSERT_EQ(Run(args), 3) << output << errors;
  std::set<std::string> kinds;
  for (const json& line : JsonLines(output)) kinds.insert(line.value("event", "?"));
  EXPECT_EQ(kinds, (std::set<std::string>{"error", "result", "summary"})) << output;
  EXPECT_EQ(Outcomes(),
            (std::map<std::string, std::string>{{"0071000101", "success"}, {"0071000102", "not started"}}));
}

// Slow enough to be caught in the middle of its download.
std::vector<json> SlowTerminals(int count) {
  return {FastTerminal("0071000100", {{"count", count}, {"timing", {{"downloadMs", 1500}, {"initMs", 60}}}})};
}

TEST_F(FleetRun, ASignalReachesEveryRunWhichStopsAfterItsPart) {
  WriteTerminals(SlowTerminals(3));
  const pid_t fleet = Start({"--all", "--json"});
  ASSERT_TRUE(WaitForOutput("\"phase\":\"download\""));
  ::kill(fleet, SIGTERM);
  EXPECT_EQ(Wait(fleet), 130) << output;
  std::map<std::string, std::string> outcomes = Outcomes();
  ASSERT_EQ(outcomes.size(), 3u) << output;
  for (const auto& [id, outcome] : outcomes) EXPECT_EQ(outcome, "interrupted") << id;
  // Stopped after the part in writing: no run went on to a further part.
  EXPECT_EQ(output.find("\"part\":\"3/3\""), std::string::npos);
}

TEST_F(FleetRun, ARunThatDiesTouchesNoOther) {
  WriteTerminals(SlowTerminals(3));
  const pid_t fleet = Start({"--all", "--json"});
  ASSERT_TRUE(WaitForOutput("\"phase\":\"download\""));
  // The first of the runs, killed as a crash would end it.
  std::istringstream children(
      Slurp("/proc/" + std::to_string(fleet) + "/task/" + std::to_string(fleet) + "/children"));
  pid_t victim = 0;
  ASSERT_TRUE(children >> victim);
  const std::string cmdline = Slurp("/proc/" + std::to_string(victim) + "/cmdline");
  const size_t at = cmdline.find(std::string("--device") + '\0');
  ASSERT_NE(at, std::string::npos);
  const std::string victimId = cmdline.substr(at + 9, cmdline.find('\0', at + 9) - at - 9);
  ::kill(victim, SIGKILL);
  EXPECT_EQ(Wait(fleet), 1) << output;
  const std::map<std::string, std::string> outcomes = Outcomes();
  ASSERT_EQ(outcomes.size(), 3u) << output;
  for (const auto& [id, outcome] : outcomes) EXPECT_EQ(outcome, id == victimId ? "failed" : "success") << id;
  EXPECT_NE(output.find("signal 9"), std::string::npos) << output;
  EXPECT_EQ(VerifiedRecords().size(), 2u);
}

}  // namespace
