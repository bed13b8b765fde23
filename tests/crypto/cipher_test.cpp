// Properties of the cipher service that users rely on, independent of the library comparison.
#include <gtest/gtest.h>
#include <openssl/provider.h>

#include <string>
#include <vector>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "crypto/cipher.h"

namespace {

using crypto::Algorithm;
using crypto::Direction;
using crypto::run_cipher;

TEST(Cipher, EmptyPlaintextUnderPkcs7IsOneBlockOfPadding) {
  EXPECT_EQ(run_cipher(Algorithm::AES, Direction::Encrypt, "", "1234567890123456", "abc", 0, 0, false, false).text.size(), 24u);
  EXPECT_EQ(run_cipher(Algorithm::DES, Direction::Encrypt, "", "12345678", "abc", 0, 0, false, false).text.size(), 12u);
  EXPECT_EQ(run_cipher(Algorithm::TripleDES, Direction::Encrypt, "", "123456789012345678901234", "", 1, 0, false, false).text
                .size(),
            12u);
}

TEST(Cipher, EcbIgnoresTheIv) {
  for (Algorithm a : {Algorithm::AES, Algorithm::DES, Algorithm::TripleDES}) {
    Text x = run_cipher(a, Direction::Encrypt, "some data", "0123456789abcdef01234567", "one iv", 1, 0, false, false).text;
    Text y = run_cipher(a, Direction::Encrypt, "some data", "0123456789abcdef01234567", "other", 1, 0, false, false).text;
    EXPECT_EQ(x, y);
    EXPECT_FALSE(x.empty());
  }
}

TEST(Cipher, SixteenByteTripleDesKeyHasZeroThirdKey) {
  const Text k16 = "00112233445566778899aabbccddeeff";
  Text short_key = run_cipher(Algorithm::TripleDES, Direction::Encrypt, "abc", k16, "", 1, 0, true, false).text;
  Text zero_k3 = run_cipher(Algorithm::TripleDES, Direction::Encrypt, "abc", k16 + "0000000000000000", "", 1, 0, true, false).text;
  Text two_key = run_cipher(Algorithm::TripleDES, Direction::Encrypt, "abc", k16 + "0011223344556677", "", 1, 0, true, false).text;
  EXPECT_EQ(short_key, zero_k3);
  EXPECT_NE(short_key, two_key);
}

TEST(Cipher, CounterModeLengths) {
  // 20 bytes of data: Pkcs7 gives two AES blocks (44 Base64 characters), NoPadding 20 bytes (28).
  const Text data = "01234567890123456789";
  EXPECT_EQ(run_cipher(Algorithm::AES, Direction::Encrypt, data, "1234567890123456", "iv", 4, 0, false, false).text.size(), 44u);
  EXPECT_EQ(run_cipher(Algorithm::AES, Direction::Encrypt, data, "1234567890123456", "iv", 4, 1, false, false).text.size(), 28u);
}

TEST(Cipher, RoundTripsEveryCombinationWithGbkText) {
  const Text data = codec::gbk("引号' 反斜杠\\ 换行\r\n中文€");
  for (Algorithm a : {Algorithm::AES, Algorithm::DES, Algorithm::TripleDES}) {
    for (int m = 0; m < 6; ++m) {
      for (int p = 0; p < 6; ++p) {
        if (p == 1) continue;  // NoPadding leaves the text's last part-block unrecoverable in CBC/ECB
        Text c = run_cipher(a, Direction::Encrypt, data, codec::gbk("密钥密钥密钥密钥"), "iv", m, p, false, false).text;
        EXPECT_EQ(run_cipher(a, Direction::Decrypt, c, codec::gbk("密钥密钥密钥密钥"), "iv", m, p, false, false).text, data)
            << crypto::algorithm_word(a) << " " << m << " " << p;
      }
    }
  }
}

TEST(Cipher, WrongKeyUnderPkcs7NeverFailsLoudly) {
  Text c = run_cipher(Algorithm::AES, Direction::Encrypt, "a secret text", "1234567890123456", "iv", 0, 0, false, false).text;
  int empty = 0;
  for (int i = 0; i < 50; ++i) {
    Text key = "wrong key " + std::to_string(i);
    Text p = run_cipher(Algorithm::AES, Direction::Decrypt, c, key, "iv", 0, 0, false, false).text;
    EXPECT_NE(p, "a secret text");
    if (p.empty()) ++empty;
  }
  // Random plaintext is rarely valid UTF-8, so most wrong keys give empty text.
  EXPECT_GT(empty, 25);
}

// Single DES needs OpenSSL's legacy provider; it is loaded into the workbench's own library context,
// never into the process-wide one that the request engines' TLS uses.
TEST(Cipher, LegacyProviderStaysOutOfTheProcessWideContext) {
  const crypto::CryptoResult des = run_cipher(Algorithm::DES, Direction::Encrypt, "abc", "12345678", "", 1, 0, false, false);
  ASSERT_FALSE(des.failed()) << codec::utf8(des.error);
  EXPECT_EQ(des.text.size(), 12u);
  EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "legacy"), 0);
}

// Program text as GBK bytes (GB18030 four-byte sequences for what GBK lacks) and the UTF-8 bytes
// the library sees for it.
struct TextCase {
  const char* name;
  Text gbk;
  std::string utf8;
};

// Each text as data, key, IV and passphrase: the cipher must see exactly its UTF-8 bytes, and a
// decryption must give back exactly its program-text bytes.
void check_text_cases(const std::vector<TextCase>& cases) {
  const Text key_text = "0123456789abcdef01234567";
  const crypto::WordBytes key = crypto::key_material_from_text(key_text, false);
  for (const TextCase& c : cases) {
    const Bytes utf8(c.utf8.begin(), c.utf8.end());
    EXPECT_EQ(crypto::key_material_from_text(c.gbk, false).bytes, crypto::key_material_utf8(utf8).bytes) << c.name;
    for (Algorithm a : {Algorithm::AES, Algorithm::DES, Algorithm::TripleDES}) {
      const std::string where = std::string(c.name) + " " + crypto::algorithm_word(a);
      const crypto::WordBytes iv = crypto::key_material_utf8(utf8);
      Text error;
      const Text expected = codec::base64_encode(crypto::encrypt_bytes(a, key, iv, 0, 0, utf8, error));
      EXPECT_EQ(run_cipher(a, Direction::Encrypt, c.gbk, key_text, c.gbk, 0, 0, false, false).text, expected) << where;
      EXPECT_EQ(run_cipher(a, Direction::Decrypt, expected, key_text, c.gbk, 0, 0, false, false).text, c.gbk) << where;
      const Text salted = crypto::run_passphrase_cipher(a, Direction::Encrypt, c.gbk, c.gbk, 2, 0).text;
      unsigned char salt[8];
      ASSERT_TRUE(crypto::salt_of(crypto::library_base64_bytes(salted), salt)) << where;
      crypto::WordBytes pk, piv;
      ASSERT_TRUE(crypto::derive_passphrase_key(a, utf8, salt, pk, piv, error)) << where;
      Bytes body = crypto::encrypt_bytes(a, pk, piv, 2, 0, utf8, error);
      Bytes whole{'S', 'a', 'l', 't', 'e', 'd', '_', '_'};
      whole.insert(whole.end(), salt, salt + 8);
      whole.insert(whole.end(), body.begin(), body.end());
      EXPECT_EQ(salted, codec::base64_encode(whole)) << where;
      EXPECT_EQ(crypto::run_passphrase_cipher(a, Direction::Decrypt, salted, c.gbk, 2, 0).text, c.gbk) << where;
    }
  }
}

// GBK characters whose second byte is ASCII punctuation: \ [ | { @.
TEST(Cipher, GbkCharactersWithPunctuationSecondBytes) {
  check_text_cases({
      {"誠", "\xD5\x5C", "\xE8\xAA\xA0"},
      {"擺", "\x94\x5B", "\xE6\x93\xBA"},
      {"亅亄丂", "\x81\x7C\x81\x7B\x81\x40", "\xE4\xBA\x85\xE4\xBA\x84\xE4\xB8\x82"},
      {"mixed with ASCII", "a\xD5\x5C" "n'\x94\x5B]\\", "a\xE8\xAA\xA0n'\xE6\x93\xBA]\\"},
  });
}

// Characters outside GBK travel as their GB18030 four-byte sequences and reach the cipher as UTF-8.
TEST(Cipher, EmojiAndExtensionBCharacters) {
  check_text_cases({
      {"emoji", "\x94\x39\xFC\x36", "\xF0\x9F\x98\x80"},
      {"Extension B", "\x95\x32\x82\x36", "\xF0\xA0\x80\x80"},
      {"emoji between GBK", "\xD5\x5C\x94\x39\xFC\x36\x94\x5B", "\xE8\xAA\xA0\xF0\x9F\x98\x80\xE6\x93\xBA"},
  });
}

}  // namespace
