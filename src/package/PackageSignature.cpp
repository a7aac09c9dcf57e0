/*
 * Signs and verifies data with RSA, PKCS#1 v1.5 padding and SHA-512, and makes and checks the keys
 * for it. PackageVerifier and PackageSigner work alike: Start reads the key and sets up the
 * digest, Update takes the data in order in pieces of any size, and Finish gives the result and
 * drops the state. Their m_state is set only by a successful Start, so Update and Finish return
 * false without one. VerifyPackageSignature runs a verifier over a stream.
 */
#include "package/PackageSignature.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <vector>

namespace {

// These deleters let each early return below release its OpenSSL objects.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdFree>;

// Keys are never read with a pass phrase: an encrypted key is refused, not prompted for.
int NoPassphrase(char*, int, int, void*) {
  // A negative length tells OpenSSL that there is no pass phrase. With no callback at all, its
  // default one would prompt on the terminal.
  return -1;
}

// Accepts null and answers false. A key restricted to PSS has a type of its own in OpenSSL and is
// not "RSA" here.
bool IsPackageRsaKey(const EVP_PKEY* key) {
  return key != nullptr && EVP_PKEY_is_a(key, "RSA") && EVP_PKEY_get_bits(key) == kPackageKeyBits;
}

// A decoder for RSA public keys alone is set up in about a third of the time that one for
// any kind of key takes. Whatever it does not take (another kind of key, a key after other
// PEM blocks) goes to the general reader, so the result is the same.
Key ReadRsaPublicKey(const std::string& pem) {
  EVP_PKEY* key = nullptr;
  // The decoder keeps the address of key and writes the result there, so the variable must live
  // until decoding is over.
  OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", "SubjectPublicKeyInfo", "RSA",
                                                            EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
  if (decoder == nullptr) return nullptr;
  OSSL_DECODER_CTX_set_pem_password_cb(decoder, NoPassphrase, nullptr);
  const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
  size_t left = pem.size();
  // The result needs no test: key stays null when nothing was decoded, and the caller then tries
  // the general reader.
  OSSL_DECODER_from_data(decoder, &data, &left);
  OSSL_DECODER_CTX_free(decoder);
  return Key(key);
}

Key ReadPublicKey(const std::string& pem) {
  if (Key key = ReadRsaPublicKey(pem)) return key;
  // The failed first try leaves entries in OpenSSL's error queue, which would otherwise look like
  // errors of a later call.
  ERR_clear_error();
  // The BIO reads straight from pem without copying it, so the text must outlive the BIO.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  // Takes any kind of public key; whether it is RSA of the right size is for IsPackageRsaKey to
  // say.
  return Key(PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr));
}

bool SetPkcs1Padding(EVP_PKEY_CTX* pctx) {
  // OpenSSL reports failure here as 0 or a negative number, so a test for nonzero would take some
  // failures for success.
  return EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) > 0;
}

// Returns an empty string on failure.
std::string PemOf(int (*write)(BIO*, const EVP_PKEY*), const EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get(), key) != 1) return {};
  char* data = nullptr;
  // The bytes belong to the BIO and go with it, hence the copy into a string.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// Without a cipher the private key is written unencrypted, the only form PackageSigner::Start
// reads. This function and WritePublicPem give both writers the one signature that PemOf takes.
int WritePrivatePem(BIO* bio, const EVP_PKEY* key) {
  return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
}

int WritePublicPem(BIO* bio, const EVP_PKEY* key) {
  return PEM_write_bio_PUBKEY(bio, key);
}

}  // namespace

// Tells text that holds no readable key from a key of the wrong kind or size, so that the message
// fits; error may be null.
bool CheckPackagePublicKey(const std::string& pem, std::string* error) {
  const Key key = ReadPublicKey(pem);
  if (!key) {
    if (error) *error = "no PEM public key (\"-----BEGIN PUBLIC KEY-----\") found";
    return false;
  }
  if (!IsPackageRsaKey(key.get())) {
    if (error) *error = "not an RSA key of 4096 bits";
    return false;
  }
  return true;
}

struct PackageVerifier::State {
  Key key;
  MdContext ctx;
};

PackageVerifier::PackageVerifier() = default;
// Defined here because destroying m_state needs the complete State.
PackageVerifier::~PackageVerifier() = default;

// Builds the state aside and moves it in at the end, so a failed Start does not touch a state
// already there.
bool PackageVerifier::Start(const std::string& publicKeyPem) {
  auto state = std::make_unique<State>();
  state->key = ReadPublicKey(publicKeyPem);
  if (!state->key) return false;
  state->ctx.reset(EVP_MD_CTX_new());
  // Set by EVP_DigestVerifyInit and owned by the digest context, so it must not be freed here.
  // Padding can be chosen only after that call.
  EVP_PKEY_CTX* pctx = nullptr;
  if (!state->ctx ||
      EVP_DigestVerifyInit(state->ctx.get(), &pctx, EVP_sha512(), nullptr, state->key.get()) != 1 ||
      !SetPkcs1Padding(pctx)) {
    return false;
  }
  m_state = std::move(state);
  return true;
}

bool PackageVerifier::Update(const uint8_t* data, size_t length) {
  return m_state && EVP_DigestVerifyUpdate(m_state->ctx.get(), data, length) == 1;
}

// The signature must have kSignatureLength bytes. OpenSSL returns 0 for a mismatch and may return
// a negative number for other errors, so only 1 counts. A second call returns false until Start
// has run again.
bool PackageVerifier::Finish(const uint8_t* signature) {
  const bool ok = m_state && EVP_DigestVerifyFinal(m_state->ctx.get(), signature, kSignatureLength) == 1;
  m_state.reset();
  return ok;
}

SignatureCheck VerifyPackageSignature(std::istream& stream, uint64_t signedLength, const uint8_t* signature,
                                      const std::string& publicKeyPem) {
  PackageVerifier verifier;
  if (!verifier.Start(publicKeyPem)) return SignatureCheck::BadPublicKey;
  // A stream that was read past its end still carries its fail state, and seekg would then fail.
  stream.clear();
  if (!stream.seekg(0)) return SignatureCheck::ReadFailed;
  std::vector<char> chunk(1 << 20);
  // Reads at most 1 MiB at a time: 2.5 MiB takes two full reads and one of half a MiB. A stream
  // that ends before signedLength fails the read, and a failed digest update is reported as
  // ReadFailed too.
  for (uint64_t left = signedLength; left > 0;) {
    const size_t want = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
    if (!stream.read(chunk.data(), static_cast<std::streamsize>(want)) ||
        !verifier.Update(reinterpret_cast<const uint8_t*>(chunk.data()), want)) {
      return SignatureCheck::ReadFailed;
    }
    left -= want;
  }
  return verifier.Finish(signature) ? SignatureCheck::Verified : SignatureCheck::BadSignature;
}

struct PackageSigner::State {
  Key key;
  MdContext ctx;
};

PackageSigner::PackageSigner() = default;
PackageSigner::~PackageSigner() = default;

// An encrypted key ends in the same message as text without a key, because NoPassphrase refuses to
// supply a phrase.
bool PackageSigner::Start(const std::string& privateKeyPem, std::string* error) {
  auto state = std::make_unique<State>();
  Bio bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
  if (bio) state->key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
  if (!state->key) {
    if (error) *error = "no unencrypted PEM private key found";
    return false;
  }
  // Checked before signing starts, since a key of another size would give a signature of another
  // length.
  if (!IsPackageRsaKey(state->key.get())) {
    if (error) *error = "the private key is not an RSA key of 4096 bits";
    return false;
  }
  state->ctx.reset(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  if (!state->ctx ||
      EVP_DigestSignInit(state->ctx.get(), &pctx, EVP_sha512(), nullptr, state->key.get()) != 1 ||
      !SetPkcs1Padding(pctx)) {
    if (error) *error = "the signature cannot be set up";
    return false;
  }
  m_state = std::move(state);
  return true;
}

bool PackageSigner::Update(const uint8_t* data, size_t length) {
  return m_state && EVP_DigestSignUpdate(m_state->ctx.get(), data, length) == 1;
}

bool PackageSigner::Finish(uint8_t* signature) {
  // Goes in as the room in the buffer and comes back as the bytes written. A 4096-bit key gives
  // 4096 / 8 = 512 bytes; any length but kSignatureLength counts as failure.
  size_t size = kSignatureLength;
  const bool ok =
      m_state && EVP_DigestSignFinal(m_state->ctx.get(), signature, &size) == 1 && size == kSignatureLength;
  m_state.reset();
  return ok;
}

// Makes a key of any size OpenSSL accepts, but only one of kPackageKeyBits can sign packages. When
// writing the PEM fails, pair may be left half filled.
bool GenerateRsaKeyPair(int bits, RsaKeyPair* pair, std::string* error) {
  // The size is a variadic argument that OpenSSL reads as size_t, so the cast is needed and not
  // just tidy.
  const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits)));
  if (!key) {
    if (error) *error = "the RSA key cannot be generated";
    return false;
  }
  pair->privateKeyPem = PemOf(WritePrivatePem, key.get());
  pair->publicKeyPem = PemOf(WritePublicPem, key.get());
  if (pair->privateKeyPem.empty() || pair->publicKeyPem.empty()) {
    if (error) *error = "the RSA key cannot be written as PEM";
    return false;
  }
  return true;
}

// RAND_bytes returns 0 or -1 on failure; the key must not be used then.
bool GeneratePackageKey(PackageKey* key) {
  return RAND_bytes(key->data(), static_cast<int>(key->size())) == 1;
}
