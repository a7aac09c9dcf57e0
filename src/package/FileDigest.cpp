#include "package/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

struct Sha256Digest::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256Digest::Sha256Digest() : m_context(std::make_unique<Context>()) {
  m_ok = m_context->ctx != nullptr && EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr) == 1;
}

Sha256Digest::~Sha256Digest() = default;

bool Sha256Digest::Update(const uint8_t* data, size_t length) {
  m_ok = m_ok && EVP_DigestUpdate(m_context->ctx, data, length) == 1;
  return m_ok;
}

std::string Sha256Digest::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!m_ok || EVP_DigestFinal_ex(m_context->ctx, digest, &size) != 1) return {};
  m_ok = false;
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}
