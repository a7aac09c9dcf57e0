/*
 * Turns a state byte into its protocol name for messages.
 */
#include "device/usb/DfuProtocol.h"

namespace dfu {

const char* StateName(uint8_t state) {
  // Indexed by state value, so the order must follow the State enum: 10 gives dfuERROR, 11 and
  // above "unknown".
  static const char* const kNames[] = {"appIDLE",          "appDETACH",   "dfuIDLE",
                                       "dfuDNLOAD-SYNC",   "dfuDNBUSY",   "dfuDNLOAD-IDLE",
                                       "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET",
                                       "dfuUPLOAD-IDLE",   "dfuERROR"};
  return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "unknown";
}

}  // namespace dfu
