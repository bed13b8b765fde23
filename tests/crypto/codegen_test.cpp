// The five crypto snippets.
#include <gtest/gtest.h>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "crypto/crypto_codegen.h"

namespace {

using crypto::Algorithm;

// Converts program text to a UTF-8 string, so snippets can be compared with the UTF-8 literals
// written in this file.
std::string u(const Text& t) { return codec::utf8(t); }

// Leaves settings and expected at their defaults; the mode and padding names are pasted into the
// snippet exactly as given.
crypto::SearchSnippetRequest search_request(bool decrypt, Algorithm a, const Text& data, const Text& key,
                                            const Text& iv, const char* mode, const char* padding) {
  crypto::SearchSnippetRequest r;
  r.decrypt = decrypt;
  r.algorithm = a;
  r.data = data;
  r.key = key;
  r.iv = iv;
  r.mode_name = mode;
  r.padding_name = padding;
  return r;
}

// A failed call still returns its text, so the caller's own assertion also reports what came back.
std::string snippet(const crypto::SearchSnippetRequest& r) {
  const crypto::CryptoResult s = crypto::search_snippet(r);
  EXPECT_FALSE(s.failed()) << u(s.error);
  return u(s.text);
}

TEST(CryptoSnippets, SearchSnippetFollowsTheFoundCombination) {
  // The full template: version line, declaration of the result variable, then one call taking
  // data, key, IV, mode and padding in that order.
  EXPECT_EQ(snippet(search_request(false, Algorithm::DES, "d", "k", "v", "#MODE_ECB", "#ZEROPADDING")),
            ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_DES加密 (\"d\", \"k\", \"v\", #MODE_ECB, "
            "#ZEROPADDING)");
  // With every value empty, the quotes around data, key and IV stay, while the mode and padding
  // slots are left blank between the commas.
  EXPECT_NE(snippet(search_request(false, Algorithm::AES, "", "", "", "", "")).find("编码_AES加密 (\"\", \"\", \"\", , )"),
            std::string::npos);
}

// The direction and algorithm words change in the template, never in what the user typed: the
// snippet holds exactly the data, key and IV the page tested.
TEST(CryptoSnippets, UserValuesReachTheSnippetUnchanged) {
  // The "aes" data and "myAESkey" key check that the algorithm word is swapped only in the
  // template; braces check that placeholder-like text is not substituted; the GBK characters have
  // punctuation second bytes.
  const struct {
    bool decrypt;
    Algorithm algorithm;
    const char* data;
    const char* key;
    const char* iv;
    const char* call;
  } cases[] = {
      {true, Algorithm::TripleDES, "d", "myAESkey", "v", "编码_3DES解密 (\"d\", \"myAESkey\", \"v\""},
      {true, Algorithm::AES, "加密数据", "k", "v", "编码_AES解密 (\"加密数据\", \"k\", \"v\""},
      {false, Algorithm::DES, "aes", "{iv}", "{key}", "编码_DES加密 (\"aes\", \"{iv}\", \"{key}\""},
      {false, Algorithm::AES, "誠擺亅亄丂", "誠{data}", "擺", "编码_AES加密 (\"誠擺亅亄丂\", \"誠{data}\", \"擺\""},
  };
  for (const auto& c : cases) {
    // Values go in as GBK and are compared as UTF-8, so a lost or split byte shows as a failed
    // match.
    const std::string s = snippet(search_request(c.decrypt, c.algorithm, codec::gbk(c.data), codec::gbk(c.key),
                                                 codec::gbk(c.iv), "#MODE_CBC", "#PKCS7PADDING"));
    EXPECT_NE(s.find(c.call), std::string::npos) << s;
  }
  // Built from item, data, key and IV; the item's mixed-case mode and padding words are kept. With
  // no hex flags set, the four flag slots stay empty.
  crypto::PreciseRequest r{"DES/#Mode_ECB/#NoPadding", codec::gbk("加密"), "aes key", "iv"};
  r.decrypt = true;
  const std::string precise = u(crypto::precise_snippet(r, "").text);
  EXPECT_NE(precise.find("编码_DES解密 (\"加密\", \"aes key\", \"iv\", #Mode_ECB, #NoPadding,, , , )"), std::string::npos)
      << precise;
}

// What the wider search found is repeated: other key and IV readings become hexadecimal with the
// hex flags, hexadecimal ciphertext gets its conversion, and the passphrase form its derived key,
// IV and salt header.
TEST(CryptoSnippets, SearchSnippetRepeatsTheFoundSettings) {
  // Takes the request by value, so base is never changed by a variant.
  auto with = [](crypto::SearchSnippetRequest r, const char* settings) {
    r.settings = codec::gbk(settings);
    return r;
  };
  const auto base = search_request(false, Algorithm::AES, "data", codec::gbk("密钥"), "MTIzNA==", "#MODE_CBC",
                                   "#PKCS7PADDING");
  // The key read as GBK becomes its hex bytes and the IV read as Base64 becomes hex "31323334",
  // with both hex flags set to 真; a Hex ciphertext adds a line that turns the Base64 result into
  // hexadecimal.
  EXPECT_EQ(snippet(with(base, "密钥=GBK IV=Base64 密文=Hex")),
            ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_AES加密 (\"data\", \"C3DCD4BF\", "
            "\"31323334\", #MODE_CBC, #PKCS7PADDING,真, 真, , )\r\n局部_结果=字节集_到十六进制 (编码_BASE64解码 "
            "(局部_结果))");
  // UTF8+补零 zero-fills the six UTF-8 bytes of the key up to 16 bytes; the IV read as UTF-8 stays
  // as typed with no second flag.
  EXPECT_NE(snippet(with(base, "密钥=UTF8+补零 IV=UTF8 密文=Base64"))
                .find("(\"data\", \"E5AF86E992A500000000000000000000\", \"MTIzNA==\", #MODE_CBC, #PKCS7PADDING,真, , , )"),
            std::string::npos);
  auto hex_data = with(base, "密钥=Hex IV=UTF8 密文=Hex");
  hex_data.decrypt = true;
  hex_data.data = "0a1b";
  hex_data.key = "00112233445566778899aabbccddeeff";
  // Hex ciphertext being decrypted is restored to bytes and Base64-encoded inside the call; a key
  // that is already hex is passed unchanged.
  EXPECT_NE(snippet(hex_data).find("编码_AES解密 (编码_BASE64编码 (字节集_还原 (\"0a1b\")), "
                                   "\"00112233445566778899aabbccddeeff\", \"MTIzNA==\", #MODE_CBC, #PKCS7PADDING,真, , , )"),
            std::string::npos);

  // Passphrase: the salt comes from the expected result when encrypting.
  const Text salted = crypto::run_passphrase_cipher(Algorithm::AES, crypto::Direction::Encrypt, "data", "pw", 0, 0).text;
  const Bytes bytes = codec::base64_decode(salted, false);
  unsigned char salt[8];
  ASSERT_TRUE(crypto::salt_of(bytes, salt));
  crypto::WordBytes key, iv;
  Text error;
  // Derives the key and IV that the snippet must embed from the salt carried in the expected
  // result.
  ASSERT_TRUE(crypto::derive_passphrase_key(Algorithm::AES, Bytes{'p', 'w'}, salt, key, iv, error));
  auto pass = with(base, "口令 密文=Base64");
  pass.key = "pw";
  pass.expected = salted;
  const std::string s = snippet(pass);
  EXPECT_NE(s.find("\"" + u(codec::bytes_to_hex(key.bytes)) + "\", \"" + u(codec::bytes_to_hex(iv.bytes)) + "\""),
            std::string::npos)
      << s;
  // 53616C7465645F5F is the hex of the "Salted__" header; the line prepends the header and salt to
  // the decoded result and Base64-encodes the whole again.
  EXPECT_NE(s.find("\r\n局部_结果 ＝ 编码_BASE64编码 (字节集_还原 (\"53616C7465645F5F" +
                   u(codec::bytes_to_hex(Bytes(salt, salt + 8))) + "\") ＋ 编码_BASE64解码 (局部_结果))"),
            std::string::npos)
      << s;
  // Without a salted result there is nothing to repeat, and an unreadable settings text is refused.
  pass.expected = "";
  // A passphrase snippet has no salt without a salted expected result, and an unknown key reading
  // such as Latin1 is also refused.
  EXPECT_TRUE(crypto::search_snippet(pass).failed());
  EXPECT_TRUE(crypto::search_snippet(with(base, "密钥=Latin1")).failed());
}

TEST(CryptoSnippets, PreciseSnippet) {
  crypto::PreciseRequest r{"AES/#Mode_CBC/#Pkcs7Padding", "616263", "key", "iv"};
  r.iv_hex = true;
  r.data_hex = true;
  // data_hex wraps the data in a byte restore; iv_hex fills the second flag; without result_hex
  // the final line only Base64-decodes the result.
  EXPECT_EQ(u(crypto::precise_snippet(r, "").text),
            ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_AES加密 (编码_BASE64编码 (字节集_还原 "
            "(\"616263\")), \"key\", \"iv\", #Mode_CBC, #Pkcs7Padding,, 真, , )\r\n局部_结果=编码_BASE64解码 (局部_结果)");
  r.result_hex = true;
  EXPECT_NE(u(crypto::precise_snippet(r, "").text).find("\r\n局部_结果=字节集_到十六进制 (编码_BASE64解码 (局部_结果))"),
            std::string::npos);
  // Decrypting: the decrypt call and no conversion line.
  r = {"DES/#Mode_ECB/#NoPadding", "data", "key", "iv"};
  r.decrypt = true;
  r.key_hex = true;
  const std::string s = u(crypto::precise_snippet(r, "").text);
  EXPECT_NE(s.find("编码_DES解密 (\"data\", \"key\", \"iv\", #Mode_ECB, #NoPadding,真, , , )"), std::string::npos) << s;
  // key_hex fills the first flag, and a decryption gets no conversion line at all.
  EXPECT_EQ(s.find("局部_结果="), std::string::npos);
  // A passphrase decryption takes its salt from the data.
  r = {"3DES/#Mode_CBC/#Pkcs7Padding", "", "pw", ""};
  r.passphrase = true;
  r.decrypt = true;
  r.data = crypto::run_passphrase_cipher(Algorithm::TripleDES, crypto::Direction::Encrypt, "x", "pw", 0, 0).text;
  const crypto::CryptoResult p = crypto::precise_snippet(r, "");
  ASSERT_FALSE(p.failed()) << u(p.error);
  // The salted ciphertext passes unchanged as the first argument, since its header already carries
  // the salt.
  EXPECT_NE(u(p.text).find("编码_3DES解密 (\"" + u(r.data) + "\", \""), std::string::npos) << u(p.text);
}

TEST(CryptoSnippets, RsaSnippets) {
  const Text address = "https://moheng.example/module";
  const std::string head = ".版本 2\r\n\r\n.子程序 RSA_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 "
                           "https://moheng.example/module\r\n.参数 原文, 文本型\r\n.参数 密钥, 文本型\r\n\r\n";
  // rsa_snippet(true) returns the call's result as is, while false converts the Base64 result to
  // hexadecimal.
  EXPECT_EQ(u(crypto::rsa_snippet(true, address)), head + "返回 (CryptApi.RSA (到字节集 (原文), 密钥))");
  EXPECT_EQ(u(crypto::rsa_snippet(false, address)),
            head + "返回 (字节集_到十六进制 (编码_BASE64解码 (CryptApi.RSA (到字节集 (原文), 密钥))))");
  const std::string head2 = ".版本 2\r\n\r\n.子程序 RSA2_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 "
                            "https://moheng.example/module\r\n.参数 原文, 文本型\r\n.参数 公钥, 文本型\r\n.参数 模数, "
                            "文本型\r\n\r\n";
  EXPECT_EQ(u(crypto::rsa2_snippet(false, address)), head2 + "返回 (CryptApi.RSA2 (到字节集 (原文), 到数值 (公钥), 模数))");
  // In rsa2_snippet the flag works the other way round: true Base64-encodes the restored bytes,
  // and false returns the bare call.
  EXPECT_EQ(u(crypto::rsa2_snippet(true, address)),
            head2 + "返回 (编码_BASE64编码 (字节集_还原 (CryptApi.RSA2 (到字节集 (原文), 到数值 (公钥), 模数))))");
}

}  // namespace
