#include "crypto/crypto_codegen.h"

#include <string_view>
#include <utility>
#include <vector>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"

namespace crypto {
namespace {

const char* const kCipherTemplate =
    ".版本 2\r\n\r\n.局部变量 局部_结果, 文本型\r\n\r\n局部_结果 ＝ 编码_AES加密 ({data}, {key}, {iv}, {mode}, {padding})";
const char* const kRsaHead = ".版本 2\r\n\r\n.子程序 RSA_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 ";
const char* const kRsaTail =
    "\r\n.参数 原文, 文本型\r\n.参数 密钥, 文本型\r\n\r\n返回 ({base64}CryptApi.RSA (到字节集 (原文), 密钥))";
const char* const kRsa2Head = ".版本 2\r\n\r\n.子程序 RSA2_Test, 文本型, , 本套代码必须配合墨衡模块使用，下载地址 ";
const char* const kRsa2Tail =
    "\r\n.参数 原文, 文本型\r\n.参数 公钥, 文本型\r\n.参数 模数, 文本型\r\n\r\n返回 ({base64}CryptApi.RSA2 (到字节集 "
    "(原文), 到数值 (公钥), 模数))";
const char* const kHexArguments = ",{hexkey}, {hexkiv}, , )";
const char* const kBase64Line = "局部_结果=编码_BASE64解码 (局部_结果)";
const char* const kHexLine = "局部_结果=字节集_到十六进制 (编码_BASE64解码 (局部_结果))";

// Fills a template's placeholders in one pass: a value is never searched again, so the key, data
// and IV the user tested reach the snippet exactly as they are, whatever they contain.
Text fill(const Text& tmpl, const std::vector<std::pair<const char*, Text>>& values) {
  Text out;
  out.reserve(tmpl.size() + 64);
  std::size_t at = 0;
  while (at < tmpl.size()) {
    const std::size_t open = codec::find_ascii(tmpl, '{', at);
    if (open == std::string_view::npos) break;
    bool filled = false;
    for (const auto& [name, value] : values) {
      const std::string_view n(name);
      if (tmpl.compare(open, n.size(), n) == 0) {
        out.append(tmpl, at, open - at);
        out += value;
        at = open + n.size();
        filled = true;
        break;
      }
    }
    if (!filled) {
      out.append(tmpl, at, open + 1 - at);
      at = open + 1;
    }
  }
  out.append(tmpl, at, Text::npos);
  return out;
}

Text quoted(const Text& t) { return "\"" + t + "\""; }

Text hex_data_value(const Text& hex) { return codec::gbk("编码_BASE64编码 (字节集_还原 (\"") + hex + "\"))"; }

// The cipher template for a direction and algorithm: the word changes before any value is filled
// in, so a key such as "myAESkey" or data such as "加密数据" stays as the user typed it.
Text cipher_template(bool decrypt, Algorithm algorithm, bool hex_arguments) {
  Text t = codec::gbk(kCipherTemplate);
  if (decrypt) t = codec::replace_all(t, codec::gbk("加密"), codec::gbk("解密"));
  if (algorithm != Algorithm::AES) t = codec::replace_all(t, "AES", algorithm_word(algorithm));
  // Every ")" of the template gains the two hex flags and two empty arguments.
  if (hex_arguments) t = codec::replace_all(t, ")", kHexArguments);
  return t;
}

// The key or IV argument of the call: the text itself, or the hexadecimal of the bytes it stood for.
struct Argument {
  Text value;
  bool hex = false;
};

Text hex_of(const WordBytes& w) {
  const auto n = std::min(w.bytes.size(), static_cast<std::size_t>(w.sig_bytes));
  return codec::bytes_to_hex(Bytes(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(n)));
}

Argument argument(const Text& text, TextForm form, bool zero_padded, Algorithm algorithm) {
  if (!zero_padded && form == TextForm::Utf8) return {text, false};
  if (!zero_padded && form == TextForm::Hex) return {text, true};
  WordBytes w = text_in_form(text, form);
  if (zero_padded) w = zero_padded_key(algorithm, w);
  return {hex_of(w), true};
}

// Key and IV of the passphrase form, from the salt that the salted ciphertext text carries.
struct PassphraseArguments {
  Argument key, iv;
  Text salt_hex;
};

bool passphrase_arguments(Algorithm algorithm, const Text& passphrase, const Text& salted, bool salted_is_hex,
                          PassphraseArguments& out, Text& why) {
  const Bytes bytes = salted_is_hex ? codec::hex_to_bytes(salted) : library_base64_bytes(salted);
  unsigned char salt[8];
  if (!salt_of(bytes, salt)) {
    why = codec::gbk("口令形式需要带Salted__头的密文来取得盐值，请先运算一次");
    return false;
  }
  WordBytes key, iv;
  const Text utf8 = codec::utf8(passphrase);
  if (!derive_passphrase_key(algorithm, ByteView(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()),
                             salt, key, iv, why)) {
    return false;
  }
  out = {{hex_of(key), true}, {hex_of(iv), true}, codec::bytes_to_hex(Bytes(salt, salt + 8))};
  return true;
}

// The line that puts "Salted__" and the salt in front of the ciphertext, as the passphrase form has it.
Text salt_line(const Text& salt_hex) {
  return codec::gbk("局部_结果 ＝ 编码_BASE64编码 (字节集_还原 (\"53616C7465645F5F") + salt_hex +
         codec::gbk("\") ＋ 编码_BASE64解码 (局部_结果))");
}

Text filled_call(const Text& tmpl, const Text& data, const Argument& key, const Argument& iv, const Text& mode,
                 const Text& padding) {
  return fill(tmpl, {{"{data}", data},
                     {"{key}", quoted(key.value)},
                     {"{iv}", quoted(iv.value)},
                     {"{mode}", mode},
                     {"{padding}", padding},
                     {"{hexkey}", key.hex ? codec::gbk("真") : Text()},
                     {"{hexkiv}", iv.hex ? codec::gbk("真") : Text()}});
}

}  // namespace

CryptoResult search_snippet(const SearchSnippetRequest& r) {
  CipherSettings s;
  Text why;
  if (!parse_settings_text(r.settings, s, why)) return CryptoResult::fail(why);
  Argument key = argument(r.key, s.key_form, s.key_zero_padded, r.algorithm);
  Argument iv = argument(r.iv, s.iv_form, false, r.algorithm);
  Text tail;
  if (s.passphrase) {
    PassphraseArguments p;
    if (!passphrase_arguments(r.algorithm, r.key, r.decrypt ? r.data : r.expected, s.hex, p, why)) {
      return CryptoResult::fail(why);
    }
    key = p.key;
    iv = p.iv;
    if (!r.decrypt) tail += "\r\n" + salt_line(p.salt_hex);
  }
  if (s.hex && !r.decrypt) tail += "\r\n" + codec::gbk(kHexLine);
  const Text data = s.hex && r.decrypt ? hex_data_value(r.data) : quoted(r.data);
  const Text tmpl = cipher_template(r.decrypt, r.algorithm, key.hex || iv.hex);
  return {filled_call(tmpl, data, key, iv, r.mode_name, r.padding_name) + tail, {}};
}

CryptoResult precise_snippet(const PreciseRequest& r, const Text& result) {
  const PreciseItem item = split_item(r.item);
  Algorithm algorithm = Algorithm::AES;
  algorithm_from_word(item.algorithm, algorithm);
  const Text data = r.data_hex ? hex_data_value(r.data) : quoted(r.data);
  Argument key{r.key, r.key_hex}, iv{r.iv, r.iv_hex};
  Text tail;
  if (r.passphrase) {
    PassphraseArguments p;
    Text why;
    // Decrypting reads the salt from the data, encrypting from the result the page showed.
    const bool ok = r.decrypt ? passphrase_arguments(algorithm, r.key, r.data, r.data_hex, p, why)
                              : passphrase_arguments(algorithm, r.key, result, r.result_hex, p, why);
    if (!ok) return CryptoResult::fail(why);
    key = p.key;
    iv = p.iv;
    if (!r.decrypt) tail += "\r\n" + salt_line(p.salt_hex);
  }
  if (!r.decrypt) tail += "\r\n" + codec::gbk(r.result_hex ? kHexLine : kBase64Line);
  const Text tmpl = cipher_template(r.decrypt, algorithm, true);
  return {filled_call(tmpl, data, key, iv, item.mode, item.padding) + tail, {}};
}

Text rsa_snippet(bool base64_checked, const Text& address) {
  const Text text = codec::gbk(kRsaHead) + address + codec::gbk(kRsaTail);
  if (base64_checked) return fill(text, {{"{base64}", Text()}});
  return fill(text, {{"{base64}", codec::gbk("字节集_到十六进制 (编码_BASE64解码 (")}}) + "))";
}

Text rsa2_snippet(bool base64_checked, const Text& address) {
  const Text text = codec::gbk(kRsa2Head) + address + codec::gbk(kRsa2Tail);
  if (!base64_checked) return fill(text, {{"{base64}", Text()}});
  return fill(text, {{"{base64}", codec::gbk("编码_BASE64编码 (字节集_还原 (")}}) + "))";
}

}  // namespace crypto
