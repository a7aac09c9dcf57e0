/*
 * Connects the USB library to emulated terminals in the same process, on a virtual clock that only
 * SleepMs() and configured slow requests move. Scan() and Open() first call Advance(), which takes
 * leaving devices off the bus and brings them back under a new address. Links made by Open() call
 * back into the bus, where one mutex guards the slots and faults such as an unplug or a hook are
 * applied before the engine sees a request.
 */
#include "InProcessBus.h"

#include <thread>
#include <utility>

namespace {

// Holds a slot number and the address it was opened with. Once the device has come back under
// another address, every call through an old link reports that there is no device. The bus must
// outlive its links.
class InProcessLink : public UsbLink {
 public:
  InProcessLink(InProcessBus& bus, size_t slot, uint8_t address)
      : m_bus(bus), m_slot(slot), m_address(address) {}
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, uint32_t) override {
    return m_bus.Control(m_slot, m_address, UsbSetup{requestType, request, value, index, length}, data);
  }
  int ClaimInterface(uint8_t, uint8_t) override { return m_bus.Claim(m_slot, m_address); }
  int ResetDevice() override { return m_bus.Reset(m_slot, m_address); }

 private:
  InProcessBus& m_bus;
  size_t m_slot;
  uint8_t m_address;
};

}  // namespace

void InProcessBus::Plug(DfuDeviceConfig config, const std::string& portPath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Slot s;
  s.portPath = portPath;
  // The engine reads the bus's virtual time through this pointer, so poll timeouts pass without
  // real waiting and the bus must stay at its place in memory.
  s.engine = std::make_unique<DfuDeviceEngine>(std::move(config), [this] { return m_now.load(); });
  s.address = m_nextAddress++;
  m_slots.push_back(std::move(s));
}

// The caller must hold m_mutex. Leaving and returning take separate calls even with no delay. A
// device that leaves at 100 with a delay of 50 returns on the first call at 150 or later.
void InProcessBus::Advance() {
  for (Slot& s : m_slots) {
    if (s.present && s.engine->WantsReenumeration()) {
      s.present = false;
      s.leftAt = m_now;
    } else if (!s.present && !m_neverReturn && m_now >= s.leftAt + returnDelayMs) {
      s.engine->Reenumerate();
      s.address = m_nextAddress++;
      s.present = true;
    }
  }
}

std::vector<UsbDeviceRef> InProcessBus::Scan(uint16_t vendorId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  std::vector<UsbDeviceRef> out;
  for (const Slot& s : m_slots) {
    if (!s.present || s.unplugged || s.engine->Config().vendorId != vendorId) continue;
    const std::vector<uint8_t> d = s.engine->Descriptors();
    UsbDeviceRef ref;
    ref.busNumber = 1;
    ref.address = s.address;
    ref.portPath = s.portPath;
    ref.vendorId = vendorId;
    ref.productId = s.engine->ProductId();
    ref.bcdDevice = s.engine->BcdDevice();
    ref.maxPacketSize0 = d[7];
    ref.manufacturerIndex = d[14];
    ref.productIndex = d[15];
    ref.serialIndex = d[16];
    // Interface descriptor at 27, functional descriptor at 36.
    ref.hasDfu = true;
    // Offsets count from the interface descriptor at 27: its number is at + 2, the alternate
    // setting at + 3 and the protocol at + 7.
    ref.dfuInterface = d[29];
    ref.dfuAltSetting = d[30];
    ref.dfuProtocol = d[34];
    ref.functional = *dfu::FindFunctional(d.data() + 36, d.size() - 36);
    out.push_back(std::move(ref));
  }
  return out;
}

std::unique_ptr<UsbLink> InProcessBus::Open(const UsbDeviceRef& device, int* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  for (size_t i = 0; i < m_slots.size(); ++i)
    if (Live(m_slots[i], device.address)) return std::make_unique<InProcessLink>(*this, i, device.address);
  if (error) *error = kUsbErrorNoDevice;
  return nullptr;
}

// Takes no lock and does not really sleep; a device due to return does so at the next Scan() or
// Open().
void InProcessBus::SleepMs(uint32_t ms) {
  m_now += ms;
  std::this_thread::yield();  // lets a test thread that polls the status run
}

int InProcessBus::Control(size_t slot, uint8_t address, const UsbSetup& setup, uint8_t* data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_controls;
  Slot& s = m_slots.at(slot);
  // A device that wants to leave stays present until Advance() runs, but must already be
  // unreachable.
  if (!Live(s, address) || s.engine->WantsReenumeration()) return kUsbErrorNoDevice;
  // The counter comes last in the condition so that only matching class requests in DFU mode
  // count. With m_unplugAfter at 2, two of them pass and the third finds the device gone.
  if (m_unplugAfter && setup.request == m_unplugRequest && (setup.requestType & 0x60) == 0x20 &&
      s.engine->Mode() == DeviceMode::kDfu && s.requests++ >= *m_unplugAfter) {
    s.unplugged = true;
    return kUsbErrorNoDevice;
  }
  if (m_hook && setup.request == m_hookRequest && (setup.requestType & 0x60) == 0x20 &&
      ++m_hookSeen == m_hookCount)
    std::exchange(m_hook, nullptr)();
  // Time moves before the engine answers, so the poll timeout in that answer counts from the later
  // time.
  if (m_slowMs && setup.request == m_slowRequest && (setup.requestType & 0x60) == 0x20) m_now += m_slowMs;
  const int n = s.engine->Control(setup, data);
  return n < 0 ? kUsbErrorPipe : n;
}

int InProcessBus::Claim(size_t slot, uint8_t address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!Live(m_slots.at(slot), address)) return kUsbErrorNoDevice;
  return m_claimError;
}

int InProcessBus::Reset(size_t slot, uint8_t address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Slot& s = m_slots.at(slot);
  if (!Live(s, address)) return kUsbErrorNoDevice;
  s.engine->BusReset();
  // As in libusb, "not found" after a reset means that the device is re-enumerating and the host
  // must look for it again.
  return s.engine->WantsReenumeration() ? kUsbErrorNotFound : 0;
}

std::unique_ptr<UsbDeviceLibrary> LibraryOnBus(const DfuDeviceConfig& config, InProcessBus** bus,
                                               const std::function<void(InProcessBus&)>& faults) {
  // Faults are set before the library owns the bus, so they apply from its first call. The pointer
  // handed out does not own the bus and is valid only as long as the library keeps it.
  auto owned = std::make_unique<InProcessBus>();
  owned->Plug(config);
  if (faults) faults(*owned);
  *bus = owned.get();
  return std::make_unique<UsbDeviceLibrary>(config.vendorId, std::move(owned), nullptr);
}
