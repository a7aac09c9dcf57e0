/*
 * Finds USB devices through libusb and opens them for control transfers. `Scan` copies what it
 * learns into plain `UsbDeviceRef` values, so `Open` looks the device up again by bus number and
 * address, in the context the last look used. Libusb contexts are shared pointers: a link holds
 * its own share, and a later scan can replace the context without ending one still in use. The
 * mutex guards only the choice of context, not the bus work done with it. Permissions and strings
 * come from the device node and sysfs, without opening the device.
 */
#include "device/usb/LibusbTransport.h"

#include <fcntl.h>
#include <libudev.h>
#include <libusb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>

namespace {

// Owns one libusb listing. Freeing it also drops the list's reference on each device; an opened
// handle holds a reference of its own, so it outlives the list. On failure `count` is negative and
// `devices` stays null: the loops over it then run zero times.
struct DeviceList {
  libusb_device** devices = nullptr;
  ssize_t count = 0;
  explicit DeviceList(libusb_context* ctx) : count(libusb_get_device_list(ctx, &devices)) {}
  ~DeviceList() {
    if (devices) libusb_free_device_list(devices, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
};

struct ConfigDeleter {
  void operator()(libusb_config_descriptor* c) const { libusb_free_config_descriptor(c); }
};

// Builds the name sysfs gives the device, which `SysfsDevice` looks up later: bus 1 with ports 2
// and 4 gives "1-2.4". USB allows at most seven ports in a chain, so eight entries are enough.
std::string PortPath(libusb_device* dev) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::string path = std::to_string(libusb_get_bus_number(dev));
  if (n <= 0) return path + "-0";  // a root hub
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

// Fills the DFU fields from the first DFU interface of the active configuration.
void ReadDfuInterface(libusb_device* dev, UsbDeviceRef& ref) {
  libusb_config_descriptor* raw = nullptr;
  // A device that is not configured has no active configuration, so its first one is read instead.
  // If that fails too, the DFU fields of `ref` stay as they were.
  if (libusb_get_active_config_descriptor(dev, &raw) != 0 && libusb_get_config_descriptor(dev, 0, &raw) != 0)
    return;
  std::unique_ptr<libusb_config_descriptor, ConfigDeleter> config(raw);
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& itf = config->interface[i];
    for (int a = 0; a < itf.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = itf.altsetting[a];
      if (alt.bInterfaceClass != dfu::kInterfaceClass || alt.bInterfaceSubClass != dfu::kInterfaceSubClass)
        continue;
      // Some devices put the functional descriptor after the configuration instead.
      std::optional<dfu::FunctionalDescriptor> f = dfu::FindFunctional(alt.extra, alt.extra_length);
      if (!f) f = dfu::FindFunctional(config->extra, config->extra_length);
      if (!f) continue;
      ref.hasDfu = true;
      ref.dfuInterface = alt.bInterfaceNumber;
      ref.dfuAltSetting = alt.bAlternateSetting;
      ref.dfuProtocol = alt.bInterfaceProtocol;
      ref.functional = *f;
      return;
    }
  }
}

// The device node of each enumeration is made anew (devtmpfs): its inode and the time it was
// made tell this enumeration from an earlier one at the same address. 0 without the node.
uint64_t Enumeration(uint8_t bus, uint8_t address) {
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
  struct stat st {};
  if (::stat(node, &st) != 0) return 0;
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint64_t v : {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<uint64_t>(st.st_ctim.tv_sec), static_cast<uint64_t>(st.st_ctim.tv_nsec),
                     static_cast<uint64_t>(bus) << 8 | address})
    h = (h ^ v) * 0x100000001b3ull;
  // 0 is taken by the missing node, so a hash that happens to be 0 becomes 1.
  return h == 0 ? 1 : h;
}

using UdevDevice = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;

// The USB device `portPath` as sysfs shows it now; a new one each time, since a device object
// keeps the attribute values it has read.
UdevDevice SysfsDevice(udev* context, const std::string& portPath) {
  return UdevDevice(udev_device_new_from_subsystem_sysname(context, "usb", portPath.c_str()),
                    udev_device_unref);
}

// sysfs gives the number as decimal text, so address 7 matches "7". False for a null device or a
// missing attribute.
bool HasDeviceNumber(udev_device* device, uint8_t address) {
  const char* number = device ? udev_device_get_sysattr_value(device, "devnum") : nullptr;
  return number != nullptr && std::to_string(address) == number;
}

// Owns the open handle and at most one claimed interface. The destructor body releases and closes
// before the members go, so the context cannot end while the handle is open.
class LibusbLink : public UsbLink {
 public:
  LibusbLink(libusb_device_handle* handle, std::shared_ptr<libusb_context> context)
      : m_handle(handle), m_context(std::move(context)) {}
  ~LibusbLink() override {
    if (m_claimed >= 0) libusb_release_interface(m_handle, m_claimed);
    libusb_close(m_handle);
  }
  LibusbLink(const LibusbLink&) = delete;
  LibusbLink& operator=(const LibusbLink&) = delete;

  // Returns the number of bytes transferred or a negative libusb error; to libusb a timeout of 0
  // means no limit.
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, uint32_t timeoutMs) override {
    return libusb_control_transfer(m_handle, requestType, request, value, index, data, length, timeoutMs);
  }

  int ClaimInterface(uint8_t interfaceNumber, uint8_t altSetting) override {
    // A kernel driver bound to the interface is detached by the claim and attached again by the
    // release. Where the platform cannot do this, the claim's own result decides.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    if (const int rc = libusb_claim_interface(m_handle, interfaceNumber); rc != 0) return rc;
    // Noted before the alternate setting is chosen, so that the destructor releases the interface
    // even if that step fails.
    m_claimed = interfaceNumber;
    return libusb_set_interface_alt_setting(m_handle, interfaceNumber, altSetting);
  }

  int ResetDevice() override {
    const int rc = libusb_reset_device(m_handle);
    // A device that comes back as another one leaves nothing to release here.
    if (rc == LIBUSB_ERROR_NOT_FOUND || rc == LIBUSB_ERROR_NO_DEVICE) m_claimed = -1;
    return rc;
  }

 private:
  libusb_device_handle* m_handle;
  std::shared_ptr<libusb_context> m_context;  // kept until the handle is closed
  int m_claimed = -1;
};

std::shared_ptr<libusb_context> NewContext(int* rc) {
  libusb_context* ctx = nullptr;
  *rc = libusb_init(&ctx);
  if (*rc != 0) return nullptr;
  // Whoever drops the last share, transport or link, runs `libusb_exit`.
  return std::shared_ptr<libusb_context>(ctx, [](libusb_context* c) { libusb_exit(c); });
}

}  // namespace

std::unique_ptr<LibusbTransport> LibusbTransport::Create(std::string* error) {
  int rc = 0;
  Context ctx = NewContext(&rc);
  if (!ctx) {
    if (error) *error = std::string("libusb cannot start: ") + libusb_error_name(rc);
    return nullptr;
  }
  return std::unique_ptr<LibusbTransport>(new LibusbTransport(std::move(ctx)));
}

LibusbTransport::~LibusbTransport() = default;  // m_listed first, the lasting context last

void LibusbTransport::ListEachScanAfresh() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Takes effect with the next `Scan`; until then `m_listed` is still the lasting context.
  m_afresh = true;
}

bool LibusbTransport::ListsFromEvents() {
  return libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
}

LibusbTransport::Context LibusbTransport::ListingContext(bool fresh) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_afresh) return m_context;
  if (fresh) {
    // A new context lists the bus as it is now (libusb reads sysfs when a context starts).
    int rc = 0;
    // If no new context starts, the previous one stays and the look goes on with it.
    if (Context ctx = NewContext(&rc)) m_listed = std::move(ctx);
  }
  return m_listed;
}

std::vector<UsbDeviceRef> LibusbTransport::Scan(uint16_t vendorId) {
  std::vector<UsbDeviceRef> out;
  const Context ctx = ListingContext(true);
  // Declared after `ctx`, so the list is freed before this share of the context is dropped.
  DeviceList list(ctx.get());
  for (ssize_t i = 0; i < list.count; ++i) {
    libusb_device* dev = list.devices[i];
    libusb_device_descriptor d;
    // Other vendors' devices are passed over before their configuration or node is looked at.
    if (libusb_get_device_descriptor(dev, &d) != 0 || d.idVendor != vendorId) continue;
    UsbDeviceRef ref;
    ref.busNumber = libusb_get_bus_number(dev);
    ref.address = libusb_get_device_address(dev);
    ref.portPath = PortPath(dev);
    ref.vendorId = d.idVendor;
    ref.productId = d.idProduct;
    ref.bcdDevice = d.bcdDevice;
    ref.maxPacketSize0 = d.bMaxPacketSize0;
    ref.manufacturerIndex = d.iManufacturer;
    ref.productIndex = d.iProduct;
    ref.serialIndex = d.iSerialNumber;
    ReadDfuInterface(dev, ref);
    ref.enumeration = Enumeration(ref.busNumber, ref.address);
    out.push_back(std::move(ref));
  }
  return out;
}

int LibusbTransport::OpenError(const UsbDeviceRef& device) {
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", device.busNumber, device.address);
  // The same check of the caller's rights (mode and access lists) that the open makes.
  if (::faccessat(AT_FDCWD, node, R_OK | W_OK, AT_EACCESS) == 0) return 0;
  // Write access is asked for too, so a read-only file system counts as lack of access.
  if (errno == EACCES || errno == EPERM || errno == EROFS) return kUsbErrorAccess;
  if (errno == ENOENT || errno == ENODEV) return kUsbErrorNoDevice;
  return kUsbErrorIo;
}

std::optional<ListedStrings> LibusbTransport::KernelStrings(const UsbDeviceRef& device) {
  if (device.portPath.empty() || device.portPath.find('/') != std::string::npos) return std::nullopt;
  const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
  if (!context) return std::nullopt;
  // The same enumeration before and after: a device that re-enumerated meanwhile (it may
  // have become another product) is read from the device instead.
  const UdevDevice sysfs = SysfsDevice(context.get(), device.portPath);
  if (!HasDeviceNumber(sysfs.get(), device.address)) return std::nullopt;
  ListedStrings strings;
  for (auto [index, name, out] : {std::tuple{device.manufacturerIndex, "manufacturer", &strings.manufacturer},
                                  std::tuple{device.productIndex, "product", &strings.product},
                                  std::tuple{device.serialIndex, "serial", &strings.serial}}) {
    // Index 0 means the device has no such string, which stays empty. A string it does declare but
    // sysfs lacks gives up the whole answer, so that it is not taken for an empty one.
    if (index == 0) continue;
    const char* text = udev_device_get_sysattr_value(sysfs.get(), name);
    if (text == nullptr) return std::nullopt;
    *out = text;
  }
  // Needs a new sysfs object, since the first would repeat the number it has cached. If address 7
  // has become 8 meanwhile, the strings are dropped.
  if (!HasDeviceNumber(SysfsDevice(context.get(), device.portPath).get(), device.address))
    return std::nullopt;
  return strings;
}

std::unique_ptr<UsbLink> LibusbTransport::Open(const UsbDeviceRef& device, int* error) {
  // No fresh context here: the device is sought where the last scan found it.
  const Context ctx = ListingContext(false);
  DeviceList list(ctx.get());
  for (ssize_t i = 0; i < list.count; ++i) {
    libusb_device* dev = list.devices[i];
    if (libusb_get_bus_number(dev) != device.busNumber || libusb_get_device_address(dev) != device.address)
      continue;
    libusb_device_handle* handle = nullptr;
    if (const int rc = libusb_open(dev, &handle); rc != 0) {
      if (error) *error = rc;
      return nullptr;
    }
    return std::make_unique<LibusbLink>(handle, ctx);
  }
  if (error) *error = kUsbErrorNoDevice;
  return nullptr;
}

uint64_t LibusbTransport::NowMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set; only differences between two
  // readings mean anything.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void LibusbTransport::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string LibusbVersionText() {
  const libusb_version* v = libusb_get_version();
  return std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->micro) + "." +
         std::to_string(v->nano);
}
