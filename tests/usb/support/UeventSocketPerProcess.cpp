// Preloaded before the umockdev preload into programs that share one emulated bus. umockdev
// turns each udev monitor's netlink socket into a Unix socket bound to "<testbed>/event<fd>",
// unlinking whatever was there: two processes whose monitors have the same descriptor number
// take the same name, and only the last one hears the bus from then on (terminals
// re-enumerate unseen by the others). Real uevents reach every listener, so this binds each
// such socket to a name of its process's own, "event<fd>-<pid>", which the testbed's
// "event[0-9]*" still finds. With ZOZI_TEST_UEVENTS=withheld the name is one the testbed
// does not look for: a system where no udev daemon passes the kernel's events on.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int bind(int fd, const struct sockaddr* addr, socklen_t length) {
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  int domain = 0;
  socklen_t size = sizeof domain;
  // A netlink address on what umockdev made a Unix socket: a udev monitor on the testbed.
  if (addr != nullptr && addr->sa_family == AF_NETLINK && testbed != nullptr &&
      getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX) {
    sockaddr_un own{};
    own.sun_family = AF_UNIX;
    const char* uevents = std::getenv("ZOZI_TEST_UEVENTS");
    const bool withheld = uevents != nullptr && std::strcmp(uevents, "withheld") == 0;
    std::snprintf(own.sun_path, sizeof own.sun_path, "%s/%s%d-%ld", testbed, withheld ? "unheard" : "event",
                  fd, static_cast<long>(getpid()));
    ::unlink(own.sun_path);
    addr = reinterpret_cast<const sockaddr*>(&own);
    return static_cast<int>(syscall(SYS_bind, fd, addr, sizeof own));
  }
  return static_cast<int>(syscall(SYS_bind, fd, addr, length));
}
