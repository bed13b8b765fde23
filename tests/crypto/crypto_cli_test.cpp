// moheng-cli's crypto commands print what the pages show, with the page's exit rules.
#include <gtest/gtest.h>
#include <cstdlib>

#include <string>

#include "codec/qt_text.h"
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
