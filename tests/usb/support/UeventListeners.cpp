#include "UeventListeners.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Send = ssize_t (*)(int, const struct msghdr*, int);

Send NextSendmsg() {
  static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendmsg"));
  return next;
}

std::atomic<size_t> g_lost{0};

// A datagram to one of the testbed's listener sockets ("<testbed>/event...").
bool ToListener(const msghdr* message) {
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  if (testbed == nullptr || message == nullptr || message->msg_name == nullptr) return false;
  const auto* to = static_cast<const sockaddr_un*>(message->msg_name);
  const size_t root = std::strlen(testbed);
  return to->sun_family == AF_UNIX && std::strncmp(to->sun_path, testbed, root) == 0 &&
         std::strstr(to->sun_path + root, "/event") != nullptr;
}

// The events a listener has not taken yet, in order, handed on by a thread of their own as
// the listener reads: the room a netlink socket's buffer gives. The sender goes on at once.
class Backlog {
 public:
  // True when the listener already has events waiting: this one joins them, to keep the order.
  bool Queue(const msghdr* message, bool always) {
    const auto* to = static_cast<const sockaddr_un*>(message->msg_name);
    std::string data;
    for (size_t i = 0; i < message->msg_iovlen; ++i)
      data.append(static_cast<const char*>(message->msg_iov[i].iov_base), message->msg_iov[i].iov_len);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_waiting.find(to->sun_path);
    if (!always && (it == m_waiting.end() || it->second.empty())) return false;
    m_waiting[to->sun_path].push_back({std::move(data), std::chrono::steady_clock::now()});
    if (!m_thread.joinable()) m_thread = std::thread([this] { HandOn(); });
    m_wake.notify_one();
    return true;
  }

 private:
  struct Event {
    std::string data;
    std::chrono::steady_clock::time_point queued;
  };
  // How long a listener that reads nothing keeps its events before it loses them.
  static constexpr auto kKeep = std::chrono::seconds(5);

  void HandOn() {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return !m_waiting.empty(); });
      for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        std::deque<Event>& events = it->second;
        while (!events.empty()) {
          sockaddr_un to{};
          to.sun_family = AF_UNIX;
          std::snprintf(to.sun_path, sizeof to.sun_path, "%s", it->first.c_str());
          iovec part{events.front().data.data(), events.front().data.size()};
          msghdr message{};
          message.msg_name = &to;
          message.msg_namelen = sizeof to;
          message.msg_iov = &part;
          message.msg_iovlen = 1;
          if (NextSendmsg()(fd, &message, MSG_DONTWAIT) >= 0) {
            events.pop_front();
          } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (std::chrono::steady_clock::now() - events.front().queued < kKeep) break;
            g_lost += events.size();
            events.clear();
          } else {
            events.clear();  // the listener has gone
          }
        }
        it = events.empty() ? m_waiting.erase(it) : std::next(it);
      }
      if (!m_waiting.empty()) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<std::string, std::deque<Event>> m_waiting;  // by the listener's socket
  std::thread m_thread;  // lives as long as the process: uevents may come until its end
};

Backlog& Waiting() {
  static Backlog* backlog = new Backlog;  // never destroyed: its thread outlives main()
  return *backlog;
}

}  // namespace

size_t UeventsLostByListeners() {
  return g_lost.load();
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
  const bool listener = ToListener(message);
  ssize_t length = 0;
  if (listener) {
    for (size_t i = 0; i < message->msg_iovlen; ++i)
      length += static_cast<ssize_t>(message->msg_iov[i].iov_len);
    if (Waiting().Queue(message, false)) return length;
  }
  const ssize_t sent = NextSendmsg()(fd, message, flags);
  if (sent >= 0 || !listener) return sent;
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    Waiting().Queue(message, true);
    return length;
  }
  if (errno == ECONNREFUSED) return length;  // the listener has gone: served
  return sent;
}
