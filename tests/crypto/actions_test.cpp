// The crypto pages' button work: cipher search log, precise operation, conversions, RSA actions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"

namespace {

using crypto::Algorithm;
using crypto::Direction;

// Runs cipher_search and turns each logged GBK line into UTF-8, so tests can compare it with UTF-8
// literals; the outcome is copied out only when a pointer is given.
std::vector<std::string> search(Algorithm a, Direction d, const Text& data, const Text& key, const Text& iv,
                                const Text& expected, crypto::SearchOutcome* outcome = nullptr) {
  std::vector<std::string> lines;
  crypto::SearchOutcome o =
      crypto::cipher_search(a, d, data, key, iv, expected, [&](const Text& l) { lines.push_back(codec::utf8(l)); });
  if (outcome) *outcome = o;
  return lines;
}

// The ciphertext comes from mode 0 and padding 0, which the log names CBC and PKCS7, so the very
// first combination matches and the log has only three lines: start, match and result.
TEST(CipherSearch, CbcPkcs7StopsAtTheFirstLine) {
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "data", "1234567890123456", "1234567890123456",
                                    0, 0, false, false).text;
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::AES, Direction::Encrypt, "data", "1234567890123456", "1234567890123456", c, &o);
  EXPECT_EQ(lines, (std::vector<std::string>{"AES加密遍历开始", "正在遍历AES/#MODE_CBC/#PKCS7PADDING------>匹配，结束遍历",
                                             "加密方式为：AES/#MODE_CBC/#PKCS7PADDING"}));
  EXPECT_TRUE(o.found);
}

// Mode 3 and padding 5 encrypt, yet the search settles on padding 0 of mode 3. Modes are the outer
// loop and paddings the inner one, so 1 start line, 3 × 6 lines for modes 0 to 2, 1 match line and
// 1 result line give 21 lines.
TEST(CipherSearch, AnsiX923DataIsFoundAsPkcs7OfTheRightMode) {
  const Text c = crypto::run_cipher(Algorithm::TripleDES, Direction::Encrypt, "plain text", "k", "v", 3, 5, false, false).text;
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::TripleDES, Direction::Decrypt, c, "k", "v", "plain text", &o);
  ASSERT_TRUE(o.found);
  EXPECT_EQ(o.settings.mode, 3);
  EXPECT_EQ(o.settings.padding, 0);
  EXPECT_EQ(lines.front(), "3DES解密遍历开始");
  EXPECT_EQ(lines[1], "正在遍历3DES/#MODE_CBC/#PKCS7PADDING------>不匹配");
  EXPECT_EQ(lines.back(), "加密方式为：3DES/#MODE_OFB/#PKCS7PADDING");
  EXPECT_EQ(lines.size(), 1u + 3 * 6 + 1 + 1);
}

// A failed search logs 38 lines: the start line, 6 modes × 6 paddings, and the failure line. Index
// 36 is the last combination, mode 5 with padding 5.
TEST(CipherSearch, FailureLogsAllCombinationsAndTheFailureLine) {
  crypto::SearchOutcome o;
  auto lines = search(Algorithm::DES, Direction::Encrypt, "x", "key", "iv", "no such result", &o);
  EXPECT_FALSE(o.found);
  EXPECT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[36], "正在遍历DES/#MODE_CTRGladman/#ANSIX923PADDING------>不匹配");
  EXPECT_EQ(lines.back(), "加密方式为：DES，遍历失败，请确定各参数正确");
}

// Empty data decrypts to empty text, so an empty expected text matches the first combination, mode
// 0 with padding 0.
TEST(CipherSearch, EmptyExpectedTextMatchesTheFirstEmptyResult) {
  // Decrypting text that is not Base64 of anything gives empty text at once.
  crypto::SearchOutcome o;
  search(Algorithm::AES, Direction::Decrypt, "", "key", "iv", "", &o);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.settings.mode, 0);
  EXPECT_EQ(o.settings.padding, 0);
}

// Mode 1 (ECB) takes no IV, so two different IVs must give identical logs. The data was made with
// padding 2, but the first padding that gives the expected text back is reported, and that is
// PKCS7.
TEST(CipherSearch, EcbDataGivesTheSameLogWhateverTheIv) {
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "ecb text", "1234567890123456", "", 1, 2, false, false).text;
  auto a = search(Algorithm::AES, Direction::Decrypt, c, "1234567890123456", "first iv", "ecb text");
  auto b = search(Algorithm::AES, Direction::Decrypt, c, "1234567890123456", "another iv", "ecb text");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.back(), "加密方式为：AES/#MODE_ECB/#PKCS7PADDING");
}

// Unknown mode words map to index 0, the same as CBC.
TEST(PreciseOperation, ItemsSelectTheirModeAndPadding) {
  EXPECT_EQ(crypto::mode_index("#Mode_ECB"), 1);
  EXPECT_EQ(crypto::padding_index("#NoPadding"), 1);
  EXPECT_EQ(crypto::mode_index("#Mode_nothing"), 0);
  // For the 18 items, mode = (i % 6) / 3 and padding cycles 0, 1, 2; for example i = 4 gives mode
  // 1 and padding 1. The algorithm is the word before the first '/'.
  for (int i = 0; i < 18; ++i) {
    const Text item = crypto::kPreciseItems[i];
    crypto::PreciseRequest r{item, "text", "1234567890123456789012345", "abcdefgh"};
    Algorithm a;
    ASSERT_TRUE(crypto::algorithm_from_word(item.substr(0, item.find('/')), a));
    const int mode = (i % 6) / 3, padding = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2;
    EXPECT_EQ(crypto::precise_operation(r).text,
              crypto::run_cipher(a, Direction::Encrypt, "text", r.key, r.iv, mode, padding, false, false).text)
        << item;
  }
  // A word that algorithm_from_word does not know gives empty result text, not an error.
  EXPECT_EQ(crypto::precise_operation({"BLOWFISH/#Mode_CBC/#Pkcs7Padding", "text", "k", "v"}).text, "");
}

TEST(PreciseOperation, HexBoxes) {
  // Hex data becomes Base64 first; that text is what is encrypted or decrypted.
  crypto::PreciseRequest enc{"AES/#Mode_ECB/#Pkcs7Padding", "616263", "00112233445566778899aabbccddeeff", ""};
  // Hex data "616263" becomes Base64 "YWJj", and that text is what gets encrypted. The hex key is
  // passed on with key_hex set to true.
  enc.data_hex = enc.key_hex = true;
  const Text b64 = crypto::precise_operation(enc).text;
  EXPECT_EQ(b64, crypto::run_cipher(Algorithm::AES, Direction::Encrypt, "YWJj", enc.key, "", 1, 0, true, false).text);
  // With result_hex set, the Base64 ciphertext is shown as hex through base64_to_hex.
  enc.result_hex = true;
  EXPECT_EQ(crypto::precise_operation(enc).text, crypto::base64_to_hex(b64));
  // A decryption result is shown as text even with the result-Hex box checked.
  crypto::PreciseRequest dec = enc;
  dec.data = b64;
  dec.data_hex = false;
  dec.decrypt = true;
  EXPECT_EQ(crypto::precise_operation(dec).text, "YWJj");
}

// "616263" is Base64 "YWJj", and hex comes back upper case: "0a1b2c" becomes "0A1B2C".
TEST(Conversions, HexAndBase64) {
  EXPECT_EQ(crypto::hex_to_base64("616263"), "YWJj");
  EXPECT_EQ(crypto::base64_to_hex(crypto::hex_to_base64("0a1b2c")), "0A1B2C");
}

// When the classic 36 lines find nothing, the search reads key, IV and ciphertext in the other ways
// users meet, and reports exactly which one matched.
TEST(CipherSearch, WiderSearchFindsOtherKeyIvAndCiphertextForms) {
  const Text key16 = "1234567890123456", iv16 = "abcdefghijklmnop";
  const Text gbk_key = codec::gbk("密钥密钥密钥密钥");  // 16 GBK bytes, 24 in UTF-8
  // Several blocks, so that the feedback modes tell themselves apart.
  const Text plain = "plain text of three blocks or more";
  // Builds each case's expected ciphertext under an explicit key and IV form, which the search
  // must then find on its own.
  auto enc = [&plain](Algorithm a, const Text& key, bool key_hex, const Text& iv, bool iv_hex, int m, int p) {
    return crypto::run_cipher(a, Direction::Encrypt, plain, key, iv, m, p, key_hex, iv_hex).text;
  };
  // A passphrase ciphertext under mode 2 and padding 5; the cases below decrypt it and also
  // encrypt to it.
  const Text salted =
      crypto::run_passphrase_cipher(Algorithm::AES, Direction::Encrypt, plain, "pass phrase", 2, 5).text;
  const struct {
    const char* name;
    Algorithm algorithm;
    Direction direction;
    Text data, key, iv, expected;
    int mode, padding;
    // The settings text the search must report for the match, such as which form the key, IV and
    // ciphertext took.
    const char* settings;
  } cases[] = {
      {"key as hex", Algorithm::AES, Direction::Encrypt, plain, "00112233445566778899aabbccddeeff", iv16,
       enc(Algorithm::AES, "00112233445566778899aabbccddeeff", true, iv16, false, 0, 0), 0, 0,
       "密钥=Hex IV=UTF8 密文=Base64"},
      {"key as GBK bytes", Algorithm::AES, Direction::Encrypt, plain, gbk_key, iv16,
       enc(Algorithm::AES, codec::bytes_to_hex(codec::text_to_bytes(gbk_key)), true, iv16, false, 3, 2), 3, 2,
       "密钥=GBK IV=UTF8 密文=Base64"},
      {"key as Base64", Algorithm::AES, Direction::Encrypt, plain, "MTIzNDU2Nzg5MDEyMzQ1Ng==", iv16,
       enc(Algorithm::AES, key16, false, iv16, false, 0, 1), 0, 1, "密钥=Base64 IV=UTF8 密文=Base64"},
      {"short key zero-padded", Algorithm::AES, Direction::Encrypt, plain, "short", iv16,
       enc(Algorithm::AES, "73686f72740000000000000000000000", true, iv16, false, 0, 0), 0, 0,
       "密钥=UTF8+补零 IV=UTF8 密文=Base64"},
      {"IV as hex", Algorithm::DES, Direction::Encrypt, plain, "12345678", "0001020304050607",
       enc(Algorithm::DES, "12345678", false, "0001020304050607", true, 4, 0), 4, 0, "密钥=UTF8 IV=Hex 密文=Base64"},
      {"hex result, lower case", Algorithm::TripleDES, Direction::Encrypt, plain, key16, "iv",
       [&] {
         // Lower-casing the hex ciphertext checks that the search accepts hex of either case.
         Text h = crypto::base64_to_hex(enc(Algorithm::TripleDES, key16, false, "iv", false, 0, 0));
         for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return h;
       }(),
       0, 0, "密钥=UTF8 IV=UTF8 密文=Hex"},
      {"hex data", Algorithm::AES, Direction::Decrypt,
       crypto::base64_to_hex(enc(Algorithm::AES, key16, false, iv16, false, 3, 0)), key16, iv16, plain, 3, 0,
       "密钥=UTF8 IV=UTF8 密文=Hex"},
      {"passphrase, decrypting", Algorithm::AES, Direction::Decrypt, salted, "pass phrase", "", plain, 2, 0,
       "口令 密文=Base64"},
      {"passphrase, encrypting with the result's salt", Algorithm::AES, Direction::Encrypt, plain,
       "pass phrase", "", salted, 2, 5, "口令 密文=Base64"},
  };
  // For every case, the first 36 lines after the start line are the classic combinations,
  // unchanged. The wider lines follow, so the match is second to last and the result line is last.
  for (const auto& c : cases) {
    crypto::SearchOutcome o;
    auto lines = search(c.algorithm, c.direction, c.data, c.key, c.iv, c.expected, &o);
    ASSERT_TRUE(o.found) << c.name << "\n" << lines.back();
    EXPECT_EQ(o.settings.mode, c.mode) << c.name;
    EXPECT_EQ(o.settings.padding, c.padding) << c.name;
    EXPECT_EQ(codec::utf8(crypto::settings_text(o.settings)), c.settings) << c.name;
    // The classic lines come first and unchanged; the wider lines name their settings.
    EXPECT_EQ(lines[36], std::string("正在遍历") + crypto::algorithm_word(c.algorithm) +
                             "/#MODE_CTRGladman/#ANSIX923PADDING------>不匹配")
        << c.name;
    // A wider match line names the algorithm, mode and padding and then the settings text, for
    // example "AES/" plus the mode name, "/", the padding name, a space and "密钥=Hex IV=UTF8
    // 密文=Base64".
    const std::string found = std::string(crypto::algorithm_word(c.algorithm)) + "/" + crypto::kModeNames[c.mode] + "/" +
                              crypto::kPaddingNames[c.padding] + " " + c.settings;
    EXPECT_EQ(lines[lines.size() - 2], "正在遍历" + found + "------>匹配，结束遍历") << c.name;
    EXPECT_EQ(lines.back(), "加密方式为：" + found) << c.name;
  }
}

TEST(CipherSearch, SettingsTextReadsBackAndRefusesTheUnknown) {
  crypto::CipherSettings s;
  s.key_form = crypto::TextForm::Base64;
  s.key_zero_padded = true;
  s.iv_form = crypto::TextForm::Gbk;
  s.hex = true;
  crypto::CipherSettings back;
  Text why;
  // Settings written by settings_text must parse back to the same text.
  ASSERT_TRUE(crypto::parse_settings_text(crypto::settings_text(s), back, why));
  EXPECT_EQ(crypto::settings_text(back), crypto::settings_text(s));
  // Empty settings text parses to the defaults: UTF8 key, UTF8 IV and a Base64 ciphertext.
  ASSERT_TRUE(crypto::parse_settings_text("", back, why));
  EXPECT_EQ(codec::utf8(crypto::settings_text(back)), "密钥=UTF8 IV=UTF8 密文=Base64");
  // An unknown form is refused, and `why` names the text that could not be read.
  EXPECT_FALSE(crypto::parse_settings_text(codec::gbk("密钥=Latin1"), back, why));
  EXPECT_EQ(codec::utf8(why), "遍历设置无法识别：密钥=Latin1");
}

}  // namespace
