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

}  // namespace

// Rebuilds the rows from the library's lists and decides whether the busy-note timer runs. The old
// rows go first, so a failed query leaves an empty list.
void ZOZIUpgradeDlg::FillDeviceList() {
  if (m_host.ListRowCount() > 0) m_host.ListDeleteAllRows();

  DeviceLists lists;
  if (QueryDeviceLists(m_library, lists) != 0) return;

  const std::vector<DeviceListRow> rows = ReadDeviceListBuffers(
      lists.descriptions.data(), lists.descriptionsSize, lists.ids.data(), lists.idsSize);
  m_busyNotes.clear();
  for (size_t n = 0; n < rows.size(); ++n) {
    // The shown number counts from 1, the row index from 0. Column 2 must hold the id, since other
    // members read it from there.
    m_host.ListInsertRow(static_cast<int>(n), {std::to_string(n + 1), rows[n].description, rows[n].id});
    std::string note = TerminalAccessNote(m_library, rows[n].id, WindowLanguage());
    // An access note takes precedence, and only busy notes are remembered, so only they are asked
    // again.
    if (note.empty()) {
      note = TerminalBusyNote(m_library, rows[n].id, WindowLanguage());
      if (!note.empty()) m_busyNotes[rows[n].id] = note;
    }
    if (!note.empty()) m_host.ListSetRowNote(static_cast<int>(n), note);
  }
  // Zero means no timer is running, so a refill during the wait does not start a second one.
  if (!m_busyNotes.empty() && m_busyNoteTimer == 0) {
    m_busyNoteTimer = m_host.SetTimer(ctl::kTimerBusyNote, kBusyNoteRecheckMs);
  } else if (m_busyNotes.empty() && m_busyNoteTimer != 0) {
    m_host.KillTimer(ctl::kTimerBusyNote);
    m_busyNoteTimer = 0;
  }
}

// Updates notes in place without rebuilding the rows. A terminal that had no busy note at the last
// fill is skipped, so a new one appears only with the next fill.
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

// The model mark overrides the model number the library reported, except for three-part terminals.
void ZOZIUpgradeDlg::RefreshDeviceModel() {
  if (m_threePart != 1 && HasOlderModelMark(m_deviceInfo)) m_deviceModel = 720;
}
