#pragma once
// Files for the USB tests and the benchmark, under $ZOZI_TEST_TMP (else /tmp).
#include <cstdint>
#include <string>
#include <vector>

// A path in the test folder; whatever was there is removed.
std::string TempPath(const std::string& name);
// A fresh folder in the test folder.
std::string TempDir();
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
// A fresh folder on a disk of `bytes` bytes that only this process sees (a tmpfs in a
// mount namespace of its own, for a full disk); empty and `why` where the machine allows
// none. Call it before the process starts threads.
std::string SmallDisk(size_t bytes, std::string* why);
