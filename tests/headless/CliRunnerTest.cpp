// The unattended run against simulated terminals: every part of a package, the end of
// every run by itself, exit codes and what goes to standard output and standard error.
// The simulator and the run share a virtual clock that moves whenever the run waits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "cli/CliList.h"
#include "cli/CliRunner.h"
#include "cli/CliWording.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "install/HistoryFile.h"
#include "scenario/ScenarioPackages.h"
#include "scenario/VirtualClock.h"
#include "support/DemoPackageSpec.h"
#include "support/FakeDialogHost.h"
#include "texts/TextWrap.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using nlohmann::json;

json Terminal(const json& extra = json::object()) {
  return test_packages::Terminal710("0071000456", 500, extra);
}

using test_packages::Part;
using test_packages::ThreeParts;

// The package for terminals at another firmware version.
json ForFirmware(const std::string& version) {
  json package = ThreeParts();
  package["firmwareVersions"] = {version};
  return package;
}

// The firmware part names no device number: no terminal in run-time mode takes it.
json NumberlessFirmware() {
  json package = ThreeParts();
  package["parts"][2]["deviceNumber"] = 0;
  return package;
}

std::string Slurp(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

struct CliCase {
  std::string name;
  json terminal;
  json package;        // null: no package file at all
  std::string backup;  // --backup
  int exitCode;
  int starts;           // installations started
  uint64_t maxSeconds;  // the run ended by itself within this virtual time
  std::string stderrHas;
};

class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(UseScenarioKeys(&error)) << error;
    const char* tmp = std::getenv("ZOZI_TEST_TMP");
    dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    out = std::tmpfile();
    err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out);
    std::fclose(err);
    std::filesystem::remove_all(dir);
  }

  std::string WritePackage(const json& spec) {
    const std::string name = "VESK710M_CrossCert_V1.2.3.ppu";
    std::string bytes, error;
    EXPECT_TRUE(BuildScenarioPackage(spec, name, &bytes, &error)) << error;
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }

  int Run(const json& simulator, CliOptions options, CliBounds bounds = DefaultCliBounds()) {
    std::string error;
    sim = CreateSimDeviceLibrary(simulator, clock, &error);
    EXPECT_TRUE(sim) << error;
    starts = 0;
    backups.clear();
    library = std::make_unique<RecordingDeviceLibrary>(*sim, [this](const LibraryCall& call) {
      if (call.name != "RAVDeviceFirmwareUpgrade" || call.result != 0) return;
      ++starts;
      backups.push_back(call.args["backup"].is_null() ? "" : call.args["backup"].get<std::string>());
    });
    CliIo io;
    io.out = out;
    io.err = err;
    io.bounds = bounds;
    io.watchdog = false;
    io.columns = columns;
    io.wait = [this](int, int ms) {
      clock.Set(clock.NowMs() + static_cast<uint64_t>(ms));
      if (onWait) onWait();
    };
    WizardSettings settings;
    settings.makerUsbVendorId = "vid_2ab7";
    settings.historyFile = historyFile;
    settings.historyVia = "cli";
    return RunCli(options, *library, clock, settings, io);
  }

  std::filesystem::path dir;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  VirtualClock clock;
  std::unique_ptr<SimDeviceLibrary> sim;
  std::unique_ptr<RecordingDeviceLibrary> library;
  int starts = 0;
  std::vector<std::string> backups;  // the backup path of every start
  std::function<void()> onWait;
  std::string historyFile;
  int columns = 0;  // the bar as on a terminal this wide
};

TEST_F(CliRun, EveryRunEndsByItselfWithItsExitCode) {
  const json busy = {{"statusScript", {{{"phase", 1}, {"percent", 40}}}}};
  const json pinForever = {{"statusScript", {{{"phase", 4}, {"status", 128}}}}};
  const CliCase cases[] = {
      // A terminal that can upload: the backup page comes back before every further part.
      {"three parts with backups", Terminal(), ThreeParts(), "backup.bak", kCliSuccess, 3, 120, ""},
      {"three parts without backup", Terminal(), ThreeParts(), "", kCliSuccess, 3, 120, ""},
      {"three parts, no upload", Terminal({{"dfuAttributes", 13}}), ThreeParts(), "", kCliSuccess, 3, 120,
       ""},
      {"endless busy", Terminal(busy), ThreeParts(), "", kCliTimedOut, 1, 200, "no progress for 150 s"},
      {"PIN never entered", Terminal(pinForever), ThreeParts(), "", kCliTimedOut, 1, 700,
       "waiting for the PIN"},
      {"no package file", Terminal(), nullptr, "", kCliNoFile, 0, 1, "No such file"},
      {"damaged package", Terminal(), json{{"flipByte", {{"trailer", 511}}}}, "", kCliPackageRefused, 0, 1,
       "package refused"},
      {"terminal not attached", Terminal({{"attached", false}}), ThreeParts(), "", kCliNoTerminal, 0, 5,
       "0071000456 is not attached"},
      // A refused start says on stderr which check refused it, not only in the wizard's box.
      {"firmware part for device number 0", Terminal(), NumberlessFirmware(), "", kCliNotStarted, 0, 5,
       "part 1/3 was not started: the firmware part is not meant for this terminal: its device number "
       "differs from the terminal's (or is 0), and the terminal is not in DFU mode at the part's firmware "
       "version (the part names device number 0, the terminal has 12345)"},
      {"firmware not supported", Terminal(), ForFirmware("4.6.0"), "", kCliNotStarted, 0, 5,
       "part 1/3 was not started: the terminal's firmware version is not among the catalog's"},
      // In DFU mode with a loader that states no versions: said plainly, nothing started.
      {"DFU loader tells no versions",
       Terminal({{"inDfuMode", true}, {"dfuDescription", "VESK 710 M KVRAX DFU"}}), ThreeParts(), "",
       kCliNotStarted, 0, 5, "runs its DFU loader, which tells neither"},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string path = (dir / "missing.ppu").string();
    if (!c.package.is_null()) {
      json spec = c.package;
      if (!spec.contains("parts")) spec.update(ThreeParts());
      path = WritePackage(spec);
    }
    CliOptions options{"0071000456", path, c.backup.empty() ? "" : (dir / c.backup).string(), false};
    clock.Set(0);
    const int code = Run({{"terminals", {c.terminal}}}, options);
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(starts, c.starts);
    const std::string output = Slurp(out);
    if (!c.backup.empty()) {
      // The chosen file, then free names beside it; the output names each part's file.
      const std::vector<std::string> names{dir / "backup.bak", dir / "backup-2.bak", dir / "backup-3.bak"};
      EXPECT_EQ(backups, names);
      for (size_t part = 0; part < names.size(); ++part) {
        const std::string line =
            "\nbackup before part " + std::to_string(part + 1) + "/3: " + names[part] + "\n";
        EXPECT_NE(output.find(line), std::string::npos) << line << " missing in\n" << output;
      }
      // Each part's line comes after the result of the part before it.
      for (const char* later : {"2/3", "3/3"}) {
        const size_t header = output.find(std::string("\npart ") + later + "\n");
        EXPECT_EQ(output.find(std::string("\npart ") + later + "\n", header + 1), std::string::npos)
            << output;
        EXPECT_LT(output.find(std::string("Part ") + (later[0] == '2' ? "1/3" : "2/3")), header) << output;
      }
    } else {
      EXPECT_EQ(output.find("backup before"), std::string::npos) << output;
    }
    for (const std::string& b : backups) EXPECT_EQ(b.empty(), c.backup.empty());
    EXPECT_LE(clock.NowMs(), c.maxSeconds * 1000);
    const std::string errors = Slurp(err);
    if (!c.stderrHas.empty()) {
      EXPECT_NE(errors.find(c.stderrHas), std::string::npos) << errors;
    }
    if (c.exitCode == kCliSuccess) {
      EXPECT_EQ(errors, "");
    }
    EXPECT_NE(output.find("Result: "), std::string::npos);
    TearDown();
  }
  SetUp();
}

// --list says of each terminal whether a backup can be made and whether it can be opened;
// one the system refuses is listed with the reason and what to do, on standard error.
TEST_F(CliRun, ListShowsBackupAndAccessOfEveryTerminal) {
  std::string error;
  sim = CreateSimDeviceLibrary({{"terminals",
                                 {Terminal(), Terminal({{"id", "0071000789"}, {"dfuAttributes", 13}}),
                                  Terminal({{"id", "0071000999"}, {"access", "no rights"}})}}},
                               clock, &error);
  ASSERT_TRUE(sim) << error;
  WizardSettings settings;
  ASSERT_EQ(ListAttachedTerminals(*sim, settings, false, out, err), 0);
  const std::string text = Slurp(out);
  const struct {
    const char* id;
    const char* backupAndAccess;
  } rows[] = {{"0071000456", "yes     yes"}, {"0071000789", "no      yes"}, {"0071000999", "yes     no"}};
  EXPECT_NE(text.find("BACKUP  ACCESS"), std::string::npos) << text;
  for (const auto& row : rows) {
    const size_t line = text.find(row.id);
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.substr(line, text.find('\n', line) - line).find(row.backupAndAccess), std::string::npos)
        << row.id << "\n"
        << text;
  }
  const std::string errors = Slurp(err);
  EXPECT_EQ(errors.find("0071000456"), std::string::npos) << errors;
  EXPECT_NE(errors.find("zozi-upgrade: 0071000999: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("docs/real-terminals.md"), std::string::npos) << errors;

  std::FILE* jsonOut = std::tmpfile();
  ASSERT_EQ(ListAttachedTerminals(*sim, settings, true, jsonOut, err), 0);
  const json listed = json::parse(Slurp(jsonOut));
  std::fclose(jsonOut);
  ASSERT_EQ(listed["terminals"].size(), 3u);
  EXPECT_EQ(listed["terminals"][1]["backup"], false);
  EXPECT_EQ(listed["terminals"][2]["access"], false);
  EXPECT_TRUE(listed["terminals"][2]["accessProblem"].is_string());
  EXPECT_TRUE(listed["terminals"][0]["accessProblem"].is_null());
}

// --quiet leaves only what a script needs: the problems on standard error and the result
// line; the same run without it prints its welcome, notices and progress.
TEST_F(CliRun, QuietPrintsOnlyProblemsAndTheResult) {
  const struct {
    const char* what;
    json package;
    std::string out;       // standard output: one line that begins so
    const char* errorHas;  // none: standard error stays empty
  } cases[] = {
      {"installed", ThreeParts(), "Result: success, terminal 0071000456, versions 4.7.0", nullptr},
      {"refused", NumberlessFirmware(), "Result: not started, terminal 0071000456, versions 4.7.0",
       "device number 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CliOptions options{.device = "0071000456", .package = WritePackage(c.package), .quiet = true};
    clock.Set(0);
    Run({{"terminals", {Terminal()}}}, options);
    const std::string text = Slurp(out);
    EXPECT_EQ(text.rfind(c.out, 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    const std::string errors = Slurp(err);
    if (c.errorHas == nullptr) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(c.errorHas), std::string::npos) << errors;
    }
    TearDown();
  }
  SetUp();
}

// The same run in JSON: every event has its time, part and phase, the percentage is the
// one in the text beside it, and a notification names the terminal by ID and bus path.
TEST_F(CliRun, JsonEventsCarryTimePartPhaseAndTheTerminalsBusPath) {
  const std::string path = WritePackage(ThreeParts());
  CliOptions options{"0071000456", path, (dir / "backup.bak").string(), true};
  ASSERT_EQ(Run({{"terminals", {Terminal()}}}, options), kCliSuccess);
  std::istringstream lines(Slurp(out));
  std::string line;
  std::set<std::string> parts, phases;
  std::map<std::string, std::string> backupFiles;  // part: file
  int progress = 0, notifications = 0;
  json last;
  while (std::getline(lines, line)) {
    last = json::parse(line);
    ASSERT_TRUE(last.contains("time") && last.contains("part") && last.contains("phase")) << line;
    EXPECT_EQ(last["time"].get<std::string>().size(), 24u) << line;
    if (last["part"].is_string()) parts.insert(last["part"]);
    phases.insert(last["phase"].get<std::string>());
    if (last["event"] == "progress") {
      ++progress;
      const std::string text = last["text"];
      if (last["percent"].is_null()) {
        EXPECT_EQ(text.rfind("Upload: ", 0), 0u) << line;
      } else {
        const std::string number = ": " + std::to_string(last["percent"].get<int>());
        EXPECT_TRUE(text.find(number + " %") != std::string::npos ||
                    text.find(number + "%") != std::string::npos)
            << line;
      }
    }
    if (last["event"] == "backup") backupFiles[last["part"]] = last["file"];
    if (last["event"] == "call" && last["name"] == "ConfigurationChange") {
      ++notifications;
      EXPECT_EQ(last["args"]["terminal"], "0071000456") << line;
      EXPECT_EQ(last["args"]["bus"], "sim-1") << line;
      EXPECT_FALSE(last["args"].contains("name")) << line;
    }
  }
  EXPECT_EQ(parts, (std::set<std::string>{"1/3", "2/3", "3/3"}));
  const std::map<std::string, std::string> expectedBackups{
      {"1/3", dir / "backup.bak"}, {"2/3", dir / "backup-2.bak"}, {"3/3", dir / "backup-3.bak"}};
  EXPECT_EQ(backupFiles, expectedBackups);
  for (const char* phase : {"start", "initialisation", "upload", "download", "verification", "end"})
    EXPECT_EQ(phases.count(phase), 1u) << phase;
  EXPECT_GT(progress, 10);
  EXPECT_GT(notifications, 0);
  EXPECT_EQ(last["event"], "result");
  EXPECT_EQ(last["exitCode"], 0);
  EXPECT_EQ(Slurp(err), "");
}

// Piped output: a progress line per 10 % or per second, each notice once.
TEST_F(CliRun, PipedProgressIsThrottledAndNoticesArePrintedOnce) {
  const std::string path = WritePackage(ThreeParts());
  CliOptions options{"0071000456", path, "", false};
  ASSERT_EQ(Run({{"terminals", {Terminal({{"dfuAttributes", 13}})}}}, options), kCliSuccess);
  const std::string text = Slurp(out);
  size_t downloads = 0;
  for (size_t at = text.find("Download: "); at != std::string::npos; at = text.find("Download: ", at + 1))
    ++downloads;
  EXPECT_GE(downloads, 3u * 10u);
  EXPECT_LE(downloads, 3u * 16u) << text;  // 0, 10, ..., 100 and the odd slow second
  std::istringstream lines(text);
  std::string line, previous;
  while (std::getline(lines, line)) {
    const bool progressLine = line.rfind("Download", 0) == 0 || line.rfind("Manifest", 0) == 0;
    if (!line.empty() && !progressLine) {
      EXPECT_NE(line, previous);
    }
    previous = line;
  }
}

// On a terminal the bar is redrawn in place: no drawn line reaches the last column, where
// the terminal would wrap it and each redraw would land on a new row.
TEST_F(CliRun, TheBarFitsTheTerminalsWidth) {
  const std::string path = WritePackage(ThreeParts());
  struct Case {
    int columns;
    size_t barWidth;  // of "[###...]" in a "Download: NN %" line
  };
  for (const Case& c : {Case{80, 40}, Case{200, 40}, Case{40, 20}, Case{20, 0}}) {
    columns = c.columns;
    std::fclose(out);
    out = std::tmpfile();
    CliOptions options{"0071000456", path, "", false};
    ASSERT_EQ(Run({{"terminals", {Terminal()}}}, options), kCliSuccess) << c.columns;
    const std::string text = Slurp(out);
    size_t bars = 0;
    std::string row;
    std::istringstream rows(text);
    while (std::getline(rows, row)) {
      std::istringstream drawn(row);
      for (std::string line; std::getline(drawn, line, '\r');) {
        if (line.find("Download: ") == std::string::npos) continue;
        ++bars;
        EXPECT_LT(texts::DisplayWidth(line), static_cast<size_t>(c.columns)) << line;
        const size_t close = line.find("] ");
        EXPECT_EQ(close == std::string::npos ? 0 : close - 1, c.barWidth) << line;
      }
    }
    EXPECT_GE(bars, 3u) << text;
  }
}

// The command line's own lines follow the wizard's language: no text of another language's
// table reaches the output, the result line names terminal, versions and backups, and a
// failure is followed by the next step.
TEST_F(CliRun, TheOwnLinesFollowTheLanguage) {
  const struct {
    const char* id;
    texts::Language language;
  } languages[] = {{"0409", texts::Language::English},
                   {"0407", texts::Language::German},
                   {"040C", texts::Language::French}};
  for (const auto& l : languages) {
    ::setenv("ZOZI_LANGUAGE_ID", l.id, 1);
    const std::vector<std::string> own = CliOwnTexts(l.language);
    json forModel720 = ThreeParts();
    forModel720["terminalType"] = "720";
    for (const auto& [package, code] :
         {std::pair{ThreeParts(), kCliSuccess}, std::pair{ForFirmware("4.6.0"), kCliNotStarted},
          std::pair{forModel720, kCliPackageRefused}}) {
      std::fclose(out);
      std::fclose(err);
      out = std::tmpfile();
      err = std::tmpfile();
      CliOptions options{"0071000456", WritePackage(package), "", false};
      ASSERT_EQ(Run({{"terminals", {Terminal()}}}, options), code) << l.id;
      const std::string text = Slurp(out) + Slurp(err);
      // Option names are no words of a language: --reset-terminal is the same in all three. The
      // reason of a refusal is said in the language too (the history keeps it in English).
      std::string words = text;
      for (size_t at = words.find("--reset-terminal"); at != std::string::npos;
           at = words.find("--reset-terminal"))
        words.replace(at, 16, "--reset");
      for (const auto& other : languages) {
        if (other.language == l.language) continue;
        for (const std::string& foreign : CliOwnTexts(other.language)) {
          if (std::find(own.begin(), own.end(), foreign) == own.end()) {
            EXPECT_EQ(words.find(foreign), std::string::npos) << l.id << ": " << foreign << "\n" << text;
          }
        }
      }
      const std::string result = CliLabelText(CliLabel::Result, l.language) + ": ";
      const size_t at = text.find(result);
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_NE(text.find("0071000456", at), std::string::npos) << text;
      EXPECT_NE(text.find(" -> ", at), std::string::npos) << text;
      // A success has no next step; every other end names one.
      if (code != kCliSuccess) {
        EXPECT_NE(text.find(CliNextStep(code, "0071000456", l.language)), std::string::npos) << text;
      }
      EXPECT_EQ(text.find("click"), std::string::npos) << text;
    }
  }
  ::unsetenv("ZOZI_LANGUAGE_ID");
}

// Every attempt is on record while the terminal is written and has its final record after:
// terminal, versions as numbers, package and digest, parts, backups.
TEST_F(CliRun, EveryAttemptIsRecordedBeforeAndAfterTheWriting) {
  historyFile = (dir / "state/history.db").string();
  const std::string path = WritePackage(ThreeParts());
  json during;
  onWait = [&] {
    if (starts == 1 && during.is_null())
      if (const auto records = ReadHistory(historyFile); !records.empty()) during = records.front();
  };
  ASSERT_EQ(Run({{"terminals", {Terminal()}}}, {"0071000456", path, (dir / "b.bak").string(), false}),
            kCliSuccess);
  onWait = nullptr;
  const json busy = {{"statusScript", {{{"phase", 1}, {"percent", 40}}}}};
  ASSERT_EQ(Run({{"terminals", {Terminal(busy)}}}, {"0071000456", path, "", false}), kCliTimedOut);
  const std::vector<json> lines = ReadHistory(historyFile);  // newest first
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(during["result"], "running") << during.dump();
  EXPECT_EQ(during["parts"][0]["result"], "started") << during.dump();
  EXPECT_EQ(during["attempt"], lines[1]["attempt"]);
  EXPECT_NE(lines[0]["attempt"], lines[1]["attempt"]);
  const json& ok = lines[1];
  EXPECT_EQ(ok["result"], "success");
  EXPECT_EQ(ok["via"], "cli");
  EXPECT_EQ(ok["terminal"], "0071000456");
  EXPECT_EQ(ok["model"], "710");
  EXPECT_EQ(ok["package"], "VESK710M_CrossCert_V1.2.3.ppu");
  EXPECT_EQ(ok["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(ok["versionBefore"], (json{{"firmware", "4.7.0"}, {"loader", "1.3.0"}}));
  EXPECT_EQ(ok["versionAfter"], (json{{"firmware", "4.7.1"}, {"loader", "1.3.0"}}));
  ASSERT_EQ(ok["parts"].size(), 3u);
  for (const json& part : ok["parts"]) EXPECT_EQ(part["result"], "written");
  EXPECT_EQ(ok["backups"], (json{dir / "b.bak", dir / "b-2.bak", dir / "b-3.bak"}));
  EXPECT_EQ(lines[0]["result"], "timed out");
  EXPECT_EQ(lines[0]["parts"][0]["result"], "started");
}

// What a run says and records matches what happened: a backup is named only once it exists,
// a refusal says why, and the JSON result names the terminal, its versions and the part that
// actually ran.
TEST_F(CliRun, OutcomesAndBackupsMatchTheFacts) {
  const json pinAborted = {{"pin", json::array({{{"status", 10}, {"ms", 500}}})}};
  const struct {
    std::string name;
    json terminal;
    std::string backup;    // --backup, relative to the scratch folder
    bool existing;         // the backup file is there before the run
    bool replace;          // --replace-backup
    bool noBackupOk;       // --no-backup-ok
    bool interruptAfter1;  // Ctrl-C while part 1 is written
    int exitCode;
    std::string outcome;
    json part;  // of the result
    std::vector<std::string> backupsRecorded;
    std::string reasonHas;
  } cases[] = {
      {"PIN aborted before the upload",
       Terminal(pinAborted),
       "b.bak",
       false,
       false,
       false,
       false,
       kCliFailed,
       "failed",
       "1/3",
       {},
       "status 10"},
      {"backup file exists",
       Terminal(),
       "b.bak",
       true,
       false,
       false,
       false,
       kCliUsage,
       "usage error",
       nullptr,
       {},
       "--replace-backup"},
      {"backup file replaced when asked",
       Terminal(),
       "b.bak",
       true,
       true,
       false,
       false,
       kCliSuccess,
       "success",
       "3/3",
       {"b.bak", "b-2.bak", "b-3.bak"},
       ""},
      {"backup asked, terminal cannot upload",
       Terminal({{"dfuAttributes", 13}}),
       "b.bak",
       false,
       false,
       false,
       false,
       kCliNotStarted,
       "not started",
       "1/3",
       {},
       "--no-backup-ok"},
      {"no backup accepted",
       Terminal({{"dfuAttributes", 13}}),
       "b.bak",
       false,
       false,
       true,
       false,
       kCliSuccess,
       "success",
       "3/3",
       {},
       ""},
      {"interrupted while part 1 is written",
       Terminal({{"dfuAttributes", 13}}),
       "",
       false,
       false,
       false,
       true,
       kCliInterrupted,
       "interrupted",
       "1/3",
       {},
       "1 of 3 parts were written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    historyFile = (dir / "history.db").string();
    const std::string path = WritePackage(ThreeParts());
    if (c.existing) std::ofstream(dir / c.backup) << "an earlier rollback image";
    CliOptions options{"0071000456", path,      c.backup.empty() ? "" : (dir / c.backup).string(),
                       true,         c.replace, c.noBackupOk};
    bool raised = false;
    uint64_t startedMs = 0;
    onWait = [&] {
      if (starts == 1 && startedMs == 0) startedMs = clock.NowMs();
      // The download runs from 1.1 s to 3.1 s after the start (earlier, the part is stopped).
      if (c.interruptAfter1 && !raised && starts == 1 && clock.NowMs() > startedMs + 1800) {
        // Raised while the first part is written; the run stops before the second.
        raised = true;
        std::raise(SIGINT);
      }
    };
    EXPECT_EQ(Run({{"terminals", {c.terminal}}}, options), c.exitCode);
    onWait = nullptr;
    std::istringstream lines(Slurp(out));
    json result;
    std::vector<std::string> announced;
    for (std::string line; std::getline(lines, line);) {
      result = json::parse(line);
      if (result["event"] == "backup") announced.push_back(result["file"]);
    }
    EXPECT_EQ(result["event"], "result");
    EXPECT_EQ(result["outcome"], c.outcome);
    EXPECT_EQ(result["part"], c.part);
    EXPECT_EQ(result["terminal"], "0071000456");
    if (c.exitCode != kCliSuccess) {
      EXPECT_NE(result.value("reason", "").find(c.reasonHas), std::string::npos) << result.dump();
    }
    if (c.exitCode != kCliUsage) {
      EXPECT_EQ(result["versionBefore"], (json{{"firmware", "4.7.0"}, {"loader", "1.3.0"}}));
    }
    if (c.exitCode == kCliNotStarted) {
      EXPECT_EQ(starts, 0) << "nothing is started";
    }
    std::vector<std::string> expected;
    for (const std::string& name : c.backupsRecorded) expected.push_back(dir / name);
    EXPECT_EQ(announced, expected);
    for (const std::string& file : expected) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    if (c.existing && !c.replace) {
      std::ifstream kept(dir / c.backup);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier rollback image");
    }
    const auto records = ReadHistory(historyFile);
    if (c.exitCode == kCliUsage) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0]["result"], c.outcome);
      EXPECT_EQ(records[0]["backups"], json(expected));
    }
    TearDown();
  }
  SetUp();
}

// The backup page's own refusal (the box ticked, no file chosen) is the window's business:
// the user stays on the page, and no attempt is recorded, not even when the wizard is left.
TEST_F(CliRun, TheBackupPagesOwnRefusalRecordsNoAttempt) {
  historyFile = (dir / "history.db").string();
  const std::string path = WritePackage(ThreeParts());
  std::string error;
  sim = CreateSimDeviceLibrary({{"terminals", {Terminal()}}}, clock, &error);
  ASSERT_TRUE(sim) << error;
  testing_support::FakeDialogHost host;
  WizardSettings settings;
  settings.makerUsbVendorId = "vid_2ab7";
  settings.historyFile = historyFile;
  settings.historyVia = "window";
  ZOZIUpgradeDlg dlg(host, *sim, settings);
  dlg.OnInitDialog();
  host.SelectRow(0);
  dlg.OnDeviceListItemChanged(true);
  dlg.OnNext();
  host.ComboAdd(ctl::kPackageCombo, path);
  host.ComboSelect(ctl::kPackageCombo, 0);
  dlg.OnPackageSelChange();
  dlg.OnNext();
  ASSERT_EQ(dlg.m_step, 2);
  host.SetChecked(ctl::kBackupCheck, true);
  dlg.OnBackupCheck();
  dlg.OnNext();
  EXPECT_EQ(dlg.m_step, 2) << "the page stays for another choice";
  EXPECT_FALSE(dlg.m_attempt.Ended());
  dlg.OnCancel();
  EXPECT_TRUE(ReadHistory(historyFile).empty()) << ReadHistory(historyFile).front().dump();
}

// A run killed while it writes a part leaves its `started` record: the history shows the
// attempt as one that ended without a result.
TEST_F(CliRun, ARunKilledMidPartLeavesItsStartedRecord) {
  historyFile = (dir / "history.db").string();
  const std::string path = WritePackage(ThreeParts());
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    onWait = [&] {
      if (starts == 2) ::kill(::getpid(), SIGKILL);
    };
    Run({{"terminals", {Terminal({{"dfuAttributes", 13}})}}}, {"0071000456", path, "", false});
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const auto records = ReadHistory(historyFile);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["result"], "program stopped");
  EXPECT_EQ(records[0]["terminal"], "0071000456");
  // Brought up to date at each part boundary: the part written and the one in progress.
  ASSERT_EQ(records[0]["parts"].size(), 2u) << records[0].dump();
  EXPECT_EQ(records[0]["parts"][0]["result"], "written") << records[0].dump();
}

// Ctrl-C while a part is written: said once, the part ends, no further part starts.
TEST_F(CliRun, AnInterruptDuringATransferStopsAfterThePart) {
  const std::string path = WritePackage(ThreeParts());
  bool raised = false;
  onWait = [&] {
    if (!raised && starts == 1 && clock.NowMs() > 2000) {
      raised = true;
      std::raise(SIGINT);
    }
  };
  const int code = Run({{"terminals", {Terminal({{"dfuAttributes", 13}})}}}, {"0071000456", path, "", false});
  EXPECT_EQ(code, kCliInterrupted);
  EXPECT_EQ(starts, 1);
  const std::string errors = Slurp(err);
  EXPECT_NE(errors.find("interrupted while part 1/3 is written"), std::string::npos) << errors;
  EXPECT_NE(errors.find("1 of 3 parts were written"), std::string::npos) << errors;
  EXPECT_NE(Slurp(out).find("Result: interrupted"), std::string::npos);
}

using CliRunDeathTest = CliRun;

// The watchdog ends a run whose library call never returns, and an interrupt before the
// terminal is written ends it at once.
TEST_F(CliRunDeathTest, TheWatchdogEndsWhatTheEventLoopCannot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = WritePackage(ThreeParts());
  auto runWith = [&](bool hang, bool interrupt) {
    std::string error;
    VirtualClock c;
    auto simLib = CreateSimDeviceLibrary(json{{"terminals", {Terminal({{"dfuAttributes", 13}})}}}, c, &error);
    RecordingDeviceLibrary lib(*simLib, [&](const LibraryCall& call) {
      if (hang && call.name == "RAVDeviceFirmwareUpgrade") std::this_thread::sleep_for(std::chrono::hours(1));
    });
    CliIo io;
    io.out = out;
    io.err = err;
    io.bounds.callMs = 500;
    io.bounds.findTerminalMs = 60000;
    io.wait = [&](int, int ms) {
      if (interrupt) std::raise(SIGINT), std::this_thread::sleep_for(std::chrono::milliseconds(300));
      c.Set(c.NowMs() + static_cast<uint64_t>(ms));
    };
    WizardSettings settings;
    std::exit(RunCli({interrupt ? "not-there" : "0071000456", path, "", false}, lib, c, settings, io));
  };
  EXPECT_EXIT(runWith(true, false), ::testing::ExitedWithCode(kCliTimedOut), "");
  EXPECT_EXIT(runWith(false, true), ::testing::ExitedWithCode(kCliInterrupted), "");
}

}  // namespace
