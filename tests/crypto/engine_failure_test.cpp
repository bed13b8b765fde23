// The cipher engine's OpenSSL steps made to fail (the test binary is linked with --wrap, so each
// call below can be turned into a failure): the service must report the failure and never hand back
// its input as if it were the output.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>

#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"

namespace {

// Selects which wrapped OpenSSL step fails; g_fail is shared by all three wrappers and
// FailureScope.
enum class Fail { None, CtxNew, Init, Update };
Fail g_fail = Fail::None;

}  // namespace

extern "C" {
// Under --wrap the linker binds each __real_ name to the OpenSSL function itself, while the
// engine's calls to the plain names reach the __wrap_ versions below.
EVP_CIPHER_CTX* __real_EVP_CIPHER_CTX_new();
int __real_EVP_CipherInit_ex2(EVP_CIPHER_CTX*, const EVP_CIPHER*, const unsigned char*, const unsigned char*, int,
                              const OSSL_PARAM*);
int __real_EVP_CipherUpdate(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);

// Puts an error on the OpenSSL error queue the way a real allocation failure would, then returns
// no context.
EVP_CIPHER_CTX* __wrap_EVP_CIPHER_CTX_new() {
  if (g_fail == Fail::CtxNew) {
    ERR_raise(ERR_LIB_EVP, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return __real_EVP_CIPHER_CTX_new();
}

int __wrap_EVP_CipherInit_ex2(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                              const unsigned char* iv, int enc, const OSSL_PARAM* params) {
  // Fails without calling the real init, so the context is never set up.
  if (g_fail == Fail::Init) return 0;
  return __real_EVP_CipherInit_ex2(ctx, cipher, key, iv, enc, params);
}

int __wrap_EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  // A failing update that leaves the output untouched: in place, that is the plaintext.
  if (g_fail == Fail::Update) return 0;
  return __real_EVP_CipherUpdate(ctx, out, outl, in, inl);
}
}

namespace {

using crypto::Algorithm;
using crypto::Direction;

// Arms one failure for its own lifetime and sets g_fail back to None when it ends.
struct FailureScope {
  explicit FailureScope(Fail f) { g_fail = f; }
  ~FailureScope() { g_fail = Fail::None; }
};

TEST(CipherEngineFailure, EveryStepIsReportedNeverPassedThrough) {
  const Text data = codec::gbk("plain text that must not come back 明文");
  const struct {
    Fail fail;
    const char* step;
  } steps[] = {{Fail::CtxNew, "创建OpenSSL加密上下文"}, {Fail::Init, "初始化OpenSSL加密上下文"},
               {Fail::Update, "OpenSSL加密运算"}};
  for (const auto& s : steps) {
    for (Algorithm a : {Algorithm::AES, Algorithm::DES, Algorithm::TripleDES}) {
      for (int mode : {0, 1, 2, 3, 4, 5}) {
        // The ciphertext is made before the scope so the decrypt cases get real input; the 24-byte
        // key fits 3DES as well.
        const Text good = crypto::run_cipher(a, Direction::Encrypt, data, "0123456789abcdef01234567", "iv", mode, 0,
                                             false, false)
                              .text;
        // Declared inside the loop body, so each iteration arms the failure anew and disarms it at
        // the end.
        FailureScope scope(s.fail);
        for (Direction d : {Direction::Encrypt, Direction::Decrypt}) {
          const crypto::CryptoResult r =
              crypto::run_cipher(a, d, d == Direction::Encrypt ? data : good, "0123456789abcdef01234567", "iv", mode, 0,
                                 false, false);
          const std::string where = std::string(crypto::algorithm_word(a)) + " mode " + std::to_string(mode) +
                                    (d == Direction::Encrypt ? " encrypt" : " decrypt");
          // Each case must give empty text and an error naming the step that failed.
          EXPECT_TRUE(r.text.empty()) << where << ": " << r.text;
          EXPECT_NE(codec::utf8(r.error).find(s.step), std::string::npos) << where << ": " << codec::utf8(r.error);
        }
      }
    }
  }
  // With the engine back, the same calls work again.
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, data, "0123456789abcdef", "iv", 0, 0, false,
                                    false)
                     .text;
  // Every scope has ended here, so a full round trip must work again.
  EXPECT_EQ(crypto::run_cipher(Algorithm::AES, Direction::Decrypt, c, "0123456789abcdef", "iv", 0, 0, false, false).text,
            data);
}

TEST(CipherEngineFailure, SearchAndPreciseGroupStopWithTheReason) {
  // The update step fails from its first call on.
  FailureScope scope(Fail::Update);
  std::vector<std::string> lines;
  const crypto::SearchOutcome o = crypto::cipher_search(Algorithm::AES, Direction::Encrypt, "data", "1234567890123456",
                                                        "iv", "", [&](const Text& l) { lines.push_back(codec::utf8(l)); });
  EXPECT_FALSE(o.found);
  EXPECT_FALSE(o.error.empty());
  // One line before the first tried combination, that combination's error and the verdict: the
  // search stops at its first try, CBC with PKCS7.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("正在遍历AES/#MODE_CBC/#PKCS7PADDING------>出错：OpenSSL加密运算失败", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("加密方式为：AES，遍历中止：OpenSSL加密运算失败", 0), 0u) << lines[2];

  // The precise group must fail with empty text as well.
  crypto::PreciseRequest r{"AES/#Mode_CBC/#Pkcs7Padding", "data", "1234567890123456", "iv"};
  r.result_hex = true;
  const crypto::CryptoResult p = crypto::precise_operation(r);
  EXPECT_TRUE(p.failed());
  EXPECT_TRUE(p.text.empty());
}

}  // namespace
