#include "UeventListeners.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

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

}  // namespace

size_t UeventsLostByListeners() {
  return g_lost.load();
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
  using Send = ssize_t (*)(int, const struct msghdr*, int);
  static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendmsg"));
  const ssize_t sent = next(fd, message, flags);
  if (sent >= 0) return sent;
  const bool gone = errno == ECONNREFUSED, full = errno == EAGAIN || errno == EWOULDBLOCK;
  if (!(gone || full) || !ToListener(message)) return sent;
  if (full) ++g_lost;
  ssize_t length = 0;
  for (size_t i = 0; i < message->msg_iovlen; ++i)
    length += static_cast<ssize_t>(message->msg_iov[i].iov_len);
  return length;
}
