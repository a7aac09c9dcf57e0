// The window for several terminals over simulated terminals, each run a zozi-upgrade --cli
// --json of its own: a terminal unplugged mid-run fails alone; Stop during PIN prompts and
// downloads ends every run at its safe point with its record; a package that fits none of
// the ticked terminals cannot start and says why; refusals, stops and the fleet's own
// reasons are told in the window's language; the three languages fit the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "UiTestSupport.h"
#include "device/Clock.h"
#include "device/sim/SimDeviceLibrary.h"
#include "install/HistoryFile.h"
#include "package/PackageKeys.h"
#include "scenario/ScenarioPackages.h"
#include "support/DemoPackageSpec.h"
#include "ui/FleetWindow.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json Terminal(const std::string& id, int pinMs, int downloadMs) {
  return test_packages::Terminal710(id, pinMs,
                                    {{"timing",
                                      {{"initMs", 60},
                                       {"reenumerateMs", 20},
                                       {"downloadMs", downloadMs},
                                       {"holdAt100Ms", 60},
                                       {"restartMs", 60},
                                       {"settleMs", 10}}}});
}

class FleetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ZOZI_TEST_TMP");
    dir = fs::path(tmp ? tmp : "/tmp") / ("fleetwin-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "locks");
    // The runs inherit these: terminal locks and a history of this test's own.
    ::setenv("ZOZI_UPGRADE_LOCK_DIR", (dir / "locks").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    std::string keyFile, publicKeyFile, error;
    ASSERT_TRUE(WriteScenarioKeyFiles(dir.string(), &keyFile, &publicKeyFile, &error)) << error;
    ASSERT_TRUE(ConfigurePackageKeys(keyFile, publicKeyFile, &error)) << error;
    std::ofstream(dir / "zozi-upgrade.conf")
        << "DeviceBackend=sim\nSimulationFile=" << (dir / "terminals.json").string()
        << "\nPackageKeyFile=" << keyFile << "\nPackagePublicKeyFile=" << publicKeyFile
        << "\nMakerUsbVendorId=vid_2ab7\n";
    settings.makerUsbVendorId = "vid_2ab7";
    settings.historyFile = DefaultHistoryPath();
  }
  void TearDown() override {
    window.reset();
    library.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }

  void Write(const std::vector<json>& terminals, const json& package = test_packages::ThreeParts(),
             const json& events = json::array()) {
    std::string bytes, error;
    ASSERT_TRUE(BuildScenarioPackage(package, "VESK710M_CrossCert_V1.2.3.ppu", &bytes, &error)) << error;
    std::ofstream(dir / "VESK710M_CrossCert_V1.2.3.ppu", std::ios::binary) << bytes;
    std::ofstream(dir / "terminals.json") << json{{"terminals", terminals}, {"events", events}}.dump(2);
  }

  void Open(texts::Language language = texts::Language::English,
            const std::string& program = ZOZI_UPGRADE_PATH) {
    std::string error;
    library = LoadSimDeviceLibrary((dir / "terminals.json").string(), clock, &error);
    ASSERT_TRUE(library) << error;
    FleetWindowSetup setup;
    setup.request.all = true;
    setup.request.package = (dir / "VESK710M_CrossCert_V1.2.3.ppu").string();
    setup.request.commonArgs = {"--settings", (dir / "zozi-upgrade.conf").string(), "--via", "window"};
    setup.request.program = program;
    setup.historyFile = settings.historyFile;
    window = std::make_unique<FleetWindow>(*library, settings, setup, language);
    window->show();
  }

  // Runs the event loop until `done` holds; false when it did not within a minute.
  static bool LoopUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui_test::ProcessEventsFor(20);
    }
    return true;
  }

  std::map<std::string, const TerminalReport*> Reports() const {
    std::map<std::string, const TerminalReport*> reports;
    if (window->RunReports() != nullptr)
      for (const TerminalReport& r : *window->RunReports()) reports[r.id] = &r;
    return reports;
  }
  bool Ended() const { return window->CurrentStage() == FleetWindow::Stage::Ended; }
  // The history's records of this test, by terminal.
  std::map<std::string, json> Records() const {
    std::map<std::string, json> records;
    for (const json& r : ReadHistory(settings.historyFile)) records.emplace(r.value("terminal", ""), r);
    return records;
  }

  fs::path dir;
  SteadyClock clock;
  WizardSettings settings;
  std::unique_ptr<SimDeviceLibrary> library;
  std::unique_ptr<FleetWindow> window;
};

TEST_F(FleetWindowTest, ATerminalUnpluggedMidRunFailsAlone) {
  // Each run's simulator counts from its own start: the unplug falls into the first download.
  Write(
      {Terminal("0071000101", 60, 1500), Terminal("0071000102", 60, 1500), Terminal("0071000103", 60, 1500)},
      test_packages::ThreeParts(),
      json::array({{{"atMs", 900}, {"action", "unplug"}, {"terminal", "0071000102"}}}));
  Open();
  ASSERT_TRUE(window->StartButton()->isEnabled()) << window->Status()->text().toStdString();
  ASSERT_TRUE(window->StartRuns());
  // Its row says it failed as soon as its run ends, while the others go on.
  const std::vector<TerminalReport>& rows = *window->RunReports();
  const auto pulled =
      std::find_if(rows.begin(), rows.end(), [](const TerminalReport& r) { return r.id == "0071000102"; });
  ASSERT_NE(pulled, rows.end());
  ASSERT_TRUE(LoopUntil([&] { return pulled->state == TerminalReport::State::Ended; }));
  if (!Ended()) {
    const QString message = window->Table()->item(static_cast<int>(pulled - rows.begin()), 4)->text();
    EXPECT_TRUE(message.startsWith("failed")) << message.toStdString();
  }
  ASSERT_TRUE(LoopUntil([&] { return Ended(); }));
  // The end table says why, in its last column.
  const QString result = window->Table()->item(static_cast<int>(pulled - rows.begin()), 5)->text();
  EXPECT_TRUE(result.startsWith("failed: ")) << result.toStdString();
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& [id, report] : reports) {
    if (id == "0071000102") {
      EXPECT_NE(report->outcome, "success") << report->reason;
      EXPECT_NE(report->exitCode, 0);
      EXPECT_EQ(window->ExitCode(), report->exitCode);
    } else {
      EXPECT_EQ(report->outcome, "success") << id << ": " << report->reason;
    }
  }
  // The end table stays with a row per terminal.
  EXPECT_EQ(window->Table()->rowCount(), 3);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(FleetWindowTest, StopDuringPinPromptsAndDownloadsEndsEveryRunAtItsSafePoint) {
  // Two terminals wait for a PIN nobody enters, two write their first part slowly: those end
  // once the part is written.
  Write({Terminal("0071000201", 600000, 1500), Terminal("0071000202", 600000, 1500),
         Terminal("0071000203", 60, 6000), Terminal("0071000204", 60, 6000)});
  Open();
  ASSERT_TRUE(window->StartRuns());
  ASSERT_TRUE(LoopUntil([&] {
    const auto r = Reports();
    return r.at("0071000201")->phase == "pin" && r.at("0071000202")->phase == "pin" &&
           r.at("0071000203")->phase == "download" && r.at("0071000204")->phase == "download";
  }));
  // The PIN prompt stands in its row.
  bool prompted = false;
  for (int row = 0; row < window->Table()->rowCount(); ++row)
    prompted = prompted || window->Table()->item(row, 4)->text() == "Enter the PIN on terminal 0071000201";
  EXPECT_TRUE(prompted);

  int asked = 0;
  window->confirmStop = [&] { return ++asked, false; };  // No first: the runs go on
  window->close();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(window->CurrentStage(), FleetWindow::Stage::Running);
  window->confirmStop = [&] { return ++asked, true; };
  window->AskToStop();
  ASSERT_TRUE(LoopUntil([&] { return Ended(); }));
  EXPECT_EQ(window->ExitCode(), 130);
  const auto records = Records();
  for (const auto& [id, report] : Reports()) {
    EXPECT_EQ(report->outcome, "interrupted") << id << ": " << report->reason;
    EXPECT_FALSE(report->attempt.is_null()) << id;
    // Each run stopped within its first part, and its record says how it ended and where from.
    EXPECT_EQ(report->part, "1/3") << id;
    ASSERT_EQ(records.count(id), 1u) << id;
    EXPECT_EQ(records.at(id).value("via", ""), "window") << id;
    EXPECT_EQ(records.at(id).value("result", ""), "interrupted") << id;
  }
}

TEST_F(FleetWindowTest, APackageThatFitsNoneOfTheTickedCannotStartAndSaysWhy) {
  json package = test_packages::ThreeParts();
  package["firmwareVersions"] = {"4.6.0"};
  Write({Terminal("0071000301", 60, 150), Terminal("0071000302", 60, 150)}, package);
  Open();
  EXPECT_FALSE(window->StartButton()->isEnabled());
  EXPECT_FALSE(window->StartRuns());
  EXPECT_EQ(window->CurrentStage(), FleetWindow::Stage::Prepare);
  const std::string status = window->Status()->text().toStdString();
  EXPECT_NE(status.find("fits none of the ticked terminals"), std::string::npos) << status;
  EXPECT_NE(status.find("firmware 4.7.0 is not among the supported versions"), std::string::npos) << status;
  EXPECT_EQ(window->ExitCode(), 3);
}

TEST_F(FleetWindowTest, ARefusalAfterTheVerdictIsToldInTheWindowsLanguageAndKeptInEnglish) {
  Write({Terminal("0071000501", 60, 150), Terminal("0071000502", 60, 150)});
  Open(texts::Language::German);
  ASSERT_TRUE(window->StartButton()->isEnabled()) << window->Status()->text().toStdString();
  // Between the verdict and the start another firmware comes onto one terminal: its run
  // refuses the first part.
  json older = Terminal("0071000502", 60, 150);
  older["fw"] = "4.6.0";
  older["description"] = "VESK 710 M online KVRAX RTM V 4.6.0 V.1.3.0";
  std::ofstream(dir / "terminals.json")
      << json{{"terminals", {Terminal("0071000501", 60, 150), older}}, {"events", json::array()}}.dump(2);
  ASSERT_TRUE(window->StartRuns());
  ASSERT_TRUE(LoopUntil([&] { return Ended(); }));
  const auto reports = Reports();
  const TerminalReport& refused = *reports.at("0071000502");
  EXPECT_EQ(refused.outcome, "not started");
  // The event and the history keep the English sentence; the table says it in German.
  EXPECT_NE(refused.reason.find("part 1/3 was not started"), std::string::npos) << refused.reason;
  EXPECT_EQ(Records().at("0071000502").value("reason", ""), refused.reason);
  const int row = static_cast<int>(&refused - window->RunReports()->data());
  const std::string shown = window->Table()->item(row, 5)->text().toStdString();
  EXPECT_NE(shown.find("Teil 1/3 wurde nicht gestartet: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("(das Terminal hat Firmware "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("was not started"), std::string::npos) << shown;
}

TEST_F(FleetWindowTest, AStopIsToldInTheWindowsLanguageAndKeptInEnglish) {
  Write({Terminal("0071000801", 600000, 1500)});
  Open(texts::Language::German);
  ASSERT_TRUE(window->StartRuns());
  ASSERT_TRUE(LoopUntil([&] { return Reports().at("0071000801")->phase == "pin"; }));
  window->confirmStop = [] { return true; };
  window->AskToStop();
  ASSERT_TRUE(LoopUntil([&] { return Ended(); }));
  const TerminalReport& stopped = *Reports().at("0071000801");
  EXPECT_EQ(stopped.reason.rfind("stopped before part 1/3 changed the terminal", 0), 0u) << stopped.reason;
  EXPECT_EQ(Records().at("0071000801").value("reason", ""), stopped.reason);
  const std::string shown = window->Table()->item(0, 5)->text().toStdString();
  EXPECT_EQ(shown,
            "unterbrochen: angehalten, bevor Teil 1/3 das Terminal veränderte, das wieder seine Firmware "
            "ausführt: 0 von 3 Teilen wurden geschrieben");
}

TEST_F(FleetWindowTest, ABackupFolderThatIsNotThereIsRefusedInTheWindowsLanguage) {
  Write({Terminal("0071000701", 60, 150)});
  Open(texts::Language::German);
  window->FolderEdit()->setText(QString::fromStdString((dir / "missing").string()));
  EXPECT_FALSE(window->StartRuns());
  EXPECT_EQ(window->CurrentStage(), FleetWindow::Stage::Prepare);
  const std::string status = window->Status()->text().toStdString();
  EXPECT_EQ(status,
            "der Ordner " + (dir / "missing").string() + " für die Sicherung von 0071000701 existiert nicht");
}

TEST_F(FleetWindowTest, ARunWithoutItsResultIsToldInTheWindowsLanguage) {
  Write({Terminal("0071000601", 60, 150)});
  Open(texts::Language::French, (dir / "missing-program").string());
  ASSERT_TRUE(window->StartRuns());
  ASSERT_TRUE(LoopUntil([&] { return Ended(); }));
  const TerminalReport& lost = window->RunReports()->front();
  EXPECT_EQ(lost.reason.rfind("its run ended with exit code 127 and no result", 0), 0u) << lost.reason;
  const std::string shown = window->Table()->item(0, 5)->text().toStdString();
  EXPECT_NE(shown.find("son exécution s'est terminée avec le code de sortie 127 et sans résultat"),
            std::string::npos)
      << shown;
}

TEST_F(FleetWindowTest, TheThreeLanguagesFitAtTheDefaultSize) {
  Write({Terminal("0071000401", 60, 150), Terminal("0071000402", 60, 150)});
  for (texts::Language language :
       {texts::Language::English, texts::Language::German, texts::Language::French}) {
    Open(language);
    ui_test::ProcessEventsFor(0);
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->wordWrap()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      }
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->isVisible()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
      }
    }
    QHeaderView* header = window->Table()->horizontalHeader();
    const QFontMetrics metrics(header->font());
    for (int c = 0; c < header->count(); ++c) {
      const QString text = window->Table()->horizontalHeaderItem(c)->text();
      EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(text)) << text.toStdString();
    }
    // Every column of the terminals is within the window's width.
    EXPECT_LE(header->length(), window->Table()->viewport()->width() + 1);
    window.reset();
    library.reset();
  }
}

}  // namespace
