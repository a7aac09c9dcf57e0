/*
 * Puts an EmulatedTerminal behind a umockdev testbed, so that a program using usbfs finds it as a
 * USB device. Two threads serve each bus object: the answering thread runs m_context and takes
 * ioctls through OnIoctl into HandleIoctl, while the hub thread polls the terminal and runs
 * Remove, Reenumerate and Add when it wants to leave. A submitted URB is answered within the
 * submit itself and then waits in m_done until the same client reaps it. m_mutex guards the
 * terminal, the nodes and the observer; the testbed's mutex, taken inside it, guards what several
 * terminals share.
 */
#include "UmockdevDfuBus.h"

// <sys/ioctl.h> first: the usbfs header needs its macros.
#include <sys/ioctl.h>
// clang-format off
#include <linux/usbdevice_fs.h>
// clang-format on
#include <umockdev.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "UeventListeners.h"

// The testbed's attach_ioctl answers every device node from its one worker thread. These two
// calls, which it makes itself, let a node be answered from a context of the caller's own
// choosing: the same socket under "<testbed>/ioctl/<node>" that the preload connects to.
extern "C" void umockdev_ioctl_base_register_path(UMockdevIoctlBase* self, GMainContext* context,
                                                  const gchar* devnode, const gchar* sockpath);
extern "C" void umockdev_ioctl_base_unregister_path(UMockdevIoctlBase* self, const gchar* devnode);

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two digits and the terminating NUL; bytes 0x12 0x0a come out as "120a".
  char b[3];
  for (uint8_t v : bytes) std::snprintf(b, sizeof b, "%02x", v), out += b;
  return out;
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node);

// A sysfs text in umockdev's description, whose values are unescaped as C strings are.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// umockdev_ioctl_data_resolve hands out a reference of its own.
struct Resolved {
  UMockdevIoctlData* p;
  Resolved(UMockdevIoctlData* parent, size_t offset, size_t length)
      : p(umockdev_ioctl_data_resolve(parent, offset, length, nullptr)) {}
  ~Resolved() {
    if (p) umockdev_ioctl_data_unref(p);
  }
  // A copy would drop the same reference twice.
  Resolved(const Resolved&) = delete;
  Resolved& operator=(const Resolved&) = delete;
};

}  // namespace

// The testbed and the device numbers of one bus; the terminals' hub threads change it
// one at a time.
struct UmockdevDfuBus::Testbed {
  // Made by the first terminal's constructor, released with the last terminal that shares this
  // struct.
  UMockdevTestbed* testbed = nullptr;
  std::mutex mutex;    // taken inside a bus's own mutex, never the other way round
  int lastDevnum = 1;  // the root hub's
  ~Testbed() {
    if (testbed) g_object_unref(testbed);
  }
};

// The user data of one handler's signal, held there as a raw pointer. Nodes of earlier
// enumerations therefore stay in m_nodes until the bus is destroyed: a program may still hold the
// old device open.
struct UmockdevDfuBus::Node {
  UmockdevDfuBus* bus = nullptr;
  // The node's index in m_nodes, from which HandleIoctl tells an old node from the live one.
  int generation = 0;
  std::string devnode;
  UMockdevIoctlBase* handler = nullptr;
};

namespace {

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
  auto* n = static_cast<UmockdevDfuBus::Node*>(node);
  // TRUE tells umockdev that the request has been dealt with; FALSE leaves it to umockdev's own
  // handling.
  return n->bus->HandleIoctl(client, n->generation) ? TRUE : FALSE;
}

}  // namespace

bool UmockdevPreloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  // Goes by the text of the environment variable alone.
  return preload && std::strstr(preload, "libumockdev-preload") != nullptr;
}

UmockdevDfuBus::UmockdevDfuBus(DfuDeviceConfig config)
    : UmockdevDfuBus(std::make_unique<DfuDeviceEngine>(std::move(config), [] {
        using namespace std::chrono;
        // Milliseconds of a clock that never steps back, so setting the system time does not
        // disturb the engine's timing.
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      })) {}

UmockdevDfuBus::UmockdevDfuBus(std::unique_ptr<EmulatedTerminal> terminal)
    : UmockdevDfuBus(std::make_shared<Testbed>(), 1, std::move(terminal)) {}

// Shares the first terminal's testbed. The port must be unused on that bus, since the sysfs path
// is built from it: port 2 becomes /sys/devices/usb1/1-2.
UmockdevDfuBus::UmockdevDfuBus(UmockdevDfuBus& first, int port, DfuDeviceConfig config)
    : UmockdevDfuBus(first.m_bed, port, std::make_unique<DfuDeviceEngine>(std::move(config), [] {
                       using namespace std::chrono;
                       return static_cast<uint64_t>(
                           duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
                     })) {}

// The other constructors end here. The answering thread starts before Add, so requests that follow
// the add event find their context served; the hub thread starts last, so it cannot remove a
// terminal that was not added yet. m_engine stays null when the terminal is not a DfuDeviceEngine.
UmockdevDfuBus::UmockdevDfuBus(std::shared_ptr<Testbed> bed, int port,
                               std::unique_ptr<EmulatedTerminal> terminal)
    : m_terminal(std::move(terminal)),
      m_engine(dynamic_cast<DfuDeviceEngine*>(m_terminal.get())),
      m_bed(std::move(bed)),
      m_sys("/sys/devices/usb1/1-" + std::to_string(port)) {
  // True just for the first terminal of a bus, at a time when no hub thread uses the testbed yet.
  if (!m_bed->testbed) {
    m_bed->testbed = umockdev_testbed_new();
    // A root hub, so the terminal has a parent and a port path.
    std::vector<uint8_t> hub = {18, 1, 0, 2, 9, 0,  1, 64, 0x6b, 0x1d, 2,    0, 0, 1, 3,
                                2,  1, 1, 9, 2, 25, 0, 1,  1,    0,    0xe0, 0, 9, 4, 0,
                                0,  1, 9, 0, 0, 0,  7, 5,  0x81, 3,    4,    0, 12};
    // Here \\n puts a backslash and an n into the description, which umockdev turns into the
    // attribute's closing newline; a plain \n ends the description's own line.
    const std::string text =
        std::string("P: /devices/usb1\nN: bus/usb/001/001\nE: SUBSYSTEM=usb\n") +
        "E: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/001\nE: BUSNUM=001\nE: DEVNUM=001\n" +
        "A: busnum=1\\n\nA: devnum=1\\n\nA: bConfigurationValue=1\\n\nA: speed=480\\n\n" +
        "H: descriptors=" + Hex(hub) + "\n";
    umockdev_testbed_add_from_string(m_bed->testbed, text.c_str(), nullptr);
  }
  m_testbed = m_bed->testbed;
  m_context = g_main_context_new();
  m_loop = g_main_loop_new(m_context, FALSE);
  m_answering = std::thread([this] { Answer(); });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Add();
  }
  m_hub = std::thread([this] { Hub(); });
}

void UmockdevDfuBus::Answer() {
  // The requests' streams are made in the thread-default context of the thread that accepts them.
  g_main_context_push_thread_default(m_context);
  g_main_loop_run(m_loop);
  // What the end left to do: the listeners' cancellations, the clients that went with them.
  while (g_main_context_iteration(m_context, FALSE)) {
  }
  g_main_context_pop_thread_default(m_context);
}

size_t UmockdevDfuBus::LostUevents() {
  return UeventsLostByListeners();
}

// The order matters: the hub goes first so that no node is added or removed any more, then the
// sockets, then the answering loop, and the objects which that loop uses come last.
UmockdevDfuBus::~UmockdevDfuBus() {
  m_stop = true;
  // A hub that is in the middle of a re-enumeration finishes it first, so this can take offBusMs
  // and a little more.
  m_hub.join();
  // URBs submitted but never reaped still hold the reference taken at submit.
  for (auto& [client, urbs] : m_done)
    for (UMockdevIoctlData* urb : urbs) umockdev_ioctl_data_unref(urb);
  for (auto& node : m_nodes) umockdev_ioctl_base_unregister_path(node->handler, node->devnode.c_str());
  // The listeners see their cancellation in the answering thread before it ends.
  g_main_context_invoke(
      m_context,
      [](gpointer loop) -> gboolean {
        // Runs inside the answering thread as a source of its context, behind the work already
        // queued there.
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      m_loop);
  m_answering.join();
  // Only now can no callback use a handler any more.
  for (auto& node : m_nodes) g_object_unref(node->handler);
  g_main_loop_unref(m_loop);
  g_main_context_unref(m_context);
}

void UmockdevDfuBus::Add() {
  std::lock_guard<std::mutex> bed(m_bed->mutex);
  // Numbers are not reused: the first terminal gets 2, and its next enumeration 3 unless another
  // terminal on the bus took that in between.
  const int devnum = ++m_bed->lastDevnum;
  auto node = std::make_unique<Node>();
  node->bus = this;
  // Taken before the push_back below, so it equals the node's index.
  node->generation = static_cast<int>(m_nodes.size());
  char devnode[40];
  std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", devnum);
  node->devnode = devnode;
  node->handler = umockdev_ioctl_base_new();
  g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(OnIoctl), node.get());
  // The handler is in place before the device appears, so an open right after the
  // add event already talks to the engine.
  gchar* root = umockdev_testbed_get_root_dir(m_testbed);
  // For device 2 this is the root directory followed by /ioctl/dev/bus/usb/001/002.
  const std::string sockpath = std::string(root) + "/ioctl" + devnode;
  g_free(root);
  umockdev_ioctl_base_register_path(node->handler, m_context, devnode, sockpath.c_str());
  const EmulatedTerminal& t = *m_terminal;
  char ids[240];
  std::snprintf(ids, sizeof ids,
                "E: PRODUCT=%x/%x/%x\nE: ID_VENDOR_ID=%04x\nE: ID_MODEL_ID=%04x\nA: idVendor=%04x\\n\n"
                "A: idProduct=%04x\\n\nA: bcdDevice=%04x\\n\n",
                t.VendorId(), t.ProductId(), t.BcdDevice(), t.VendorId(), t.ProductId(), t.VendorId(),
                t.ProductId(), t.BcdDevice());
  // The offsets cut known prefixes: 4 drops "/sys", 5 drops "/dev/", and 17 drops
  // "/dev/bus/usb/001/". Device 2 thus has DEVNUM=002 with its zeros, while the devnum attribute
  // is a plain 2.
  std::string text = "P: " + m_sys.substr(4) + "\nN: " + std::string(devnode + 5) + "\nE: SUBSYSTEM=usb\n" +
                     "E: DEVTYPE=usb_device\nE: DEVNAME=" + devnode +
                     "\nE: BUSNUM=001\nE: DEVNUM=" + std::string(devnode + 17) + "\n" + ids +
                     "A: busnum=1\\n\nA: devnum=" + std::to_string(devnum) +
                     "\\n\nA: bConfigurationValue=1\\n\nA: speed=480\\n\n";
  const std::string serial = t.Serial();
  if (!serial.empty()) text += "E: ID_SERIAL_SHORT=" + serial + "\n";
  // The strings the kernel read at enumeration.
  if (const std::optional<EmulatedTerminal::KernelStrings> strings = t.SysfsStrings()) {
    for (auto [name, value] :
         {std::pair{"manufacturer", &strings->manufacturer}, std::pair{"product", &strings->product},
          std::pair{"serial", &strings->serial}})
      if (!value->empty()) text += std::string("A: ") + name + "=" + Escaped(*value) + "\\n\n";
  } else if (!serial.empty()) {
    text += "A: serial=" + serial + "\\n\n";
  }
  text += "H: descriptors=" + Hex(t.Descriptors()) + "\n";
  // Kept for an observer that is attached later.
  m_description = text;
  // Called with m_mutex held, so an observer must not call back into the bus: the mutex is not
  // recursive.
  if (m_observer) m_observer->Enumerated(devnode, text);
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(m_testbed, text.c_str(), &error)) {
    std::fprintf(stderr, "umockdev: %s\n", error ? error->message : "cannot add the terminal");
    g_clear_error(&error);
  }
  // From here on the earlier nodes are stale. A request provoked by the add event waits for
  // m_mutex in HandleIoctl and so finds its node already in the list.
  m_nodes.push_back(std::move(node));
  m_present = true;
}

void UmockdevDfuBus::Remove() {
  m_present = false;
  std::lock_guard<std::mutex> bed(m_bed->mutex);
  // The event has to come before the removal, because umockdev needs the device's sysfs entry to
  // send it.
  umockdev_testbed_uevent(m_testbed, m_sys.c_str(), "remove");
  umockdev_testbed_remove_device(m_testbed, m_sys.c_str());
}

void UmockdevDfuBus::Observe(UsbTrafficObserver* observer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_observer = observer;
  // While the terminal is off the bus there is nothing to report; the next Add does it.
  if (m_observer && m_present && !m_nodes.empty())
    m_observer->Enumerated(m_nodes.back()->devnode, m_description);
}

void UmockdevDfuBus::Unplug() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_unplugged) return;
  m_unplugged = true;
  // When the hub has already taken the terminal off, there is nothing to remove, and m_unplugged
  // keeps the hub from adding it again.
  if (m_present) Remove();
}

void UmockdevDfuBus::Hub() {
  while (!m_stop) {
    bool leaving = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      leaving = !m_unplugged && m_terminal->WantsReenumeration();
      if (leaving) Remove();
    }
    if (leaving) {
      // Slept without the mutex, so requests on handles still open are answered during the gap.
      std::this_thread::sleep_for(std::chrono::milliseconds(offBusMs));
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_unplugged) continue;  // pulled while off the bus: it stays away
      // Before Add, which reads the ids, strings and descriptors of the new enumeration from the
      // terminal.
      m_terminal->Reenumerate();
      Add();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs in the answering thread and holds m_mutex until the answer is complete, so a terminal
// handles one request at a time and WithEngine never sees it halfway through one.
bool UmockdevDfuBus::HandleIoctl(UMockdevIoctlClient* client, int generation) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  std::lock_guard<std::mutex> lock(m_mutex);
  // With two nodes in the list, generation 0 gives 1 != 2 and is stale, while generation 1 gives 2
  // == 2 and is live.
  const bool stale = m_unplugged || generation + 1 != static_cast<int>(m_nodes.size());
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      // REAP_AFTER_DISCONNECT is kept by the reap case below, which hands out finished URBs even
      // on a stale node.
      Resolved d(arg, 0, sizeof(guint32));
      *reinterpret_cast<guint32*>(d.p->data) =
          USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    case USBDEVFS_GETDRIVER:
    // ENODATA is how usbfs says that no kernel driver is bound to the interface.
    case USBDEVFS_IOCTL: umockdev_ioctl_client_complete(client, -1, ENODATA); return true;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
      // Accepted without keeping any state; just a device that has gone makes them fail.
      umockdev_ioctl_client_complete(client, stale ? -1 : 0, stale ? ENODEV : 0);
      return true;
    case USBDEVFS_RESET:
      // If the terminal wants to leave after this, the hub thread sees it on its next round.
      if (!stale) m_terminal->BusReset();
      umockdev_ioctl_client_complete(client, stale ? -1 : 0, stale ? ENODEV : 0);
      return true;
    case USBDEVFS_SUBMITURB: {
      // Between Remove and Add the old node is still the last one and not stale, so the terminal's
      // own wish to leave has to refuse the URB as well.
      if (stale || m_terminal->WantsReenumeration()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
      }
      Resolved urbData(arg, 0, sizeof(usbdevfs_urb));
      auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData.p->data);
      // Control transfers alone are emulated, and their buffer starts with the 8 bytes of the
      // setup packet.
      if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
      }
      // Follows the buffer pointer inside the client's URB; the data sits behind the setup packet,
      // from byte 8.
      Resolved buf(urbData.p, offsetof(usbdevfs_urb, buffer), urb->buffer_length);
      const UsbSetup setup = ParseSetup(buf.p->data);
      if (uploadReplyMs != 0 && setup.requestType == 0xA1 && setup.request == dfu::kUpload)
        std::this_thread::sleep_for(std::chrono::milliseconds(uploadReplyMs));
      // A request for 64 bytes needs a buffer of 72; with less, the terminal is not asked and the
      // transfer counts as stalled.
      const int n = setup.length + 8 <= urb->buffer_length ? m_terminal->Control(setup, buf.p->data + 8) : -1;
      if (m_observer) {
        // OUT data as sent, IN data as answered.
        const bool in = (setup.requestType & 0x80) != 0;
        // An IN request for 64 bytes answered with 18 is reported as 8 + 18 = 26 bytes, a stalled
        // one as the setup packet alone.
        const size_t moved = 8 + (in ? static_cast<size_t>(n < 0 ? 0 : n) : setup.length);
        m_observer->Exchanged(std::vector<uint8_t>(buf.p->data, buf.p->data + moved), n);
      }
      // A stall is no failure of the ioctl: submit succeeds, and the host reads -EPIPE from the
      // URB once it has reaped it.
      urb->status = n < 0 ? -EPIPE : 0;
      urb->actual_length = n < 0 ? 0 : n;  // data bytes, without the setup packet
      // A reference of its own, as urbData gives its one back at the end of this block.
      m_done[client].push_back(umockdev_ioctl_data_ref(urbData.p));
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
      // Queued per client, so that each open handle reaps just its own URBs, in the order
      // submitted.
      std::deque<UMockdevIoctlData*>& done = m_done[client];
      if (done.empty()) {
        // ENODEV comes only once the queue is empty. The blocking REAPURB does not wait here
        // either: it gets EAGAIN like the other.
        umockdev_ioctl_client_complete(client, -1, stale ? ENODEV : EAGAIN);
        return true;
      }
      UMockdevIoctlData* urbData = done.front();
      done.pop_front();
      Resolved ptr(arg, 0, sizeof(gpointer));
      // Gives the client the address of its own URB, by which it recognises the transfer.
      umockdev_ioctl_data_set_ptr(ptr.p, 0, urbData);
      umockdev_ioctl_data_unref(urbData);
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    // Nothing is ever in flight, since a URB is finished when its submit returns; EINVAL says
    // there is none to cancel.
    case USBDEVFS_DISCARDURB: umockdev_ioctl_client_complete(client, -1, EINVAL); return true;
    default: return false;
  }
}
