/*
 * Asks logind over the system bus for an inhibitor lock and holds it as an open descriptor. Take
 * opens a short-lived bus connection, makes one call and copies the descriptor out of the reply;
 * Release closes that copy, which ends the lock. The state between the two is m_fd alone: 0 or
 * higher means held, -1 means not held.
 */
#include "device/SleepInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kWhat =
    "sleep:idle:shutdown:handle-lid-switch:handle-suspend-key:handle-hibernate-key:handle-power-key";
constexpr const char* kWhy = "A terminal is being updated; stopping now could leave it unable to start";
// logind answers at once; a bus that does not must not hold up the installation.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

struct BusDeleter {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};

}  // namespace

SleepInhibitor::~SleepInhibitor() {
  Release();
}

bool SleepInhibitor::Take(std::string* problem) {
  if (m_fd >= 0) return true;
  sd_bus* raw = nullptr;
  int rc = sd_bus_open_system(&raw);
  // Owned before rc is tested, so that each return below closes the connection; the messages,
  // declared later, are released before it.
  std::unique_ptr<sd_bus, BusDeleter> bus(raw);
  if (rc < 0) {
    *problem = std::string("no system bus: ") + std::strerror(-rc);
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* rawReply = nullptr;
  sd_bus_message* rawCall = nullptr;
  rc = sd_bus_message_new_method_call(bus.get(), &rawCall, "org.freedesktop.login1",
                                      "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit");
  std::unique_ptr<sd_bus_message, MessageDeleter> call(rawCall);
  // Each step runs only if the one before it succeeded, so rc keeps the first failure and one
  // block below reports it.
  if (rc >= 0) rc = sd_bus_message_append(call.get(), "ssss", kWhat, "zozi-upgrade", kWhy, "block");
  if (rc >= 0) rc = sd_bus_call(bus.get(), call.get(), kCallTimeoutUs, &error, &rawReply);
  std::unique_ptr<sd_bus_message, MessageDeleter> reply(rawReply);
  int fd = -1;
  if (rc >= 0) rc = sd_bus_message_read(reply.get(), "h", &fd);
  if (rc < 0) {
    *problem = sd_bus_error_is_set(&error) ? std::string(error.message ? error.message : error.name)
                                           : std::string("logind: ") + std::strerror(-rc);
    sd_bus_error_free(&error);
    return false;
  }
  sd_bus_error_free(&error);
  // The descriptor belongs to the reply: our own copy keeps the lock.
  m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (m_fd < 0) *problem = std::string("logind: ") + std::strerror(errno);
  return m_fd >= 0;
}

// May be called repeatedly: at -1 nothing is closed, and a later Take asks logind afresh.
void SleepInhibitor::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}
