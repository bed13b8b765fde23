// Properties of the cipher service that users rely on, independent of the library comparison.
#include <gtest/gtest.h>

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

}  // namespace
