// The five crypto snippets.
#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "crypto/crypto_codegen.h"

namespace {

using crypto::Algorithm;

std::string u(const Text& t) { return codec::utf8(t); }

TEST(CryptoSnippets, SearchSnippetFollowsTheFoundCombination) {
  EXPECT_EQ(u(crypto::search_snippet(false, Algorithm::DES, "d", "k", "v", "#MODE_ECB", "#ZEROPADDING")),
            ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_DES加密 (\"d\", \"k\", \"v\", #MODE_ECB, "
            "#ZEROPADDING)");
  // The algorithm replacement runs over the whole text, the user's key included.
  const std::string s = u(crypto::search_snippet(true, Algorithm::TripleDES, "d", "myAESkey", "v", "#MODE_CBC", "#PKCS7PADDING"));
  EXPECT_NE(s.find("编码_3DES解密 (\"d\", \"my3DESkey\""), std::string::npos) << s;
  EXPECT_NE(u(crypto::search_snippet(false, Algorithm::AES, "", "", "", "", "")).find("编码_AES加密 (\"\", \"\", \"\", , )"),
            std::string::npos);
}

TEST(CryptoSnippets, PreciseSnippet) {
  crypto::PreciseSnippetRequest r{"AES/#Mode_CBC/#Pkcs7Padding", "616263", "key", "iv"};
  r.iv_hex = true;
  r.data_hex = true;
  EXPECT_EQ(u(crypto::precise_snippet(r)),
            ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_AES加密 (编码_BASE64编码 (字节集_还原 "
            "(\"616263\")), \"key\", \"iv\", #Mode_CBC, #Pkcs7Padding,, 真, , )\r\n局部_结果=编码_BASE64解码 (局部_结果)");
  r.result_hex = true;
  EXPECT_NE(u(crypto::precise_snippet(r)).find("\r\n局部_结果=字节集_到十六进制 (编码_BASE64解码 (局部_结果))"),
            std::string::npos);
  // Decrypting: the decrypt call and no conversion line; DES replaces AES without regard to case.
  r = {"DES/#Mode_ECB/#NoPadding", "data", "aes key", "iv"};
  r.decrypt = true;
  r.key_hex = true;
  const std::string s = u(crypto::precise_snippet(r));
  EXPECT_NE(s.find("编码_DES解密 (\"data\", \"DES key\", \"iv\", #Mode_ECB, #NoPadding,真, , , )"), std::string::npos) << s;
  EXPECT_EQ(s.find("局部_结果="), std::string::npos);
}

TEST(CryptoSnippets, RsaSnippets) {
  const Text address = "https://moheng.example/module";
  const std::string head = ".版本 2\r\n\r\n.子程序 RSA_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 "
                           "https://moheng.example/module\r\n.参数 原文, 文本型\r\n.参数 密钥, 文本型\r\n\r\n";
  EXPECT_EQ(u(crypto::rsa_snippet(true, address)), head + "返回 (CryptApi.RSA (到字节集 (原文), 密钥))");
  EXPECT_EQ(u(crypto::rsa_snippet(false, address)),
            head + "返回 (字节集_到十六进制 (编码_BASE64解码 (CryptApi.RSA (到字节集 (原文), 密钥))))");
  const std::string head2 = ".版本 2\r\n\r\n.子程序 RSA2_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 "
                            "https://moheng.example/module\r\n.参数 原文, 文本型\r\n.参数 公钥, 文本型\r\n.参数 模数, "
                            "文本型\r\n\r\n";
  EXPECT_EQ(u(crypto::rsa2_snippet(false, address)), head2 + "返回 (CryptApi.RSA2 (到字节集 (原文), 到数值 (公钥), 模数))");
  EXPECT_EQ(u(crypto::rsa2_snippet(true, address)),
            head2 + "返回 (编码_BASE64编码 (字节集_还原 (CryptApi.RSA2 (到字节集 (原文), 到数值 (公钥), 模数))))");
}

}  // namespace
