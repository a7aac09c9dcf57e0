// The emulated bus plays the udev daemon: its uevents reach the monitors of the test
// process and of the programs it starts. A udev daemon is known by its control socket, which
// umockdev does not lay out, so that one path is answered here for whoever asks while a
// testbed is active. ZOZI_TEST_UEVENTS=withheld plays a system without the daemon: no
// control socket (and, in UeventSocketPerProcess.cpp, no uevents either).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int access(const char* path, int mode) {
  using Access = int (*)(const char*, int);
  static const Access next = reinterpret_cast<Access>(dlsym(RTLD_NEXT, "access"));
  if (std::strcmp(path, "/run/udev/control") == 0 && std::getenv("UMOCKDEV_DIR") != nullptr) {
    const char* uevents = std::getenv("ZOZI_TEST_UEVENTS");
    if (uevents != nullptr && std::strcmp(uevents, "withheld") == 0) {
      errno = ENOENT;
      return -1;
    }
    return 0;
  }
  return next(path, mode);
}
