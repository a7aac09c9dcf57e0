/*
 * Turns the backend setting into a device library, simulated from a JSON file or real on USB. Each
 * refusal made here sets `error` and returns null, so `error` must not be null.
 */
#include "app/DeviceBackend.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "device/sim/SimDeviceLibrary.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "package/SettingFile.h"

std::unique_ptr<DeviceLibrary> CreateDeviceBackend(const AppSettings& settings, const Clock& clock,
                                                   std::string* error) {
  if (settings.deviceBackend == "sim") {
    if (settings.simulationFile.empty()) {
      *error = "DeviceBackend=sim needs SimulationFile (or --simulation FILE)";
      return nullptr;
    }
    // A regular file only, opened without waiting: a FIFO is refused, not waited on.
    std::string text, why;
    if (!ReadSmallFile(settings.simulationFile, kMaxSimulationFileBytes, &text, &why)) {
      *error = "cannot read simulation file " + settings.simulationFile + ": " + why;
      return nullptr;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    const nlohmann::json terminals = nlohmann::json::parse(text, nullptr, false);
    if (terminals.is_discarded()) {
      *error = settings.simulationFile + " is not valid JSON";
      return nullptr;
    }
    std::string simError;
    std::unique_ptr<DeviceLibrary> sim = CreateSimDeviceLibrary(terminals, clock, &simError);
    if (!sim) *error = settings.simulationFile + ": " + simError;
    return sim;
  }
  if (settings.deviceBackend == "usb") {
    // The vendor id comes from the same setting that filters the bus notifications.
    const std::string& vid = settings.wizard.makerUsbVendorId;
    char* end = nullptr;
    // `end` stays null without the lower-case "vid_" prefix. With it, `end` must reach the end of
    // the text and the length must be 8: "vid_1a2b" gives 0x1A2B, while "vid_1a2" is too short and
    // "vid_1a2x" stops at the x.
    const unsigned long id = vid.rfind("vid_", 0) == 0 ? std::strtoul(vid.c_str() + 4, &end, 16) : 0;
    if (end == nullptr || *end != '\0' || vid.size() != 8 || id == 0 || id > 0xFFFF) {
      *error = "MakerUsbVendorId must be vid_ and four hexadecimal digits, not \"" + vid + "\"";
      return nullptr;
    }
    return CreateUsbDeviceLibrary(static_cast<uint16_t>(id), error);
  }
  *error = "unknown device backend \"" + settings.deviceBackend + "\" (sim or usb)";
  return nullptr;
}
