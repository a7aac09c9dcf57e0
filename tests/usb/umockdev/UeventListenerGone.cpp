// The emulated bus sends each uevent to every listener of its testbed, connecting to the
// listener's socket and then sending. A program that ends between the two (a refused run
// leaving while the terminal re-enumerates for the other) makes that send fail with
// ECONNREFUSED, which this umockdev treats as fatal: the whole test process exits in the
// middle of a test. Real uevents reach whoever still listens, so a listener that has gone
// counts as served, as umockdev's later versions do too. Defined in the test program itself,
// so that it comes before the umockdev preload and libc for the testbed's calls.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
  using Send = ssize_t (*)(int, const struct msghdr*, int);
  static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendmsg"));
  const ssize_t sent = next(fd, message, flags);
  if (sent >= 0 || errno != ECONNREFUSED || message == nullptr) return sent;
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  const auto* to = static_cast<const sockaddr_un*>(message->msg_name);
  if (testbed == nullptr || to == nullptr || to->sun_family != AF_UNIX ||
      std::strncmp(to->sun_path, testbed, std::strlen(testbed)) != 0 ||
      std::strstr(to->sun_path + std::strlen(testbed), "/event") == nullptr)
    return sent;
  ssize_t length = 0;
  for (size_t i = 0; i < message->msg_iovlen; ++i)
    length += static_cast<ssize_t>(message->msg_iov[i].iov_len);
  return length;
}
