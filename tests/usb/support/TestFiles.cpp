#include "TestFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::string Root() {
  const char* base = std::getenv("ZOZI_TEST_TMP");
  std::string root = base && *base ? base : "/tmp";
  ::mkdir(root.c_str(), 0755);
  return root;
}

}  // namespace

std::string TempPath(const std::string& name) {
  const std::string path = Root() + "/" + name;
  std::remove(path.c_str());
  return path;
}

std::string TempDir() {
  std::string templ = Root() + "/usbXXXXXX";
  return mkdtemp(templ.data());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) data.clear();
  return data;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}
