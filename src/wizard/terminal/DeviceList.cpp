// The terminal list on the first page: filled from the library's two lists.
#include <algorithm>
#include <string>
#include <vector>

#include "device/DeviceInfo.h"
#include "device/DeviceLibrary.h"
#include "device/DeviceListBuffers.h"
#include "device/TerminalAbilities.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// How often the note of a terminal another program updates is asked again.
constexpr unsigned kBusyNoteRecheckMs = 2000;

// Far beyond any real list; a larger size is taken as a library fault, not allocated.
constexpr uint32_t kMaxListBytes = 1u << 20;

struct ListBuffers {
  std::vector<char> descriptions;
  std::vector<char> ids;
  uint32_t descriptionsSize = 0;  // as reserved; the walk reads no further
  uint32_t idsSize = 0;
};

// Size query and fill. A size of 0 still gets a real buffer, since null buffers would
// make the call a size query again.
uint32_t QueryAndFill(DeviceLibrary& library, ListBuffers& lists) {
  lists = ListBuffers{};
  const uint32_t sizes = library.ListVESKDevices(nullptr, &lists.descriptionsSize, nullptr, &lists.idsSize);
  if (sizes != 0) return sizes;
  if (lists.descriptionsSize > kMaxListBytes || lists.idsSize > kMaxListBytes) return UPG_ERR_NO_MEMORY;
  lists.descriptions.assign(std::max<uint32_t>(lists.descriptionsSize, 1), '\0');
  lists.ids.assign(std::max<uint32_t>(lists.idsSize, 1), '\0');
  uint32_t descriptionsSize = lists.descriptionsSize;
  uint32_t idsSize = lists.idsSize;
  return library.ListVESKDevices(lists.descriptions.data(), &descriptionsSize, lists.ids.data(), &idsSize);
}

}  // namespace

void ZOZIUpgradeDlg::FillDeviceList() {
  if (m_host.ListRowCount() > 0) m_host.ListDeleteAllRows();

  ListBuffers lists;
  uint32_t result = QueryAndFill(m_library, lists);
  // The list grew between the two calls: ask once more, then give up.
  if (result == kErrorMoreData) result = QueryAndFill(m_library, lists);
  if (result != 0) return;

  const std::vector<DeviceListRow> rows = ReadDeviceListBuffers(
      lists.descriptions.data(), lists.descriptionsSize, lists.ids.data(), lists.idsSize);
  m_busyNotes.clear();
  for (size_t n = 0; n < rows.size(); ++n) {
    m_host.ListInsertRow(static_cast<int>(n), {std::to_string(n + 1), rows[n].description, rows[n].id});
    std::string note = TerminalAccessNote(m_library, rows[n].id, WindowLanguage());
    if (note.empty()) {
      note = TerminalBusyNote(m_library, rows[n].id, WindowLanguage());
      if (!note.empty()) m_busyNotes[rows[n].id] = note;
    }
    if (!note.empty()) m_host.ListSetRowNote(static_cast<int>(n), note);
  }
  if (!m_busyNotes.empty() && m_busyNoteTimer == 0) {
    m_busyNoteTimer = m_host.SetTimer(ctl::kTimerBusyNote, kBusyNoteRecheckMs);
  } else if (m_busyNotes.empty() && m_busyNoteTimer != 0) {
    m_host.KillTimer(ctl::kTimerBusyNote);
    m_busyNoteTimer = 0;
  }
}

void ZOZIUpgradeDlg::RefreshBusyNotes() {
  for (int row = 0; row < m_host.ListRowCount(); ++row) {
    const std::string id = m_host.ListCell(row, 2);
    const auto shown = m_busyNotes.find(id);
    if (shown == m_busyNotes.end()) continue;
    const std::string note = TerminalBusyNote(m_library, id, WindowLanguage());
    if (note == shown->second) continue;
    m_host.ListSetRowNote(row, note);
    if (note.empty())
      m_busyNotes.erase(shown);
    else
      shown->second = note;
  }
  if (m_busyNotes.empty() && m_busyNoteTimer != 0) {
    m_host.KillTimer(ctl::kTimerBusyNote);
    m_busyNoteTimer = 0;
  }
}

void ZOZIUpgradeDlg::RefreshDeviceModel() {
  if (m_threePart != 1 && HasOlderModelMark(m_deviceInfo)) m_deviceModel = 720;
}
