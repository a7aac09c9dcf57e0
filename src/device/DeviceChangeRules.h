#pragma once
// Which bus notifications concern the terminal being installed.
#include <string>
#include <string_view>

// During a transfer a notification is handed to the library when its interface name
// (compared in lower case) holds the maker's vendor id ("vid_xxxx") and, from there on,
// the device id; or, without the device id, when its instance part (between the next two
// "#") holds "&", as the generated instances of devices without a serial number do.
bool ConcernsMakerTerminal(const std::string& interfaceName, const std::string& makerVendorId,
                           const std::string& deviceId);

// Lower-case copy (ASCII letters), as interface names are compared.
std::string LowerCopy(std::string_view text);
