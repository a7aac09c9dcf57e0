// Runs on several terminals: which terminals and backup files a run accepts before it
// touches any, how a terminal's run is read from its events, and which exit code is worst.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/PrintableText.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetReport.h"
#include "fleet/FleetView.h"
#include "texts/FleetTexts.h"
#include "texts/TextWrap.h"

namespace {

TEST(FleetPlan, AnIdBecomesOnlyAPartOfAFileName) {
  struct Case {
    std::string pattern, id, file;
  };
  const Case cases[] = {
      {"backups/{id}.bak", "0071000123", "backups/0071000123.bak"},
      {"{id}/{id}-fw.bin", "A1", "A1/A1-fw.bin"},
      {"b/{id}.bak", "../../etc/x", "b/_.._.._etc_x.bak"},
      {"b/{id}.bak", "..", "b/_...bak"},
      {"b/{id}", ".hidden", "b/_.hidden"},
      {"b/{id}.bak", "", "b/_.bak"},
      {"b/{id}.bak", "a\x1b]0;x\x07", "b/a__0_x_.bak"},
      {"b/{id}.bak", "/abs", "b/_abs.bak"},
      {"b/{i}.bak", "0071000123", "b/{i}.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupFileFor(c.pattern, c.id), c.file) << c.id;
}

TEST(FleetPlan, TwoTerminalsNeverShareABackupOrAnId) {
  struct Case {
    std::vector<std::string> ids;
    std::string pattern;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {{"0071000123", "0071000456"}, "b/{id}.bak", ""},
      {{"0071000123", "0071000456"}, "", ""},
      {{"0071000123", "0071000456"},
       "b/all.bak",
       "the backups of 0071000123 and 0071000456 would both be "
       "b/all.bak; put {id} in the backup name"},
      {{"a/b", "a_b"}, "b/{id}.bak", "the backups of a/b and a_b would both be b/a_b.bak"},
      {{"x", "y"}, "missing/{id}.bak", "the folder missing for the backup of x does not exist"},
      {{"abc1", "ABC1"}, "", "terminal ABC1 is named twice (as abc1)"},
      {{"abc1", "abc1"}, "b/{id}", "terminal abc1 is named twice"},
  };
  // The backups' folder "b" exists in a scratch folder of this test.
  const char* tmp = std::getenv("ZOZI_TEST_TMP");
  const std::filesystem::path scratch =
      std::filesystem::path(tmp ? tmp : "/tmp") / ("fleet-plan-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch / "b");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  for (const Case& c : cases) {
    std::vector<FleetTarget> targets;
    texts::FleetSentence problem{};
    const bool planned = PlanFleet(c.ids, c.pattern, &targets, &problem);
    EXPECT_EQ(planned, c.error.empty()) << c.pattern;
    EXPECT_EQ(planned ? "" : problem.In(texts::Language::English), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(targets.size(), c.ids.size());
    }
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(scratch);
}

TEST(FleetReport, EventsOfARunMakeItsReport) {
  TerminalReport r;
  r.state = TerminalReport::State::Running;
  const char* lines[] = {
      R"({"event":"row","row":"version before","text":"V 4.7.0  + Loader V 1.2.0 ","part":null,"phase":"start"})",
      R"({"event":"part","counter":"1/3","part":"1/3","phase":"initialisation"})",
      R"({"event":"progress","text":"Upload: 65536 byte","percent":null,"bytes":65536,"part":"1/3","phase":"upload"})",
      R"({"event":"backup","file":"b/0071000123.bak","part":"1/3","phase":"upload"})",
      R"({"event":"progress","text":"Download: 40 %","percent":40,"part":"2/3","phase":"download"})",
  };
  for (const char* line : lines) ASSERT_TRUE(ApplyRunEvent(nlohmann::json::parse(line), r)) << line;
  EXPECT_EQ(r.part, "2/3");
  EXPECT_EQ(r.phase, "download");
  EXPECT_EQ(r.percent, 40);
  EXPECT_FALSE(r.WaitsForPin());
  ASSERT_TRUE(
      ApplyRunEvent(nlohmann::json::parse(R"({"event":"notice","text":"x","part":"3/3","phase":"pin"})"), r));
  EXPECT_TRUE(r.WaitsForPin());
  ASSERT_TRUE(ApplyRunEvent(
      nlohmann::json::parse(R"({"event":"row","row":"version after","text":"V 4.7.1  + Loader V 1.3.0 "})"),
      r));
  // The rows are display text: the summary knows no versions until the result comes.
  EXPECT_EQ(r.BeforeText(), "");
  EXPECT_EQ(r.AfterText(), "");
  // The result's numbers decide, whatever a row showed: here the loader read back differs.
  ASSERT_TRUE(ApplyRunEvent(nlohmann::json::parse(R"({"event":"result","outcome":"success","exitCode":0,
      "phase":"end","attempt":"a1","terminal":"0071000123","partsWritten":3,
      "versionBefore":{"firmware":"4.7.0","loader":"1.2.0"},"versionAfter":{"firmware":"4.7.1","loader":"1.3.1"}})"),
                            r));
  EXPECT_EQ(r.BeforeText(), "4.7.0 + Loader 1.2.0");
  EXPECT_EQ(r.AfterText(), "4.7.1 + Loader 1.3.1");
  EXPECT_EQ(r.versionAfter, (nlohmann::json{{"firmware", "4.7.1"}, {"loader", "1.3.1"}}));
  EXPECT_EQ(r.attempt, "a1");
  EXPECT_EQ(r.partsWritten, 3);
  EXPECT_EQ(r.backups, std::vector<std::string>{"b/0071000123.bak"});
  EXPECT_FALSE(ApplyRunEvent(nlohmann::json::parse("[1,2]"), r));
  EXPECT_FALSE(ApplyRunEvent(nlohmann::json::parse("not json", nullptr, false), r));

  // The run's own result stands when its process ended with that code.
  ApplyRunEnd(0, r);  // exit 0 as waitpid reports it
  EXPECT_EQ(r.outcome, "success");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(FleetReport, VersionNumbersReadAsTheTableShowsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"firmware":"4.7.0","loader":"1.2.0"})", "4.7.0 + Loader 1.2.0"},
      {R"({"firmware":"4.7.0","loader":null})", "4.7.0"},
      {R"({"firmware":null,"loader":"1.2.0"})", "? + Loader 1.2.0"},
      {"null", ""},
  };
  for (const auto& [versions, text] : cases)
    EXPECT_EQ(VersionNumbersText(nlohmann::json::parse(versions)), text) << versions;
}

TEST(FleetReport, ARunThatDiesWithoutItsResultCountsAsFailed) {
  struct Case {
    std::string outcome;  // of the run's result event, empty: none came
    int exitCode;         // of the result event
    int status;           // as waitpid gives it
    std::string reasonHas;
  };
  const Case cases[] = {
      {"", -1, SIGKILL, "signal 9"},
      {"success", 0, SIGSEGV, "signal 11"},  // the result was printed, then it crashed
      {"", -1, 3 << 8, "exit code 3 and no result"},
      {"success", 0, 1 << 8, "exit code 1 against its result"},  // result and exit code differ
      {"failed", 134, 134 << 8, "exit code 134"},                // a code no run gives
  };
  for (const Case& c : cases) {
    TerminalReport r;
    r.outcome = c.outcome;
    r.exitCode = c.exitCode;
    ApplyRunEnd(c.status, r);
    EXPECT_EQ(r.outcome, "failed") << c.reasonHas;
    EXPECT_EQ(r.exitCode, 1) << c.reasonHas;
    EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
  }
}

TEST(FleetReport, TheWorstOutcomeGivesTheExitCode) {
  struct Case {
    std::vector<int> codes;
    int exitCode;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0}, {{0, 5, 0}, 5}, {{7, 3}, 3},  {{4, 130, 0}, 130}, {{130, 1}, 1},
      {{1, 9, 0}, 9}, {{10, 3}, 10},  {{4, 10}, 4}, {{0, 42}, 1},       {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<TerminalReport> reports;
    for (int code : c.codes) {
      TerminalReport r;
      r.exitCode = code;
      reports.push_back(r);
    }
    EXPECT_EQ(FleetExitCode(reports), c.exitCode) << ::testing::PrintToString(c.codes);
  }
  EXPECT_NE(FleetExitOrderText().find("9, 1, 130, 4, 10, 3, 5, 7, 6, 8, 2"), std::string::npos);
}

// The live block of a fleet: each line narrower than the terminal, the block lower than it
// (a terminal too low for every line gets a count of the others), at 80x24 and 200x50.
TEST(FleetView, TheLiveLinesFitTheTerminal) {
  std::vector<TerminalReport> reports(16);
  for (size_t i = 0; i < reports.size(); ++i) {
    reports[i].id = "00710" + std::to_string(10000 + i);
    reports[i].state = TerminalReport::State::Running;
    reports[i].part = "2/3";
    reports[i].phase = "download";
    reports[i].percent = 40;
  }
  reports[3].phase = "pin";
  struct Case {
    TerminalSize size;
    int lines;  // drawn
  };
  for (const Case& c : {Case{{80, 24}, 16}, Case{{200, 50}, 16}, Case{{40, 10}, 9}}) {
    std::FILE* out = std::tmpfile();
    FleetView view(false, false, out, out);
    view.SetTerminalSize(c.size);
    view.Begin(&reports);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
    std::fclose(out);
    int lines = 0;
    std::istringstream rows(text);
    for (std::string row; std::getline(rows, row);) {
      if (row.rfind("\r\x1b[2K", 0) != 0) continue;
      ++lines;
      EXPECT_LT(texts::DisplayWidth(row.substr(5)), static_cast<size_t>(c.size.columns)) << row;
    }
    EXPECT_EQ(lines, c.lines) << c.size.columns << "x" << c.size.rows;
    EXPECT_EQ(text.find("more") != std::string::npos, lines < 16);
  }
}

// A terminal ID and a text with escape sequences (a device string, a --device value) are
// printed as \xNN on each line of the fleet, its prefix included.
TEST(FleetView, TextsFromARunCannotMoveTheCursor) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  {
    FleetView view(false, false, out, out);
    TerminalReport report;
    report.id = "0071\x1b[2J";
    view.ErrorLine(report, "VESK 710\x1b]0;owned\x07 M\nGerät");
  }
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size), "0071\\x1B[2J: VESK 710\\x1B]0;owned\\x07 M\n0071\\x1B[2J: Gerät\n");
  std::free(buffer);
}

// The table at the end of a run on several terminals in each language: its headings, the
// results and the verdict line in the run's words, English as it always was; within 80
// columns when piped, the backups below the table when their column does not fit.
TEST(FleetView, TheEndTableSpeaksTheRunsLanguageWithin80Columns) {
  std::vector<TerminalReport> reports(2);
  reports[0].id = "0071000123";
  reports[0].state = TerminalReport::State::Ended;
  reports[0].outcome = "success";
  reports[0].exitCode = 0;
  reports[1].id = "0071000456";
  reports[1].state = TerminalReport::State::Ended;
  reports[1].outcome = "not started";
  reports[1].exitCode = 3;
  reports[1].ownReason = texts::FleetSentence{texts::FleetText::RunNotStarted, {"No such file or directory"}};
  reports[1].reason = reports[1].ownReason->In(texts::Language::English);
  const std::string backup = "/srv/backups/practice-a/" + std::string(40, 'b') + ".bak";
  struct Case {
    texts::Language language;
    bool backups;  // the first terminal's backup made
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {texts::Language::English,
       false,
       {"TERMINAL    BEFORE  AFTER  RESULT       BACKUPS  TIME",
        "0071000123  -       -      success      -        -",
        "0071000456  -       -      not started  -        -", "0071000456: " + reports[1].reason,
        "1 of 2 terminals verified."}},
      {texts::Language::English,
       true,
       {"TERMINAL    BEFORE  AFTER  RESULT       TIME", "0071000123  -       -      success      -",
        "0071000456  -       -      not started  -", "0071000123: Backups: " + backup,
        "0071000456: " + reports[1].reason, "1 of 2 terminals verified."}},
      {texts::Language::German,
       false,
       {"TERMINAL    VORHER  NACHHER  ERGEBNIS         SICHERUNGEN  ZEIT",
        "0071000123  -       -        erfolgreich      -            -",
        "0071000456  -       -        nicht gestartet  -            -",
        "0071000456: " + reports[1].ReasonIn(texts::Language::German), "1 von 2 Terminals überprüft."}},
      {texts::Language::French,
       true,
       {"TERMINAL    AVANT  APRÈS  RÉSULTAT      DURÉE", "0071000123  -      -      réussie       -",
        "0071000456  -      -      non démarrée  -", "0071000123: Sauvegardes: " + backup,
        "0071000456: " + reports[1].ReasonIn(texts::Language::French), "1 des 2 terminaux vérifiés."}},
  };
  for (const Case& c : cases) {
    reports[0].backups = c.backups ? std::vector<std::string>{backup} : std::vector<std::string>{};
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    {
      FleetView view(false, true, out, out, c.language);
      view.Begin(&reports);
      view.Finish(3, 0);
    }
    std::fclose(out);
    std::vector<std::string> lines;
    std::istringstream rows(std::string(buffer, size));
    for (std::string row; std::getline(rows, row);) {
      EXPECT_LE(texts::DisplayWidth(row), c.backups ? 200u : 80u) << row;
      lines.push_back(row);
    }
    std::free(buffer);
    EXPECT_EQ(lines, c.lines) << static_cast<int>(c.language) << " " << c.backups;
  }
  EXPECT_NE(reports[1].ReasonIn(texts::Language::German), reports[1].reason);
}

// What --all says of itself before any run starts: in the run's language as text, English
// words in JSON.
TEST(FleetView, TheFleetsOwnNotesInTheRunsLanguageAndJsonInEnglish) {
  const texts::FleetSentence dfu{texts::FleetText::DfuModeLeftAloneNote, {"0071000789"}};
  const texts::FleetSentence none{texts::FleetText::NoRunTimeTerminal, {}};
  for (const bool json : {false, true}) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    {
      FleetView view(json, false, out, out, texts::Language::German);
      view.Note(dfu);
      view.Stopped("terminal not found", none.In(texts::Language::English), 7,
                   none.In(texts::Language::German));
    }
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    if (json) {
      EXPECT_NE(
          text.find("\"text\":\"terminal 0071000789 is in DFU mode and is left alone; zozi-upgrade --cli "
                    "--reset-terminal 0071000789 returns it to run-time mode\""),
          std::string::npos)
          << text;
      EXPECT_NE(text.find("\"reason\":\"no terminal in run-time mode is attached\""), std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text,
                "zozi-upgrade: Terminal 0071000789 ist im DFU-Modus und wird ausgelassen; zozi-upgrade --cli "
                "--reset-terminal 0071000789 bringt es in den Betriebsmodus zurück\n"
                "zozi-upgrade: kein Terminal im Betriebsmodus ist angeschlossen\n");
    }
  }
}

}  // namespace
