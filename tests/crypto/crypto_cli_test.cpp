// moheng-cli's crypto commands print what the pages show, with the page's exit rules.
#include <gtest/gtest.h>

#include <string>

#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "support/cli_runner.h"

namespace {

using CliRun = testing_support::CliResult;

CliRun cli(const std::string& args) { return testing_support::run_cli(args); }

TEST(CryptoCli, CommandsMatchTheCoreFunctions) {
  using crypto::Algorithm;
  using crypto::Direction;
  const Text c = crypto::run_cipher(Algorithm::TripleDES, Direction::Encrypt, codec::gbk("数据 'x'"), "key", "iv", 2, 4,
                                    false, false);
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
  EXPECT_EQ(precise.out, crypto::precise_operation(pr));

  CliRun code = cli("codegen cipher decrypt --alg DES --data d --key k --iv v --mode-name '#MODE_ECB' --padding-name "
                 "'#ZEROPADDING'");
  EXPECT_EQ(code.out, codec::utf8(crypto::search_snippet(true, Algorithm::DES, "d", "k", "v", "#MODE_ECB", "#ZEROPADDING")));

  EXPECT_EQ(cli("cipher encrypt --alg AES --mode x --padding 0 --key k --text a").status, 2);
  EXPECT_EQ(cli("rsa encrypt --text a").status, 2);
  // An unusable key is an empty result, as the page shows it, not an error.
  CliRun rsa = cli("rsa encrypt --key nonsense --text a");
  EXPECT_EQ(rsa.status, 0);
  EXPECT_EQ(rsa.out, "");
}

}  // namespace
