// Device-change records come from the bus (udev or the simulator): any bytes must be read
// without reading past their end, and what is read must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "device/DeviceNotification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer hands over an exact-size heap copy, so AddressSanitizer sees any read past the end.
  const std::optional<InterfaceRecordView> view = ReadInterfaceRecord(data, size);
  FUZZ_CHECK(view.has_value() == (size >= 12));
  if (!view) return 0;
  if (size < kInterfaceNameOffset) {
    FUZZ_CHECK(view->interfaceClass.empty() && view->name.empty());
    return 0;
  }
  FUZZ_CHECK(view->interfaceClass.size() == 38);
  FUZZ_CHECK(view->name.size() <= size - kInterfaceNameOffset);
  FUZZ_CHECK(view->name.find('\0') == std::string::npos);

  const std::vector<uint8_t> rebuilt =
      MakeInterfaceRecord(view->interfaceClass, view->name, view->deviceType);
  const std::optional<InterfaceRecordView> again = ReadInterfaceRecord(rebuilt.data(), rebuilt.size());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->deviceType == view->deviceType);
  FUZZ_CHECK(again->interfaceClass == view->interfaceClass);
  FUZZ_CHECK(again->name == view->name);
  FUZZ_CHECK(again->size == rebuilt.size());
  return 0;
}
