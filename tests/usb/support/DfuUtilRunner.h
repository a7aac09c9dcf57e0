#pragma once
// Runs Debian's dfu-util against the emulated bus of this process.
#include <spawn.h>

#include <string>
#include <vector>

// The dfu-util found at configure time, empty when there is none.
std::string DfuUtilPath();
// Runs a program with the umockdev preload alone (no sanitizer runtime in it), its output
// going to `log`. The exit code, or -1 when it could not run.
// `ourBuild`: a program of this build, with PreloadForOurBuild().
int RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log,
               bool ourBuild = false);
// The same without waiting: the child's process id, or -1.
int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& log,
                 bool ourBuild = false);
// Starts `path` with `args` and exactly the environment `env` ("NAME=value" entries), its
// standard streams arranged by `actions`. The child's process id, or -1.
int SpawnProgram(const std::string& path, const std::vector<std::string>& args, std::vector<std::string> env,
                 const posix_spawn_file_actions_t& actions);
// This program's own path.
std::string SelfPath();
// The preloads for a program of this build on the emulated bus: this process's (the
// sanitizer runtime first where there is one) with the uevent shim right before the
// umockdev preload, which resolves `bind` past anything after it.
std::string PreloadForOurBuild();

// Runs dfu-util with the umockdev preload alone (no sanitizer runtime in it), its output
// going to `log`. The exit code, or -1 when it could not run.
int RunDfuUtil(const std::vector<std::string>& args, const std::string& log);

// Stops a host program dead in the middle of its work, as killing it would: it sends the
// terminal nothing more. (A SIGKILL in the middle of a request can wedge the emulated
// bus's request handling for the whole process, so the program is frozen instead.)
void FreezeProgram(int pid);
// Waits for a program to end, killing it if it has not ended within `waitMs`. Its exit
// code, or -1.
int WaitForProgram(int pid, int waitMs);
// Lets a frozen program go on (its terminal has moved on: it fails and ends), killing it
// if it has not ended within `waitMs`. Its exit code, or -1.
int ReleaseProgram(int pid, int waitMs);
