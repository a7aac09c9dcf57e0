#pragma once
// The terminal library the settings ask for: simulated terminals or real ones on USB.
#include <memory>
#include <string>

#include "app/Settings.h"
#include "device/Clock.h"
#include "device/DeviceLibrary.h"

std::unique_ptr<DeviceLibrary> CreateDeviceBackend(const AppSettings& settings, const Clock& clock,
                                                   std::string* error);
