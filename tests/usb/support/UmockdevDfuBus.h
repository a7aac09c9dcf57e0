#pragma once
// The test terminal on an emulated USB bus for real libusb (and dfu-util) under umockdev:
// sysfs entries with the engine's descriptors, a usbfs node whose URBs the engine
// answers, and re-enumeration (remove, then add with a new device number) whenever the
// engine leaves the bus. Needs the umockdev preload in the process.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
  explicit UmockdevDfuBus(DfuDeviceConfig config);
  ~UmockdevDfuBus();
  UmockdevDfuBus(const UmockdevDfuBus&) = delete;
  UmockdevDfuBus& operator=(const UmockdevDfuBus&) = delete;

  // Runs `f` on the engine while no request is being answered.
  template <typename F>
  auto WithEngine(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return f(*m_engine);
  }
  // How long the device stays off the bus when it re-enumerates.
  uint32_t offBusMs = 20;
  // The cable is pulled: the terminal leaves the bus for good.
  void Unplug();

  // For the ioctl callback: one usbfs node per enumeration, the last one is live.
  struct Node;
  bool HandleIoctl(UMockdevIoctlClient* client, int generation);

 private:
  void Add();     // with m_mutex held
  void Remove();  // with m_mutex held
  void Hub();

  std::mutex m_mutex;
  std::unique_ptr<DfuDeviceEngine> m_engine;
  UMockdevTestbed* m_testbed = nullptr;
  std::vector<std::unique_ptr<Node>> m_nodes;  // one per enumeration; the last is live
  int m_devnum = 1;
  std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> m_done;  // URBs to reap
  std::atomic<bool> m_stop{false};
  bool m_unplugged = false;  // with m_mutex held
  bool m_present = false;
  std::thread m_hub;
};
