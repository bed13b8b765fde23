#include "crypto/openssl_context.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include "codec/qt_text.h"

namespace crypto {
namespace {

struct Context {
  OSSL_LIB_CTX* lib = nullptr;
  Text problem, legacy;
  Context() {
    lib = OSSL_LIB_CTX_new();
    if (!lib) {
      problem = openssl_failure("OpenSSL库上下文创建");
      return;
    }
    if (!OSSL_PROVIDER_load(lib, "default")) {
      problem = openssl_failure("OpenSSL默认提供者加载");
      OSSL_LIB_CTX_free(lib);
      lib = nullptr;
      return;
    }
    // Without the legacy provider AES and 3DES still work; single DES reports this reason.
    if (!OSSL_PROVIDER_load(lib, "legacy")) legacy = openssl_failure("OpenSSL legacy提供者（单DES需要）加载");
  }
  // The providers and the context live until the process ends: fetched ciphers refer to them.
};

const Context& context() {
  static const Context c;
  return c;
}

}  // namespace

OSSL_LIB_CTX* library_context() { return context().lib; }
const Text& context_problem() { return context().problem; }
const Text& legacy_problem() { return context().legacy; }

Text openssl_failure(const char* what_utf8) {
  std::string reason;
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    // The first queued error is the root cause; later ones only say where it surfaced.
    if (reason.empty()) {
      char buf[256];
      ERR_error_string_n(e, buf, sizeof buf);
      reason = buf;
    }
  }
  if (reason.empty()) reason = "no reason given";
  return codec::gbk(std::string(what_utf8) + "失败（" + reason + "）");
}

}  // namespace crypto
