#pragma once
// Runs Debian's dfu-util against the emulated bus of this process.
#include <string>
#include <vector>

// The dfu-util found at configure time, empty when there is none.
std::string DfuUtilPath();
// Runs a program with the umockdev preload alone (no sanitizer runtime in it), its output
// going to `log`. The exit code, or -1 when it could not run.
int RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log);
// The same without waiting: the child's process id, or -1.
int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log);
// This program's own path.
std::string SelfPath();

// Runs dfu-util with the umockdev preload alone (no sanitizer runtime in it), its output
// going to `log`. The exit code, or -1 when it could not run.
int RunDfuUtil(const std::vector<std::string>& args, const std::string& log);
