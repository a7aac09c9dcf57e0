#include "app/DeviceBackend.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "device/sim/SimDeviceLibrary.h"

std::unique_ptr<DeviceLibrary> CreateDeviceBackend(const AppSettings& settings, const Clock& clock,
                                                   std::string* error) {
  if (settings.deviceBackend == "sim") {
    if (settings.simulationFile.empty()) {
      *error = "DeviceBackend=sim needs SimulationFile (or --simulation FILE)";
      return nullptr;
    }
    std::ifstream in(settings.simulationFile);
    if (!in) {
      *error = "cannot read simulation file " + settings.simulationFile;
      return nullptr;
    }
    const nlohmann::json terminals = nlohmann::json::parse(in, nullptr, false);
    if (terminals.is_discarded()) {
      *error = settings.simulationFile + " is not valid JSON";
      return nullptr;
    }
    std::string simError;
    std::unique_ptr<DeviceLibrary> sim = CreateSimDeviceLibrary(terminals, clock, &simError);
    if (!sim) *error = settings.simulationFile + ": " + simError;
    return sim;
  }
  *error = "unknown device backend \"" + settings.deviceBackend + "\" (sim or usb)";
  return nullptr;
}
