/*
 * Forks a child that sends its stdout and stderr to .stdout and .stderr in a scratch folder, waits
 * for it, and reads both files back into a RunResult. Each run truncates the two files, so runs
 * that overlap in time need different scratch folders.
 */
#pragma once
// Runs a program (the ppu tool, dfu-suffix) and collects its exit code and output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ppu_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::string All() const { return out + err; }
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& scratch) {
  const std::string outPath = scratch + "/.stdout", errPath = scratch + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp fails; _exit leaves the copied test process without running its
    // exit handlers.
    _exit(127);
  }
  RunResult result;
  int status = 0;
  // exitCode stays -1 when fork fails or a signal ends the child, so a crash matches none of the
  // codes 0, 1 and 2 that the tests expect.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  return result;
}

inline RunResult RunPpu(const std::vector<std::string>& args, const std::string& scratch) {
  return RunProgram(ZOZI_PPU_PATH, args, scratch);
}

inline bool HaveProgram(const std::string& name) {
  const std::string command = "command -v " + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace ppu_test
