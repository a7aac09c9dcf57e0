#pragma once
// Whether a program's output gives the package key away: its raw bytes, or the bytes in
// hexadecimal (either letter case).
#include <cstdio>
#include <string>

namespace key_leak {

inline std::string Hex(const std::string& bytes, bool upper) {
  std::string hex;
  for (unsigned char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", c);
    hex += two;
  }
  return hex;
}

// How the key shows in `output`, empty when it does not. Any 8 consecutive key bytes count,
// so a key printed in part is caught too.
inline std::string Shows(const std::string& output, const std::string& key) {
  constexpr size_t kWindow = 8;
  for (size_t at = 0; at + kWindow <= key.size(); ++at) {
    const std::string piece = key.substr(at, kWindow);
    if (output.find(piece) != std::string::npos) return "package key bytes are in the output";
    for (bool upper : {false, true}) {
      if (output.find(Hex(piece, upper)) != std::string::npos)
        return "package key bytes in hex are in the output";
    }
  }
  return {};
}

}  // namespace key_leak
