#pragma once
// Files of the package tool: whole reads, and writes that never replace or follow what
// they did not create unless asked to.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool ReadTextFile(const std::string& path, std::string* text, std::string* error);

// Creates `path` with `mode` and writes `bytes`. Without `replace` an existing file is an
// error; with it the file is replaced through a temporary file in the same folder.
bool WriteNewFile(const std::string& path, const uint8_t* data, size_t length, mode_t mode, bool replace,
                  std::string* error);

// Creates `name` with `mode` inside the open folder `dirFd`; refuses existing files and
// symbolic links.
bool WriteFileInFolder(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, mode_t mode,
                       std::string* error);
