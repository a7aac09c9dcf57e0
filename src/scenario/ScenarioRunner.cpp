#include "scenario/ScenarioRunner.h"

#include <fstream>
#include <memory>

#include "device/DeviceNotification.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "install/InstallHistory.h"
#include "package/PackageKeys.h"
#include "scenario/ScenarioFiles.h"
#include "scenario/ScenarioPackages.h"
#include "scenario/ScriptHost.h"
#include "scenario/WizardMembers.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

uint16_t ParseLanguage(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<uint16_t>();
  if (value.is_string()) return static_cast<uint16_t>(std::stoul(value.get<std::string>(), nullptr, 0));
  return 0x0409;
}

WizardSettings ReadWizardSettings(const nlohmann::json& s) {
  WizardSettings settings;
  settings.supportPhoneNumber = s.value("SupportPhoneNumber", settings.supportPhoneNumber);
  settings.supportWebAddress = s.value("SupportWebAddress", settings.supportWebAddress);
  settings.makerUsbVendorId = s.value("MakerUsbVendorId", settings.makerUsbVendorId);
  return settings;
}

nlohmann::json CallEvent(const LibraryCall& call) {
  nlohmann::json e = {{"event", "call"}, {"name", call.name}, {"result", HexText(call.result)}};
  if (!call.args.empty()) e["args"] = call.args;
  nlohmann::json out = call.out;
  if (out.is_object()) out.erase("result");  // already in "result"
  if (!out.empty()) e["out"] = out;
  return e;
}

uint32_t EventType(const nlohmann::json& v) {
  if (v.is_number()) return v.get<uint32_t>();
  const std::string s = v.get<std::string>();
  if (s == "arrival") return kDbtDeviceArrival;
  if (s == "removal") return kDbtDeviceRemoveComplete;
  return static_cast<uint32_t>(std::stoul(s, nullptr, 0));
}

std::string InterfaceClass(const nlohmann::json& v) {
  const std::string s = v.is_string() ? v.get<std::string>() : "usb";
  if (s == "usb") return kGuidUsbDevice;
  if (s == "reader") return kGuidSmartCardReader;
  return s;
}

// Buttons a user can press by name; a hidden or disabled button cannot be pressed.
int ButtonId(const std::string& name) {
  if (name == "next") return ctl::kNext;
  if (name == "cancel") return ctl::kCancel;
  if (name == "finish") return ctl::kFinish;
  if (name == "search") return ctl::kSearch;
  if (name == "back") return ctl::kBack;
  return 0;
}

// Every number a scenario holds is a whole one (counts, ids, milliseconds, bytes). A
// fraction would be cut to a whole number where a step reads it, and one beyond the range
// of what it is read into has no defined value at all: such a scenario is refused.
std::string FirstFraction(const nlohmann::json& v, const std::string& at) {
  if (v.is_number_float()) return at.empty() ? "/" : at;
  if (v.is_object()) {
    for (const auto& [key, item] : v.items())
      if (std::string found = FirstFraction(item, at + "/" + key); !found.empty()) return found;
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i)
      if (std::string found = FirstFraction(v[i], at + "/" + std::to_string(i)); !found.empty()) return found;
  }
  return {};
}

class Player {
 public:
  Player(ScriptHost& host, ZOZIUpgradeDlg& dlg) : m_host(host), m_dlg(dlg) {}

  // Plays one step; false with `error` for a step the runner does not know.
  bool Play(const nlohmann::json& step, std::string* error) {
    if (step.contains("answer")) {
      QueuedAnswer a;
      a.answer = step["answer"] == "cancel" ? MsgAnswer::Cancel : MsgAnswer::Ok;
      a.openForMs = step.value("openFor", 0);
      m_host.QueueAnswer(a);
    } else if (step.contains("file")) {
      m_host.QueueFile(step["file"].is_null() ? std::nullopt
                                              : std::optional(step["file"].get<std::string>()));
    } else if (step.contains("select")) {
      const int row = step["select"].is_null() ? -1 : step["select"].get<int>();
      m_host.SelectRow(row < m_host.ListRowCount() ? row : -1);
      m_dlg.OnDeviceListItemChanged(row >= 0);
    } else if (step.contains("click")) {
      Click(step["click"].get<std::string>());
    } else if (step.contains("check")) {
      m_host.SetChecked(ctl::kBackupCheck, step["check"].get<bool>());
      if (Pressable(ctl::kBackupCheck, "check")) m_dlg.OnBackupCheck();
    } else if (step.contains("combo")) {
      const int id = step["combo"].get<int>();
      m_host.ComboSelect(id, step.value("index", -1));
      if (id == ctl::kPackageCombo) m_dlg.OnPackageSelChange();
      if (id == ctl::kBackupCombo) m_dlg.OnBackupSelChange();
    } else if (step.contains("wait")) {
      m_host.Advance(step["wait"].get<uint64_t>());
    } else if (step.contains("snapshot")) {
      std::vector<int> ids;
      if (step["snapshot"].is_array()) ids = step["snapshot"].get<std::vector<int>>();
      m_host.Record(m_host.Snapshot(ids));
    } else if (step.contains("notify")) {
      const nlohmann::json& n = step["notify"];
      DeviceEvent e;
      e.type = EventType(n.value("event", nlohmann::json("arrival")));
      e.record = MakeInterfaceRecord(InterfaceClass(n.value("class", nlohmann::json("usb"))),
                                     n.value("name", ""), n.value("deviceType", kDbtDevtypDeviceInterface));
      m_host.DeliverDeviceEvent(e);
    } else if (step.contains("about")) {
      m_host.Record({{"event", "syscommand"}, {"id", ctl::kCmdAbout}});
      m_dlg.OnSysCommand(ctl::kCmdAbout);
    } else if (step.contains("rowMenu")) {
      // The terminal list's context menu on a row: its entry, and choosing it when there is one.
      const int row = step["rowMenu"].get<int>();
      const std::string entry = m_dlg.ResetMenuText(row);
      m_host.Record({{"event", "rowmenu"}, {"row", row}, {"entry", entry}});
      if (!entry.empty()) m_dlg.OnResetTerminal(row);
    } else if (step.contains("stop")) {
      // The close box pressed while Cancel is disabled ("close"), or a stop signal ("signal").
      const std::string how = step["stop"].get<std::string>();
      m_host.Record({{"event", "stop"}, {"by", how}});
      m_dlg.OnStopRequest(how == "signal");
    } else if (step.contains("escape")) {
      m_host.Record({{"event", "key"}, {"key", "escape"}});
      m_dlg.OnCancel();
    } else if (step.contains("showStep")) {
      m_host.Record({{"event", "invoke"}, {"name", "ShowStep"}, {"page", step["showStep"]}});
      m_dlg.ShowStep(step["showStep"].get<int>());
    } else if (step.contains("files")) {
      m_host.Record({{"event", "files"}, {"files", ListScenarioFiles()}});
    } else if (step.contains("state")) {
      m_host.Record({{"event", "state"}, {"members", Members(step["state"])}});
    } else if (step.contains("attempt")) {
      // The attempt as the history records it, without what changes from run to run.
      nlohmann::json record =
          HistoryRecordOf(m_dlg.m_attempt, "script", OutcomeWord(m_dlg.m_attempt.Outcome()));
      for (const char* key : {"attempt", "time", "ended", "user", "sha256"}) record.erase(key);
      m_host.Record({{"event", "attempt"}, {"record", record}});
    } else {
      *error = "unknown step " + step.dump();
      return false;
    }
    return true;
  }

 private:
  bool Pressable(int id, const std::string& name) {
    if (m_host.IsVisible(id) && m_host.IsEnabled(id)) return true;
    m_host.Record({{"event", "click-refused"}, {"control", name}});
    return false;
  }

  void Click(const std::string& name) {
    const int id = ButtonId(name);
    m_host.Record({{"event", "click"}, {"control", name}});
    if (id == 0 || !Pressable(id, name)) return;
    switch (id) {
      case ctl::kNext: m_dlg.OnNext(); break;
      case ctl::kCancel: m_dlg.OnCancel(); break;
      case ctl::kFinish: m_dlg.OnOK(); break;
      case ctl::kSearch: m_dlg.OnSearch(); break;
      case ctl::kBack: m_dlg.OnBack(); break;
      default: break;
    }
  }

  // Wizard members by name, for scenarios that check state no control shows.
  nlohmann::json Members(const nlohmann::json& names) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& n : names) out[n.get<std::string>()] = WizardMemberValue(m_dlg, n.get<std::string>());
    return out;
  }

  ScriptHost& m_host;
  ZOZIUpgradeDlg& m_dlg;
};

}  // namespace

ScenarioResult RunScenario(const nlohmann::json& scenario, const std::string& baseDir) {
  ScenarioResult result;
  if (!scenario.is_object()) {
    result.error = "a scenario is a JSON object";
    return result;
  }
  if (const std::string at = FirstFraction(scenario, ""); !at.empty()) {
    result.error = "bad scenario: " + at + " is not a whole number";
    return result;
  }
  try {
    // Only scenarios that build packages need the (slow to make) key set.
    bool buildsPackages = false;
    const nlohmann::json files = scenario.value("files", nlohmann::json::object());
    for (const auto& [name, spec] : files.items())
      buildsPackages = buildsPackages || (spec.is_object() && spec.contains("package"));
    if (buildsPackages && !UseScenarioKeys(&result.error)) return result;
    ScenarioDirectory directory;
    if (!directory.Create(scenario.value("files", nlohmann::json::object()), baseDir, &result.error))
      return result;
    // A package made elsewhere is read with its own keys, named like the program's settings
    // and found in the scenario's directory.
    const nlohmann::json settings = scenario.value("settings", nlohmann::json::object());
    const bool ownKeys = settings.contains("PackageKeyFile") || settings.contains("PackagePublicKeyFile");
    if (ownKeys && !ConfigurePackageKeys(settings.value("PackageKeyFile", ""),
                                         settings.value("PackagePublicKeyFile", ""), &result.error)) {
      result.error = "settings: " + result.error;
      return result;
    }

    VirtualClock clock;
    std::string simError;
    std::unique_ptr<SimDeviceLibrary> sim =
        CreateSimDeviceLibrary(scenario.value("simulator", nlohmann::json::object()), clock, &simError);
    if (!sim) {
      result.error = "simulator: " + simError;
      return result;
    }
    ScriptHost host(clock, result.transcript,
                    ParseLanguage(scenario.value("language", nlohmann::json("0x0409"))));
    RecordingDeviceLibrary library(*sim, [&](const LibraryCall& call) { host.Record(CallEvent(call)); });
    ZOZIUpgradeDlg dlg(host, library, ReadWizardSettings(settings));
    host.Attach(&dlg, &library.Events());

    // Answers queued before the first action answer the notices of the start.
    Player player(host, dlg);
    const nlohmann::json steps = scenario.value("steps", nlohmann::json::array());
    size_t next = 0;
    for (; next < steps.size() && (steps[next].contains("answer") || steps[next].contains("file")); ++next)
      if (!player.Play(steps[next], &result.error)) return result;
    dlg.OnInitDialog();
    for (; next < steps.size() && !host.Ended(); ++next)
      if (!player.Play(steps[next], &result.error)) return result;
    // What the run left behind can still be looked at once the window has ended.
    for (; next < steps.size(); ++next)
      if ((steps[next].contains("attempt") || steps[next].contains("files")) &&
          !player.Play(steps[next], &result.error))
        return result;
    host.Record({{"event", "finish"},
                 {"result", host.Ended() ? (host.EndResult() == kDialogOk ? "ok" : "cancel") : "running"},
                 {"waitCursor", host.WaitDepth() > 0}});
    result.ok = true;
    if (ownKeys) ClearPackageKeys();
  } catch (const std::exception& e) {
    result.error = std::string("bad scenario: ") + e.what();
  }
  return result;
}

ScenarioResult RunScenarioFile(const std::string& path) {
  ScenarioResult result;
  std::ifstream in(path);
  if (!in) {
    result.error = "cannot read " + path;
    return result;
  }
  const nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
  if (scenario.is_discarded()) {
    result.error = path + " is not valid JSON";
    return result;
  }
  const size_t slash = path.rfind('/');
  return RunScenario(scenario, slash == std::string::npos ? "." : path.substr(0, slash));
}
