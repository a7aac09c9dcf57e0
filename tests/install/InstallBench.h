#pragma once
// The wizard on the script host against simulated terminals, with packages built in
// memory: enough to follow an installation from the page transition to its end in virtual
// time. Library calls are kept in `calls`, message boxes in the transcript.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "device/RecordingDeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "package/PartBuilder.h"
#include "scenario/ScriptHost.h"
#include "scenario/Transcript.h"
#include "scenario/VirtualClock.h"
#include "texts/Notices.h"
#include "texts/StringTable.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace install_test {

using nlohmann::json;

// The demo terminal's identity: three-part versions in its description and device number 12345.
inline json DescribedTerminal(json extra = json::object()) {
  json t = {{"id", "0071000123"},
            {"description", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0"},
            {"fw", "4.7.0"},
            {"loader", "1.2.0"},
            {"deviceNumber", 12345},
            {"dfuAttributes", 1 | 4 | 8},
            {"pin", json::array({{{"status", 0}, {"ms", 500}}})}};
  t.update(extra);
  return t;
}

struct BenchPart {
  std::string type = "Firmware";
  uint32_t fw3 = 0x040701;
  uint32_t loader3 = 0;
  std::string descriptor = "Cross cert list V1.2.3 pu";
  uint32_t deviceNumber = 12345;
  uint16_t idVendor = 0x2AB7;
};

inline std::vector<uint8_t> BuildPart(const BenchPart& part, uint32_t seed) {
  PartSpec spec;
  spec.kind = 2;
  spec.fwVersion = part.fw3;
  spec.loaderVersion = part.loader3;
  spec.deviceNumber = part.deviceNumber;
  spec.descriptor = part.descriptor;
  spec.payload = GeneratePayload(2048, seed);
  spec.idVendor = part.idVendor;
  std::vector<uint8_t> file;
  std::string error;
  BuildDownloadFile(spec, &file, &error);
  return file;
}

inline std::unique_ptr<PpuVersionNode> VersionList(const std::vector<std::string>& texts) {
  std::unique_ptr<PpuVersionNode> head;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    auto node = std::make_unique<PpuVersionNode>();
    node->text = *it;
    node->next = std::move(head);
    head = std::move(node);
  }
  return head;
}

// A loaded package as the page machine leaves it: catalog for a VESK 710 with firmware
// 4.7.0 supported, the parts in installation order, the cursor at the first.
inline std::unique_ptr<PpuPackage> Package(const std::vector<BenchPart>& parts,
                                           const std::vector<std::string>& listedLoaders = {}) {
  auto package = std::make_unique<PpuPackage>();
  package->catalog = std::make_unique<PpuCatalog>();
  package->catalog->catalogVersion = "2";
  package->catalog->terminalType = "710";
  package->catalog->firmwareVersions = VersionList({"4.7.0"});
  package->catalog->bootloaderVersions = VersionList(listedLoaders);
  std::unique_ptr<PpuEntryNode>* tail = &package->entries;
  for (size_t i = 0; i < parts.size(); ++i) {
    auto node = std::make_unique<PpuEntryNode>();
    node->entry = std::make_unique<PpuEntry>();
    const std::string name = parts[i].type + std::to_string(i + 1) + ".dfu";
    std::copy(name.begin(), name.end(), node->entry->name.begin());
    node->entry->kind = PPU_ENTRY_FILE;
    node->entry->data = BuildPart(parts[i], static_cast<uint32_t>(i + 1));
    node->entry->info = std::make_unique<PpuFileInfo>();
    node->entry->info->type = parts[i].type;
    *tail = std::move(node);
    tail = &(*tail)->next;
  }
  package->cursor = package->entries.get();
  return package;
}

// The script host that also keeps every text a control was given, with the number of
// status polls made by then.
class HistoryHost : public ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  std::function<size_t()> polls;
  std::map<int, std::vector<std::pair<std::string, size_t>>> history;
  void SetText(int id, const std::string& text) override {
    history[id].emplace_back(text, polls ? polls() : 0);
    ScriptHost::SetText(id, text);
  }
  std::vector<std::string> Texts(int id) const {
    std::vector<std::string> texts;
    if (history.count(id) != 0)
      for (const auto& entry : history.at(id)) texts.push_back(entry.first);
    return texts;
  }
};

class InstallBench {
 public:
  VirtualClock clock;
  Transcript transcript;
  HistoryHost host{clock, transcript, 0x0409};
  std::unique_ptr<SimDeviceLibrary> sim;
  std::unique_ptr<RecordingDeviceLibrary> library;
  std::unique_ptr<ZOZIUpgradeDlg> dlg;
  std::vector<LibraryCall> calls;  // every call but the status polls
  size_t statusPolls = 0;

  // Opens the wizard on the given simulator object and selects the first terminal.
  bool Open(const json& simulator, WizardSettings settings = {}) {
    std::string error;
    sim = CreateSimDeviceLibrary(simulator, clock, &error);
    if (!sim) return false;
    library = std::make_unique<RecordingDeviceLibrary>(*sim, [this](const LibraryCall& c) {
      if (c.name == "GetUpgradeStatus")
        ++statusPolls;
      else
        calls.push_back(c);
    });
    host.polls = [this] { return statusPolls; };
    dlg = std::make_unique<ZOZIUpgradeDlg>(host, *library, std::move(settings));
    host.Attach(dlg.get(), &library->Events());
    dlg->OnInitDialog();
    host.SelectRow(0);
    dlg->OnDeviceListItemChanged(true);
    return true;
  }

  // Next on the package page with this package, as far as the installation page.
  void Install(std::unique_ptr<PpuPackage> package, const std::string& backupPath = "") {
    dlg->m_package = std::move(package);
    dlg->m_partCount = CountNodes(dlg->m_package->cursor);
    dlg->m_installEntry = dlg->m_package->cursor->entry.get();
    host.SetText(ctl::kPartCounter, "(1/" + std::to_string(dlg->m_partCount) + ")");
    dlg->m_backupPath = backupPath;
    dlg->m_step = 3;
    dlg->ShowStep(3);
  }

  std::vector<json> Events(const std::string& kind) const {
    std::vector<json> found;
    for (const std::string& line : transcript.Lines()) {
      json e = json::parse(line);
      if (e.value("event", "") == kind) found.push_back(e);
    }
    return found;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const json& e : Events("messagebox")) texts.push_back(e["text"].get<std::string>());
    return texts;
  }
  std::vector<LibraryCall> Calls(const std::string& name) const {
    std::vector<LibraryCall> found;
    for (const LibraryCall& c : calls)
      if (c.name == name) found.push_back(c);
    return found;
  }
  std::string Text(int id) const { return host.GetText(id); }
  bool Visible(int id) const { return host.IsVisible(id); }
  bool Enabled(int id) const { return host.IsEnabled(id); }
};

// ---- texts and small builders of the installation tests ----

inline std::string Str(int id) {
  return texts::LoadString(id);
}

inline std::string NoticeText(texts::NoticeKind kind, const std::string& argument = {}) {
  const WizardSettings s;
  return texts::NoticeFor(kind, texts::Language::English, {s.supportPhoneNumber, s.supportWebAddress},
                          argument)
      .text;
}

inline size_t Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

inline json Sim(json terminal) {
  return {{"terminals", {terminal}}};
}

inline std::unique_ptr<PpuPackage> ThreeParts() {
  return Package(
      {{"Pretreatment", 0x040701, 0}, {"Bootloader", 0x040701, 0x010300}, {"Firmware", 0x040701, 0x010300}});
}

}  // namespace install_test
