#include "TestFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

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
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}
