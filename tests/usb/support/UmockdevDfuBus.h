#pragma once
// The test terminal on an emulated USB bus for real libusb (and dfu-util) under umockdev:
// sysfs entries with the engine's descriptors, a usbfs node whose URBs the engine
// answers, and re-enumeration (remove, then add with a new device number) whenever the
// engine leaves the bus. Several terminals share one root hub, each on its own port, and
// re-enumerate independently. Needs the umockdev preload in the process.
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DfuDeviceEngine.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

// True when the umockdev preload library is loaded into this process.
bool UmockdevPreloaded();

class UmockdevDfuBus {
 public:
  // One terminal, plugged into port 1-1.
  explicit UmockdevDfuBus(DfuDeviceConfig config);
  // Terminals plugged into ports 1-1, 1-2, ... of the same root hub, in that order.
  explicit UmockdevDfuBus(std::vector<DfuDeviceConfig> configs);
  ~UmockdevDfuBus();
  UmockdevDfuBus(const UmockdevDfuBus&) = delete;
  UmockdevDfuBus& operator=(const UmockdevDfuBus&) = delete;

  // Runs `f` on a terminal's engine while no request is being answered.
  template <typename F>
  auto WithEngine(F f) {
    return WithEngine(0, f);
  }
  template <typename F>
  auto WithEngine(size_t port, F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return f(*m_ports.at(port)->engine);
  }
  // How long a device stays off the bus when it re-enumerates.
  uint32_t offBusMs = 20;
  // The cable is pulled: the terminal leaves the bus for good.
  void Unplug(size_t port = 0);

  // For the ioctl callback: one usbfs node per enumeration, the last one of a port is live.
  struct Node;
  bool HandleIoctl(UMockdevIoctlClient* client, size_t port, int generation);

 private:
  struct Port {
    std::unique_ptr<DfuDeviceEngine> engine;
    std::string sysPath;                       // "/sys/devices/usb1/1-2"
    std::vector<std::unique_ptr<Node>> nodes;  // one per enumeration; the last is live
    bool unplugged = false;
    bool present = false;
    std::optional<std::chrono::steady_clock::time_point> backAt;  // off the bus until then
  };
  void Add(size_t port);     // with m_mutex held
  void Remove(size_t port);  // with m_mutex held
  void Hub();

  std::mutex m_mutex;
  UMockdevTestbed* m_testbed = nullptr;
  std::vector<std::unique_ptr<Port>> m_ports;
  int m_devnum = 1;                                                       // the last one given out
  std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> m_done;  // URBs to reap
  std::atomic<bool> m_stop{false};
  std::thread m_hub;
};
