/*
 * Marks a process by pid, kernel boot id and program name, and later tells whether that same
 * process still runs. ThisProcessMark and MarkedProcessRuns read the name and boot id through the
 * same /proc helpers, so a stored mark compares directly with fresh values.
 */
#include "install/HistoryProcess.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

// A file that cannot be opened or read gives an empty string, not an error.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string BootId() {
  return FirstLine("/proc/sys/kernel/random/boot_id");
}

std::string ProgramName(long pid) {
  return FirstLine("/proc/" + std::to_string(pid) + "/comm");
}

}  // namespace

nlohmann::json ThisProcessMark() {
  const long pid = static_cast<long>(::getpid());
  return {{"pid", pid}, {"boot", BootId()}, {"comm", ProgramName(pid)}};
}

bool MarkedProcessRuns(const nlohmann::json& mark) {
  if (!mark.is_object()) return false;
  const auto pid = mark.find("pid");
  const auto boot = mark.find("boot");
  const auto comm = mark.find("comm");
  if (pid == mark.end() || !pid->is_number_integer() || boot == mark.end() || !boot->is_string() ||
      comm == mark.end() || !comm->is_string())
    return false;
  const long id = pid->get<long>();
  // An empty boot id is refused because two failed reads would compare equal.
  if (id <= 0 || boot->get<std::string>().empty() || boot->get<std::string>() != BootId()) return false;
  // Alive (EPERM: another user's), and not a later process that took over the number.
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
  return ProgramName(id) == comm->get<std::string>();
}
