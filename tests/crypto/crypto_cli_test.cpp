// moheng-cli's crypto commands print what the pages show, with the page's exit rules.
#include <gtest/gtest.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "codec/qt_text.h"
#include "crypto/cipher.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "support/cli_runner.h"

namespace {

using CliRun = testing_support::CliResult;

// Runs the tool; `env` ("NAME=value") is set for the child only, through this process's environment.
CliRun cli(const std::string& args, const std::string& env = "") {
  if (env.empty()) return testing_support::run_cli(args);
  const auto eq = env.find('=');
  const std::string name = env.substr(0, eq);
  setenv(name.c_str(), env.substr(eq + 1).c_str(), 1);
  CliRun r = testing_support::run_cli(args);
  unsetenv(name.c_str());
  return r;
}

TEST(CryptoCli, CommandsMatchTheCoreFunctions) {
  using crypto::Algorithm;
  using crypto::Direction;
  const Text c = crypto::run_cipher(Algorithm::TripleDES, Direction::Encrypt, codec::gbk("数据 'x'"), "key", "iv", 2, 4,
                                    false, false)
                     .text;
  CliRun enc = cli("cipher encrypt --alg 3DES --mode 2 --padding 4 --key key --iv iv --text \"数据 'x'\"");
  EXPECT_EQ(enc.status, 0);
  EXPECT_EQ(enc.out, c);
  CliRun dec = cli("cipher decrypt --alg 3DES --mode 2 --padding 4 --key key --iv iv --text " + c);
  EXPECT_EQ(dec.out, "数据 'x'");

  Text log;
  crypto::cipher_search(Algorithm::AES, Direction::Encrypt, "d", "k", "v", c,
                        [&](const Text& l) { log += l + "\r\n"; });
  CliRun miss = cli("cipher search encrypt --alg AES --data d --key k --iv v --expect " + c);
  EXPECT_EQ(miss.status, 1);
  EXPECT_EQ(miss.out, codec::utf8(log));
  CliRun hit = cli("cipher search decrypt --alg 3DES --data " + c + " --key key --iv iv --expect \"数据 'x'\"");
  EXPECT_EQ(hit.status, 0);
  EXPECT_NE(hit.out.find("加密方式为：3DES/#MODE_CFB/#ISO97971PADDING\r\n"), std::string::npos) << hit.out;

  crypto::PreciseRequest pr{"DES/#Mode_ECB/#ZeroPadding", "616263", "12345678", ""};
  pr.data_hex = pr.result_hex = true;
  CliRun precise = cli("cipher precise --item '" + std::string("DES/#Mode_ECB/#ZeroPadding") +
                    "' --key 12345678 --data-hex --result-hex --text 616263");
  EXPECT_EQ(precise.out, crypto::precise_operation(pr).text);

  crypto::SearchSnippetRequest sr;
  sr.decrypt = true;
  sr.algorithm = Algorithm::DES;
  sr.data = "d";
  sr.key = "k";
  sr.iv = "v";
  sr.mode_name = "#MODE_ECB";
  sr.padding_name = "#ZEROPADDING";
  sr.settings = codec::gbk("密钥=Hex IV=UTF8 密文=Base64");
  CliRun code = cli("codegen cipher decrypt --alg DES --data d --key k --iv v --mode-name '#MODE_ECB' --padding-name "
                    "'#ZEROPADDING' --settings '密钥=Hex IV=UTF8 密文=Base64'");
  EXPECT_EQ(code.out, codec::utf8(crypto::search_snippet(sr).text));

  EXPECT_EQ(cli("cipher encrypt --alg AES --mode x --padding 0 --key k --text a").status, 2);
  EXPECT_EQ(cli("cipher encrypt --alg AES --mode 0 --padding 0 --key k --passphrase p --text a").status, 2);
  EXPECT_EQ(cli("rsa encrypt --text a").status, 2);
}

// Standard input large enough to cross every buffer the command works in, of an odd length: the
// command must print exactly what the core call gives for the same text, in both directions, in
// every algorithm and mode, and for padding that ends on and off a block boundary.
std::string big_text(bool ascii) {
  std::string s;
  const std::string line = ascii ? "The quick brown fox 0123456789 +/= \"quoted\"\r\n"
                                 : "密钥 text 誠擺亅 €é \"q\"\r\n";
  while (s.size() < 300000) s += line;
  s.resize(ascii ? 300001 : s.size() - line.size() + 7);  // ASCII: 300001; mixed: cut after "密钥 t"
  return s;
}

TEST(CryptoCli, LargeInputMatchesTheCoreCall) {
  using crypto::Algorithm;
  using crypto::Direction;
  const struct {
    const char* alg;
    Algorithm algorithm;
    const char* key;
    const char* iv;
    const char* flags;
    bool standard_key;  // an 18-byte AES key follows the library's key schedule, which cannot
                        // decipher what it enciphered in CBC and ECB
  } algs[] = {
      {"AES", Algorithm::AES, "1234567890123456", "abcdefghijklmnop", "", true},
      {"AES", Algorithm::AES, "00112233445566778899aabbccddeeff0011", "0f0e0d0c0b0a09080706050403020100",
       " --hex-key --hex-iv", false},
      {"DES", Algorithm::DES, "12345678", "abcdefgh", "", true},
      {"3DES", Algorithm::TripleDES, "0123456789abcdefghijklmn", "abcdefgh", "", true},
  };
  // Every mode once with Pkcs7; every padding once under CBC (block-bound) and once under CTR.
  std::vector<std::pair<int, int>> combos;
  for (int mode = 0; mode < 6; ++mode) combos.push_back({mode, 0});
  for (int pad = 1; pad < 6; ++pad) combos.push_back({0, pad});
  for (int pad = 1; pad < 6; ++pad) combos.push_back({4, pad});
  const std::string ascii = big_text(true), mixed = big_text(false);
  int checked = 0;
  for (const auto& a : algs) {
    const bool hex = a.flags[0] != '\0';
    for (auto [mode, pad] : combos) {
      for (const std::string* plain : {&ascii, &mixed}) {
        // The mixed text in one algorithm per key form is enough to take the conversion path.
        if (plain == &mixed && (mode + pad) % 3 != 0) continue;
        const std::string args = std::string(a.alg) + " --mode " + std::to_string(mode) + " --padding " +
                                 std::to_string(pad) + " --key " + a.key + " --iv " + a.iv + a.flags;
        const std::string what = args + (plain == &ascii ? " ascii" : " mixed");
        const Text gbk = codec::gbk(*plain);
        const CliRun enc = testing_support::run_cli("cipher encrypt --alg " + args, *plain);
        ASSERT_EQ(enc.status, 0) << what << ": " << enc.err;
        const crypto::CryptoResult core =
            crypto::run_cipher(a.algorithm, Direction::Encrypt, gbk, a.key, a.iv, mode, pad, hex, hex);
        if (pad != 3) EXPECT_EQ(enc.out, core.text) << what;  // Iso10126 pads with random bytes
        // Byte input (--gbk) encrypts the same text to the same bytes.
        if (pad != 3 && plain == &mixed) {
          EXPECT_EQ(testing_support::run_cli("cipher encrypt --gbk --alg " + args, gbk).out, core.text) << what;
        }
        const Text expect_plain = crypto::run_cipher(a.algorithm, Direction::Decrypt, enc.out, a.key, a.iv, mode, pad,
                                                     hex, hex).text;
        const CliRun dec = testing_support::run_cli("cipher decrypt --alg " + args, enc.out);
        EXPECT_EQ(dec.status, 0) << what << ": " << dec.err;
        EXPECT_EQ(dec.out, codec::utf8(expect_plain)) << what;
        // NoPadding cuts the last part-block of CBC, which then cannot be deciphered.
        if (!(pad == 1 && mode == 0) && (a.standard_key || mode > 1)) EXPECT_EQ(dec.out, *plain) << what;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 50);
}

// Decryption input that is not clean Base64, or that decrypts to bytes that are no UTF-8 text, or
// carries the passphrase header, reads as the core call reads it.
TEST(CryptoCli, UncleanLargeCiphertextMatchesTheCoreCall) {
  using crypto::Algorithm;
  using crypto::Direction;
  const std::string plain = big_text(true);
  const Text c = crypto::run_cipher(Algorithm::AES, Direction::Encrypt, plain, "1234567890123456", "iv", 0, 0, false,
                                    false).text;
  Text wrapped;  // line breaks every 76 characters, as base64(1) writes it
  for (std::size_t i = 0; i < c.size(); i += 76) wrapped += c.substr(i, 76) + "\n";
  const Text salted = crypto::run_passphrase_cipher(Algorithm::AES, Direction::Encrypt, plain, "pw", 2, 0).text;
  const struct {
    const char* name;
    const char* key;
    Text data;
  } cases[] = {
      {"clean", "1234567890123456", c},
      {"line breaks", "1234567890123456", wrapped},
      {"wrong key", "1234567890123457", c},
      {"cut at a padding sign", "1234567890123456", c.substr(0, 4000) + "=" + c.substr(4000)},
      {"salted under a key", "1234567890123456", salted},
  };
  for (const auto& k : cases) {
    const CliRun r = testing_support::run_cli(
        "cipher decrypt --alg AES --mode 0 --padding 0 --iv iv --key " + std::string(k.key), k.data);
    EXPECT_EQ(r.status, 0) << k.name << ": " << r.err;
    const Text core = crypto::run_cipher(Algorithm::AES, Direction::Decrypt, k.data, k.key, "iv", 0, 0, false, false).text;
    EXPECT_EQ(r.out, codec::utf8(core)) << k.name;
  }
  const CliRun pass = testing_support::run_cli("cipher decrypt --alg AES --mode 2 --padding 0 --passphrase pw", salted);
  EXPECT_EQ(pass.status, 0) << pass.err;
  EXPECT_EQ(pass.out, plain);
}

// Every failure is a reason on standard error with exit status 1, never an empty "success".
TEST(CryptoCli, FailuresExitOneWithTheReason) {
  const struct {
    const char* name;
    std::string args;
    const char* reason;
  } cases[] = {
      {"unreadable key", "rsa encrypt --key nonsense --text a", "公钥无法读取"},
      {"exponent over 32 bits", "rsa2 encrypt --exponent 4294967297 --modulus C5C5C5C5 --text a", "32位"},
      {"exponent 1", "rsa2 encrypt --exponent 1 --modulus C5C5C5C5 --text a", "小于3"},
      {"passphrase data without its header",
       "cipher decrypt --alg AES --mode 0 --padding 0 --passphrase p --text YWJjZGVmZ2hpamtsbW5vcA==", "Salted__"},
      {"codegen passphrase without a salted result",
       "codegen cipher encrypt --alg AES --data d --key k --iv v --mode-name '#MODE_CBC' --padding-name "
       "'#PKCS7PADDING' --settings '口令 密文=Base64'",
       "Salted__"},
  };
  for (const auto& c : cases) {
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(CryptoCli, PassphraseFormRoundTrips) {
  const CliRun enc = cli("cipher encrypt --alg 3DES --mode 0 --padding 0 --passphrase '口令' --text '誠擺 text'");
  ASSERT_EQ(enc.status, 0) << enc.err;
  EXPECT_EQ(enc.out.rfind("U2FsdGVkX1", 0), 0u) << enc.out;  // Base64 of "Salted__"
  const CliRun dec = cli("cipher decrypt --alg 3DES --mode 0 --padding 0 --passphrase '口令' --text " + enc.out);
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(dec.out, "誠擺 text");
  const CliRun precise = cli("cipher precise --item '3DES/#Mode_CBC/#Pkcs7Padding' --passphrase '口令' --decrypt --text " +
                             enc.out);
  EXPECT_EQ(precise.out, "誠擺 text");
}

// Single DES needs OpenSSL's legacy provider. Without it DES reports why, while AES, which the
// default provider has, goes on working: the provider is loaded into the workbench's own context.
TEST(CryptoCli, MissingLegacyProviderIsReported) {
  const std::string no_modules = "OPENSSL_MODULES=/nonexistent-moheng-modules";
  const CliRun des = cli("cipher encrypt --alg DES --mode 0 --padding 0 --key 12345678 --text a", no_modules);
  EXPECT_EQ(des.status, 1);
  EXPECT_EQ(des.out, "");
  EXPECT_NE(des.err.find("legacy"), std::string::npos) << des.err;
  const CliRun aes = cli("cipher encrypt --alg AES --mode 0 --padding 0 --key 1234567890123456 --text a", no_modules);
  EXPECT_EQ(aes.status, 0) << aes.err;
  EXPECT_EQ(aes.out, crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, "a", "1234567890123456", "",
                                        0, 0, false, false)
                         .text);
}

}  // namespace
