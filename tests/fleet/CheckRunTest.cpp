// zozi-upgrade --check on simulated terminals: it says what the installation would do and
// ends with the code the installation ends with, and it writes nothing (no call that changes a
// terminal, no attempt in the history).
#include "cli/CliCheckTexts.h"
#include "cli/CliList.h"
#include "cli/CliWording.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "fleet/CliCheck.h"
#include "fleet/ProgramRun.h"
#include "package/PackageKeys.h"

namespace {

using namespace fleet_test;

// One terminal and command line, with what both the check and the real installation must end with.
struct CheckCase {
  const char* name;
  json terminal;  // replaces keys of the fast 710 terminal
  // Added after --device and its ID, for the check and for the installation alike.
  std::vector<std::string> args;
  int exitCode;
  const char* verdicts;  // of the three parts, one letter each: i install, r refused, - not reached
};

// The rows use this for a terminal that cannot give a backup. It must be defined before kCases,
// which copies it during start-up; in one source file such objects are initialised in the order of
// their definition.
const json kNoUpload = {{"dfuAttributes", 13}};
// Exit code and letters are separate findings. A backup that cannot be made ends with 3 although
// all parts read "iii", and a refused first part leaves the other two unreached, "r--". The empty
// string expects no part verdicts at all.
const CheckCase kCases[] = {
    {"fits", json::object(), {}, 0, "iii"},
    {"fits with a backup", json::object(), {"--backup", "b/t.bak"}, 0, "iii"},
    {"no backup possible", kNoUpload, {"--backup", "b/t.bak"}, 3, "iii"},
    {"no backup possible, allowed", kNoUpload, {"--backup", "b/t.bak", "--no-backup-ok"}, 0, "iii"},
    {"no backup asked of a terminal that cannot make one", kNoUpload, {}, 0, "iii"},
    {"backup into a folder that is not there", json::object(), {"--backup", "b/missing/t.bak"}, 3, "iii"},
    {"firmware not supported",
     {{"fw", "4.6.0"}, {"description", "VESK 710 M online KVRAX RTM V 4.6.0 V.1.3.0"}},
     {},
     3,
     "r--"},
    {"part meant for another device number", {{"deviceNumber", 54321}}, {}, 3, "r--"},
    {"another model",
     {{"model", 720}, {"description", "VESK 720 M online KVRAX RTM V 4.7.0 V.1.3.0"}},
     {},
     5,
     ""},
    // The package page checks the model the product text names, each part the library's.
    {"library reports another model than its product text", {{"model", 720}}, {}, 3, "r--"},
};

// The parameter is added here and not in FleetRun, because plain TEST_F tests use that fixture
// too.
class CheckRun : public FleetRun, public testing::WithParamInterface<CheckCase> {};

// The check has to run first: the installation at the end may write the very history, logs and
// backups whose absence is tested before it.
TEST_P(CheckRun, SaysWhatTheInstallationWouldDoAndWritesNothing) {
  const CheckCase& c = GetParam();
  WriteTerminals({FastTerminal("0071000101", c.terminal)});
  std::vector<std::string> args = {"--device", "0071000101"};
  args.insert(args.end(), c.args.begin(), c.args.end());

  // A copy, so that args stays free of --check for the installation below.
  std::vector<std::string> check = args;
  check.insert(check.end(), {"--check", "--json"});
  ASSERT_EQ(Run(check), c.exitCode) << output << errors;
  const std::vector<json> lines = JsonLines(output);
  // One terminal gives exactly two lines, the verdict and the closing result; both must carry the
  // exit code.
  ASSERT_EQ(lines.size(), 2u) << output;
  const json& verdict = lines.front();
  EXPECT_EQ(verdict["event"], "check");
  EXPECT_EQ(verdict["exitCode"], c.exitCode);
  // Folds the part verdicts into the notation of the table: "refused" followed by two parts with
  // any other verdict than "install" or "refused" gives "r--".
  std::string letters;
  for (const json& part : verdict["parts"])
    letters += part["verdict"] == "install" ? 'i' : part["verdict"] == "refused" ? 'r' : '-';
  EXPECT_EQ(letters, c.verdicts) << verdict;
  // States whether the terminal can give a backup, not whether one was asked for: false is
  // expected for each row that sets dfuAttributes, even the one without --backup.
  EXPECT_EQ(verdict["backup"], c.terminal.contains("dfuAttributes") ? json(false) : json(true));
  EXPECT_EQ(lines.back()["event"], "result");
  EXPECT_EQ(lines.back()["exitCode"], c.exitCode);
  // Nothing recorded, nothing logged, no backup made.
  EXPECT_FALSE(fs::exists(dir / "state/zozi-upgrade/history.db"));
  EXPECT_FALSE(fs::exists(dir / "state/zozi-upgrade/logs"));
  // is_empty throws if the folder does not exist, so this also relies on "b" having been set up
  // for the test.
  EXPECT_TRUE(fs::is_empty(dir / "b"));

  // The installation itself ends with the same code.
  args.push_back("--json");
  EXPECT_EQ(Run(args), c.exitCode) << output << errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names must differ. "no backup possible, allowed" becomes
                           // "no_backup_possible__allowed", the comma and the blank each giving
                           // one underscore.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(FleetRun, CheckOfSeveralTerminalsEndsWithTheWorstCodeAndCallsNothingThatWrites) {
  // The first terminal fits, the second cannot give the backup asked for, and the third has a
  // device number the part is not meant for. That makes 1 of 3 installable and 3 the worst code.
  const std::vector<json> terminals = {FastTerminal("0071000101"), FastTerminal("0071000102", kNoUpload),
                                       FastTerminal("0071000103", {{"deviceNumber", 54321}})};
  WriteTerminals(terminals);
  // Through the program: one verdict per terminal, the worst code.
  ASSERT_EQ(Run({"--check", "--all", "--backup", "b/{id}.bak"}), 3) << output << errors;
  EXPECT_NE(output.find("Check of terminal 0071000101"), std::string::npos) << output;
  EXPECT_NE(output.find("Check: 1 of 3 terminal(s) would be installed; exit code 3"), std::string::npos)
      << output;

  // In the process: every call the check makes, none of them one that changes a terminal.
  std::string keyFile, publicKeyFile, error;
  // The check below runs inside the test process, which needs the package keys configured before
  // it can read the package. They are cleared again after the check so that later tests do not
  // inherit them.
  ASSERT_TRUE(WriteScenarioKeyFiles(dir.string(), &keyFile, &publicKeyFile, &error)) << error;
  ASSERT_TRUE(ConfigurePackageKeys(keyFile, publicKeyFile, &error)) << error;
  // Declared before the simulation that is given it, so it is destroyed after it.
  SteadyClock clock;
  std::unique_ptr<SimDeviceLibrary> sim =
      CreateSimDeviceLibrary(json{{"terminals", terminals}}, clock, &error);
  ASSERT_TRUE(sim) << error;
  std::vector<std::string> calls;
  // Sits between the check and the simulation and keeps only the names of the calls.
  RecordingDeviceLibrary recorded(*sim, [&](const LibraryCall& call) { calls.push_back(call.name); });
  // The same selection, package and backup pattern as the command line above, so the same code 3
  // is expected.
  CheckRequest request;
  request.all = true;
  request.package = (dir / "VESK710M_CrossCert_V1.2.3.ppu").string();
  request.backup = (dir / "b/{id}.bak").string();
  request.json = true;
  // A temporary file takes both the output and the errors; nothing reads it, and it disappears
  // when closed.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RunCheck(request, recorded, WizardSettings{}, texts::Language::English, out, out), 3);
  std::fclose(out);
  ClearPackageKeys();
  // Without this the loop below would pass if no call had been recorded.
  EXPECT_FALSE(calls.empty());
  // A list of permitted calls, not of forbidden ones: a call newly made by the check fails here
  // until someone has decided that it changes nothing.
  for (const std::string& name : calls)
    EXPECT_TRUE(name == "ListVESKDevices" || name == "GetwBCDDeviceFWVersion" || name == "GetDFUAttributes")
        << name;
}

// The check's lines and --list's table in the run's language, with no text of another
// language's tables.
TEST_F(FleetRun, CheckAndListSpeakTheRunsLanguage) {
  // The second terminal does not fit, so the text also holds a refusal and each run ends with 3.
  WriteTerminals({FastTerminal("0071000101"), FastTerminal("0071000102", {{"deviceNumber", 54321}})});
  const struct {
    const char* id;
    texts::Language language;
    const char* listHeading;
  } languages[] = {{"0409", texts::Language::English, "ID                MODEL"},
                   {"0407", texts::Language::German, "KENNUNG           MODELL"},
                   {"040C", texts::Language::French, "ID                MODÈLE"}};
  for (const auto& l : languages) {
    ::setenv("ZOZI_LANGUAGE_ID", l.id, 1);
    EXPECT_EQ(Run({"--check", "--all"}), 3) << output << errors;
    const std::string text = output + errors;
    // Only the first eight bytes of the text are looked for, so whatever follows them may differ
    // in the output.
    EXPECT_NE(text.find(CheckOwnTexts(l.language).front().substr(0, 8)), std::string::npos) << text;

    std::string error;
    SteadyClock clock;
    // Reads back the file written above, so the list shows the same terminals as the check.
    json terminals = json::parse(Slurp(dir / "terminals.json"));
    std::unique_ptr<SimDeviceLibrary> sim = CreateSimDeviceLibrary(terminals, clock, &error);
    ASSERT_TRUE(sim) << error;
    std::FILE* out = std::tmpfile();
    // None of these arguments changes from round to round; what differs is the language ID set in
    // the environment above, so that has to be set first.
    ASSERT_EQ(ListAttachedTerminals(*sim, WizardSettings{}, false, out, out), 0);
    // Needed between writing and reading the same stream, and it puts the reading at the start.
    std::rewind(out);
    std::string list;
    // ch is an int so that EOF stays distinct from a byte of 0xFF; the bytes are taken as they
    // are, which keeps the È of the French heading whole.
    for (int ch; (ch = std::fgetc(out)) != EOF;) list += static_cast<char>(ch);
    std::fclose(out);
    // rfind from position 0 matches only at the very start, so the heading must be the first thing
    // printed.
    EXPECT_EQ(list.rfind(l.listHeading, 0), 0u) << list;

    // Texts that are the same in two languages are in both tables. They are left out of the
    // comparison below, as finding one says nothing about the language.
    const std::vector<std::string> own = CliOwnTexts(l.language);
    for (const auto& other : languages) {
      if (other.language == l.language) continue;
      for (const std::string& foreign : CliOwnTexts(other.language))
        if (std::find(own.begin(), own.end(), foreign) == own.end()) {
          EXPECT_EQ(text.find(foreign), std::string::npos) << l.id << ": " << foreign << "\n" << text;
        }
    }
  }
  ::unsetenv("ZOZI_LANGUAGE_ID");
}

}  // namespace
