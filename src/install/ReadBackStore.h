#pragma once
// Storing the versions a terminal reports after an entry, shared by the read-back and the
// terminal's return.
#include <cstdint>

class ZOZIUpgradeDlg;

// Library values to the read-back members: bit 24 in either makes both three-part
// (m_fwVersion3After, m_loaderVersion3After and their texts), else BCD words
// (m_fwVersionAfter, m_loaderVersionAfter); m_threePart follows.
void StoreReadBackVersions(ZOZIUpgradeDlg& dlg, uint32_t fw, uint32_t loader);
