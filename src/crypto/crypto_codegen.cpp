#include "crypto/crypto_codegen.h"

#include "codec/codecs.h"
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

Text quoted(const Text& t) { return "\"" + t + "\""; }

}  // namespace

Text search_snippet(bool decrypt, Algorithm algorithm, const Text& data, const Text& key, const Text& iv,
                    const Text& mode_name, const Text& padding_name) {
  Text text = codec::replace_pairs(codec::gbk(kCipherTemplate), {{"{data}", quoted(data)},
                                                                 {"{key}", quoted(key)},
                                                                 {"{iv}", quoted(iv)},
                                                                 {"{mode}", mode_name},
                                                                 {"{padding}", padding_name}});
  if (decrypt) text = codec::replace_all(text, codec::gbk("加密"), codec::gbk("解密"));
  if (algorithm == Algorithm::DES) {
    text = codec::replace_all(text, "AES", "DES");
  } else if (algorithm == Algorithm::TripleDES) {
    text = codec::replace_all(text, "AES", "3DES");
  }
  return text;
}

Text precise_snippet(const PreciseSnippetRequest& r) {
  const PreciseItem item = split_item(r.item);
  const Text data = r.data_hex ? codec::gbk("编码_BASE64编码 (字节集_还原 (\"") + r.data + "\"))" : quoted(r.data);
  // Every ")" of the template gains the two hex flags and two empty arguments.
  const Text tmpl = codec::replace_all(codec::gbk(kCipherTemplate), ")", ",{hexkey}, {hexkiv}, , )");
  std::vector<codec::ReplacePair> pairs = {{"{data}", data},
                                           {"{key}", quoted(r.key)},
                                           {"{iv}", quoted(r.iv)},
                                           {"{mode}", item.mode},
                                           {"{padding}", item.padding}};
  if (r.decrypt) pairs.push_back({codec::gbk("加密"), codec::gbk("解密")});
  pairs.push_back({"{hexkey}", r.key_hex ? codec::gbk("真") : Text()});
  pairs.push_back({"{hexkiv}", r.iv_hex ? codec::gbk("真") : Text()});
  if (item.algorithm == "DES") {
    pairs.push_back({"AES", "DES"});
  } else if (item.algorithm == "3DES") {
    pairs.push_back({"AES", "3DES"});
  }
  Text text = codec::replace_pairs(tmpl, pairs);
  if (!r.decrypt) {
    text += "\r\n";
    text += codec::gbk(r.result_hex ? "局部_结果=字节集_到十六进制 (编码_BASE64解码 (局部_结果))"
                                    : "局部_结果=编码_BASE64解码 (局部_结果)");
  }
  return text;
}

Text rsa_snippet(bool base64_checked, const Text& address) {
  Text text = codec::gbk(kRsaHead) + address + codec::gbk(kRsaTail);
  if (base64_checked) return codec::replace_pairs(text, {{"{base64}", ""}});
  return codec::replace_pairs(text, {{"{base64}", codec::gbk("字节集_到十六进制 (编码_BASE64解码 (")}}) + "))";
}

Text rsa2_snippet(bool base64_checked, const Text& address) {
  Text text = codec::gbk(kRsa2Head) + address + codec::gbk(kRsa2Tail);
  if (!base64_checked) return codec::replace_pairs(text, {{"{base64}", ""}});
  return codec::replace_pairs(text, {{"{base64}", codec::gbk("编码_BASE64编码 (字节集_还原 (")}}) + "))";
}

}  // namespace crypto
