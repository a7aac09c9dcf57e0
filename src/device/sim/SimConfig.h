#pragma once
// The description of simulated terminals, read from JSON (format in docs/simulator.md).
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"

constexpr uint32_t kSimVersionNone = 0xFFFFFFFF;

// One scripted answer of GetwBCDDeviceFWVersion; unset fields take the terminal's values.
struct SimVersionAnswer {
  uint32_t result = 0;
  std::optional<uint32_t> fw;
  std::optional<uint32_t> loader;
  std::optional<uint32_t> model;
  int times = 1;
};

// One scripted answer of GetUpgradeStatus, held for `polls` calls or `ms` of clock time
// (the last step holds for ever).
struct SimStatusStep {
  uint32_t bytes = 0;
  uint32_t percent = 0;
  uint32_t phase = 0;
  int32_t status = 0;
  bool ended = false;  // GetUpgradeStatus returns nonzero
  int polls = 0;
  uint64_t ms = 0;
};

// A stretch of the PIN dialogue on the terminal: a status held for `ms`.
struct SimPinStep {
  int32_t status = 0;
  uint64_t ms = 1500;
};

// Durations of the default installation, in clock milliseconds.
struct SimTiming {
  uint64_t initMs = 600;             // initialisation; the terminal re-enumerates in DFU mode meanwhile
  uint64_t reenumerateMs = 300;      // off the bus while switching modes
  uint64_t uploadBytesPerS = 65536;  // backup upload speed
  uint64_t downloadMs = 2000;        // 0 to 100 %
  uint64_t holdAt100Ms = 1500;       // the terminal writes the part; the library reports 100 %
  uint64_t leaveAfterManifestMs = 200;
  uint64_t restartMs = 1500;  // off the bus while it restarts with the new part
  uint64_t settleMs = 100;    // back on the bus until the library has read it again
  // true: phase 3 is reported once the terminal is back (the wizard reads it at once);
  // false: as soon as it starts to restart (the wizard waits for it to come back).
  bool manifestAfterRestart = true;
};

struct SimTerminalSpec {
  std::string description;
  std::optional<std::string> dfuDescription;  // as listed in DFU mode
  std::string id;
  std::optional<std::string> idAfterRestart;  // the id it lists after an installation
  uint32_t fw = kSimVersionNone;
  uint32_t loader = kSimVersionNone;
  uint32_t model = 710;
  uint16_t word = 0;
  std::array<uint8_t, 130> info{};
  uint32_t dfuAttributes = 0x0F;  // download, upload, manifestation tolerant, will detach
  uint16_t vendorId = 0x2AB7;
  uint16_t productId = 0x0710;
  uint16_t dfuProductId = 0x0711;
  bool hasSerial = true;
  std::string serial;    // defaults to the id
  std::string instance;  // instance part of a serial-less interface name
  bool attached = true;
  TerminalAccess access = TerminalAccess::kOpen;  // "access": "no rights" as a bus without the udev rule
  bool inDfuMode = false;                         // left in its DFU loader (an interrupted installation)
  bool firmwareStarts = true;                     // false: a reset brings the loader back
  int busyBy = 0;  // another program updating it holds its lock (that process id)
  size_t firmwareSize = 256 * 1024;
  std::vector<uint8_t> firmware;  // made from firmwareSize when first needed while empty

  std::vector<SimVersionAnswer> versionAnswers;  // every call, in order
  std::vector<SimVersionAnswer> readBack;        // calls after an installation ended
  int readBackAfter = 1;                         // ... from this installation (1 = the first) on
  std::vector<uint32_t> startCodes;              // RAVDeviceFirmwareUpgrade, in order
  // Scripted GetUpgradeStatus answers instead of the default course: installation i takes
  // script i (the last one for later installations); an empty script keeps the default.
  std::vector<std::vector<SimStatusStep>> statusScripts;
  std::vector<SimPinStep> pin{SimPinStep{}};
  SimTiming timing;
  bool applyPart = true;  // a scripted installation still installs the part's versions
};

enum class SimEventKind { Plug, Unplug, Raw };

// A bus event at a clock time (ms after the library was created).
struct SimTimedEvent {
  uint64_t atMs = 0;
  SimEventKind kind = SimEventKind::Raw;
  std::string terminalId;  // Plug / Unplug
  uint32_t type = 0x8000;  // Raw
  std::string interfaceClass;
  std::string name;
};

struct SimConfig {
  std::vector<SimTerminalSpec> terminals;
  std::vector<SimTimedEvent> events;
  int listMoreData = 0;  // fill calls of ListVESKDevices that answer 122
};

// Reads the simulator object (or a bare array of terminals). False and `error` on a
// malformed description; nothing is thrown.
// A terminal with "count": n stands for n terminals alike, whose ids count up from its
// own (its trailing digits, their width kept); any other terminal stands for itself.
// False with `error` for a count that cannot be made.
bool ExpandTerminalCount(const nlohmann::json& terminal, std::vector<nlohmann::json>* copies,
                         std::string* error);

bool ParseSimConfig(const nlohmann::json& json, SimConfig* config, std::string* error);

// "4.7.0" as the library reports a three-part version (bit 24 set).
uint32_t ThreePartValue(int major, int minor, int patch);

// Text with \xHH escapes to bytes (at most `limit`).
std::vector<uint8_t> UnescapeBytes(const std::string& text, size_t limit);

// A device information text that carries `number` as its device number (positions 68-72).
std::array<uint8_t, 130> DeviceInfoWithNumber(uint32_t number, const std::string& tail);
