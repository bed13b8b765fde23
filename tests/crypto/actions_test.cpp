// The crypto pages' button work: cipher search log, precise operation, conversions, RSA actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"

namespace {

using crypto::Algorithm;
using crypto::Direction;

std::vector<std::string> search(Algorithm a, Direction d, const Text& data, const Text& key, const Text& iv,
                                const Text& expected, crypto::SearchOutcome* outcome = nullptr) {
  std::vector<std::string> lines;
  crypto::SearchOutcome o =
      crypto::cipher_search(a, d, data, key, iv, expected, [&](const Text& l) { lines.push_back(codec::utf8(l)); });
  if (outcome) *outcome = o;
  return lines;
}

TEST(CipherSearch, CbcPkcs7StopsAtTheFirstLine) {
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "data", "1234567890123456", "1234567890123456",
                                    0, 0, false, false);
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::AES, Direction::Encrypt, "data", "1234567890123456", "1234567890123456", c, &o);
  EXPECT_EQ(lines, (std::vector<std::string>{"AES加密遍历开始", "正在遍历AES/#MODE_CBC/#PKCS7PADDING------>匹配，结束遍历",
                                             "加密方式为：AES/#MODE_CBC/#PKCS7PADDING"}));
  EXPECT_TRUE(o.found);
}

TEST(CipherSearch, AnsiX923DataIsFoundAsPkcs7OfTheRightMode) {
  const Text c = crypto::run_cipher(Algorithm::TripleDES, Direction::Encrypt, "plain text", "k", "v", 3, 5, false, false);
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::TripleDES, Direction::Decrypt, c, "k", "v", "plain text", &o);
  ASSERT_TRUE(o.found);
  EXPECT_EQ(o.mode, 3);
  EXPECT_EQ(o.padding, 0);
  EXPECT_EQ(lines.front(), "3DES解密遍历开始");
  EXPECT_EQ(lines[1], "正在遍历3DES/#MODE_CBC/#PKCS7PADDING------>不匹配");
  EXPECT_EQ(lines.back(), "加密方式为：3DES/#MODE_OFB/#PKCS7PADDING");
  EXPECT_EQ(lines.size(), 1u + 3 * 6 + 1 + 1);
}

TEST(CipherSearch, FailureLogsAllCombinationsAndTheFailureLine) {
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::DES, Direction::Encrypt, "x", "key", "iv", "no such result", &o);
  EXPECT_FALSE(o.found);
  EXPECT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[36], "正在遍历DES/#MODE_CTRGladman/#ANSIX923PADDING------>不匹配");
  EXPECT_EQ(lines.back(), "加密方式为：DES，遍历失败，请确定各参数正确");
}

TEST(CipherSearch, EmptyExpectedTextMatchesTheFirstEmptyResult) {
  // Decrypting text that is not Base64 of anything gives empty text at once.
  crypto::SearchOutcome o;
  search(Algorithm::AES, Direction::Decrypt, "", "key", "iv", "", &o);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.mode, 0);
  EXPECT_EQ(o.padding, 0);
}

TEST(CipherSearch, EcbDataGivesTheSameLogWhateverTheIv) {
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "ecb text", "1234567890123456", "", 1, 2, false, false);
  auto a = search(Algorithm::AES, Direction::Decrypt, c, "1234567890123456", "first iv", "ecb text");
  auto b = search(Algorithm::AES, Direction::Decrypt, c, "1234567890123456", "another iv", "ecb text");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.back(), "加密方式为：AES/#MODE_ECB/#PKCS7PADDING");
}

TEST(PreciseOperation, ItemsSelectTheirModeAndPadding) {
  EXPECT_EQ(crypto::mode_index("#Mode_ECB"), 1);
  EXPECT_EQ(crypto::padding_index("#NoPadding"), 1);
  EXPECT_EQ(crypto::mode_index("#Mode_nothing"), 0);
  for (int i = 0; i < 18; ++i) {
    const Text item = crypto::kPreciseItems[i];
    crypto::PreciseRequest r{item, "text", "1234567890123456789012345", "abcdefgh"};
    Algorithm a;
    ASSERT_TRUE(crypto::algorithm_from_word(item.substr(0, item.find('/')), a));
    const int mode = (i % 6) / 3, padding = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2;
    EXPECT_EQ(crypto::precise_operation(r),
              crypto::run_cipher(a, Direction::Encrypt, "text", r.key, r.iv, mode, padding, false, false))
        << item;
  }
  EXPECT_EQ(crypto::precise_operation({"BLOWFISH/#Mode_CBC/#Pkcs7Padding", "text", "k", "v"}), "");
}

TEST(PreciseOperation, HexBoxes) {
  // Hex data becomes Base64 first; that text is what is encrypted or decrypted.
  crypto::PreciseRequest enc{"AES/#Mode_ECB/#Pkcs7Padding", "616263", "00112233445566778899aabbccddeeff", ""};
  enc.data_hex = enc.key_hex = true;
  const Text b64 = crypto::precise_operation(enc);
  EXPECT_EQ(b64, crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "YWJj", enc.key, "", 1, 0, true, false));
  enc.result_hex = true;
  EXPECT_EQ(crypto::precise_operation(enc), crypto::base64_to_hex(b64));
  // A decryption result is shown as text even with the result-Hex box checked.
  crypto::PreciseRequest dec = enc;
  dec.data = b64;
  dec.data_hex = false;
  dec.decrypt = true;
  EXPECT_EQ(crypto::precise_operation(dec), "YWJj");
}

TEST(Conversions, HexAndBase64) {
  EXPECT_EQ(crypto::hex_to_base64("616263"), "YWJj");
  EXPECT_EQ(crypto::base64_to_hex(crypto::hex_to_base64("0a1b2c")), "0A1B2C");
}

TEST(RsaActions, ExponentTextIsDecimal) {
  EXPECT_EQ(crypto::exponent_value("10001"), 10001u);
  EXPECT_EQ(crypto::exponent_value("65537"), 65537u);
  EXPECT_EQ(crypto::exponent_value("abc"), 0u);
  crypto::CryptApi api;
  EXPECT_EQ(crypto::rsa2_action(api, "x", "0", "C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C5", false), "");
}

}  // namespace
