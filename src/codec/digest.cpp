#include "codec/digest.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

#include "codec/codecs.h"

namespace codec {
namespace {

// MD4 needs the legacy provider. It is loaded into a library context of our own so that the rest of
// the program keeps OpenSSL's default set-up; without it MD4 is simply unavailable.
OSSL_LIB_CTX* legacy_context() {
  static OSSL_LIB_CTX* ctx = [] {
    OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
    if (!c) return c;
    if (!OSSL_PROVIDER_load(c, "default") || !OSSL_PROVIDER_load(c, "legacy")) {
      OSSL_LIB_CTX_free(c);
      return static_cast<OSSL_LIB_CTX*>(nullptr);
    }
    return c;
  }();
  return ctx;
}

struct MdFree {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

Text digest_hex(DigestAlgorithm algorithm, const Bytes& data) {
  return digest_hex(algorithm, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Text digest_hex(DigestAlgorithm algorithm, std::string_view data) {
  OSSL_LIB_CTX* lib = algorithm == DigestAlgorithm::Md4 ? legacy_context() : nullptr;
  if (algorithm == DigestAlgorithm::Md4 && !lib) return {};
  std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(lib, algorithm == DigestAlgorithm::Md4 ? "MD4" : "MD5", nullptr));
  if (!md) return {};
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), out, &len) != 1 ||
      len != 16)
    return {};
  return bytes_to_hex(Bytes(out, out + len));
}

}  // namespace codec
