#pragma once
// The test terminal on an emulated USB bus for real libusb (and dfu-util) under umockdev:
// sysfs entries with the engine's descriptors, a usbfs node whose URBs the engine
// answers, and re-enumeration (remove, then add with a new device number) whenever the
// engine leaves the bus. More terminals can sit on further ports of the same bus, each
// with its own engine, answered by a thread of its own (as real terminals answer at once,
// not one after the other). Needs the umockdev preload in the process.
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
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// True when the umockdev preload library is loaded into this process.
bool UmockdevPreloaded();

// What passes on the bus, for a recording: each enumeration with its sysfs description (as
// umockdev-record prints one) and each control transfer the terminal answered, in order.
class UsbTrafficObserver {
 public:
  virtual ~UsbTrafficObserver() = default;
  virtual void Enumerated(const std::string& devnode, const std::string& description) = 0;
  // The setup packet and its data; `result` is the count of data bytes moved, or -1 for a stall.
  virtual void Exchanged(const std::vector<uint8_t>& buffer, int result) = 0;
};

class UmockdevDfuBus {
 public:
  explicit UmockdevDfuBus(DfuDeviceConfig config);
  // Any terminal, such as a recording replayed; WithEngine is then not to be used.
  explicit UmockdevDfuBus(std::unique_ptr<EmulatedTerminal> terminal);
  // Another terminal on port `port` (2, 3, ...) of `first`'s bus; `first` outlives it.
  UmockdevDfuBus(UmockdevDfuBus& first, int port, DfuDeviceConfig config);
  ~UmockdevDfuBus();
  UmockdevDfuBus(const UmockdevDfuBus&) = delete;
  UmockdevDfuBus& operator=(const UmockdevDfuBus&) = delete;

  // Runs `f` on the engine while no request is being answered.
  template <typename F>
  auto WithEngine(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return f(*m_engine);
  }
  template <typename F>
  auto WithTerminal(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return f(*m_terminal);
  }
  // Reports the present enumeration at once, then everything that follows.
  void Observe(UsbTrafficObserver* observer);
  // How long the device stays off the bus when it re-enumerates.
  uint32_t offBusMs = 20;
  // How long the device takes to answer each UPLOAD (a slow flash read, in real time).
  uint32_t uploadReplyMs = 0;
  // The cable is pulled: the terminal leaves the bus for good.
  void Unplug();
  // The uevents of every bus that programs' listeners lost because they did not read in time
  // (UeventListeners.h).
  static size_t LostUevents();

  // For the ioctl callback: one usbfs node per enumeration, the last one is live.
  struct Node;
  bool HandleIoctl(UMockdevIoctlClient* client, int generation);
  struct Testbed;  // shared by the terminals of one bus

 private:
  UmockdevDfuBus(std::shared_ptr<Testbed> testbed, int port, std::unique_ptr<EmulatedTerminal> terminal);
  void Add();     // with m_mutex held
  void Remove();  // with m_mutex held
  void Hub();
  void Answer();  // the answering thread: m_context's loop until the destructor quits it

  std::mutex m_mutex;
  std::unique_ptr<EmulatedTerminal> m_terminal;
  DfuDeviceEngine* m_engine = nullptr;  // the same terminal when it is the engine
  UsbTrafficObserver* m_observer = nullptr;
  std::string m_description;  // of the present enumeration
  std::shared_ptr<Testbed> m_bed;
  UMockdevTestbed* m_testbed = nullptr;        // m_bed's
  std::string m_sys;                           // the sysfs path of the terminal's port
  std::vector<std::unique_ptr<Node>> m_nodes;  // one per enumeration; the last is live
  std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> m_done;  // URBs to reap
  std::atomic<bool> m_stop{false};
  bool m_unplugged = false;  // with m_mutex held
  bool m_present = false;
  std::thread m_hub;
  GMainContext* m_context = nullptr;  // where this terminal's requests are answered
  GMainLoop* m_loop = nullptr;
  std::thread m_answering;
};
