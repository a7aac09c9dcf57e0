#pragma once
// What a listed terminal allows: whether the wizard can make a backup of its firmware, and
// whether it can be opened at all. One decision each, read by the window's list, --list
// and the support report alike.
#include <cstdint>
#include <string>

#include "device/DeviceLibrary.h"
#include "texts/Language.h"

// DFU attribute bitCanUpload: the terminal can send its firmware back, so a backup is offered.
constexpr uint32_t kDfuCanUpload = 0x02;
inline bool CanMakeBackup(uint32_t dfuAttributes) {
  return (dfuAttributes & kDfuCanUpload) != 0;
}

// Why the terminal cannot be opened and what to do, in `language`; empty when it can.
std::string TerminalAccessNote(DeviceLibrary& library, const std::string& id, texts::Language language);
// That another program on this machine is updating the terminal, in `language`; empty when none is.
std::string TerminalBusyNote(DeviceLibrary& library, const std::string& id, texts::Language language);
