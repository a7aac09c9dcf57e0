/*
 * Computes the SHA-256 of a regular file as lower-case hexadecimal, reading it in 64 KiB pieces so
 * that its size does not matter for memory. Any failure on the way gives an empty string.
 */
#include "package/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

std::string Sha256OfFile(const std::string& path) {
  // A regular file only, opened without waiting (a FIFO in its place is not waited on).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return {};
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, std::fclose);
  // When fdopen fails it does not take over the descriptor, so it is closed by hand; otherwise
  // fclose closes it.
  if (fd >= 0 && !file) ::close(fd);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!file || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<unsigned char> buffer(1 << 16);
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), n) != 1) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // fread returns 0 at the end and on an error alike; without ferror a half-read file would get a
  // digest.
  if (std::ferror(file.get()) || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}
