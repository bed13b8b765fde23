#include "crypto/crypto_actions.h"

#include <algorithm>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"

namespace crypto {

const char* const kModeNames[kModeCount] = {"#MODE_CBC", "#MODE_ECB", "#MODE_CFB",
                                            "#MODE_OFB", "#MODE_CTR", "#MODE_CTRGladman"};
const char* const kPaddingNames[kPaddingCount] = {"#PKCS7PADDING",    "#NOPADDING",        "#ZEROPADDING",
                                                  "#ISO10126PADDING", "#ISO97971PADDING", "#ANSIX923PADDING"};

const char* const kPreciseItems[18] = {
    "AES/#Mode_CBC/#Pkcs7Padding",  "AES/#Mode_CBC/#NoPadding",  "AES/#Mode_CBC/#ZeroPadding",
    "AES/#Mode_ECB/#Pkcs7Padding",  "AES/#Mode_ECB/#NoPadding",  "AES/#Mode_ECB/#ZeroPadding",
    "DES/#Mode_CBC/#Pkcs7Padding",  "DES/#Mode_CBC/#NoPadding",  "DES/#Mode_CBC/#ZeroPadding",
    "DES/#Mode_ECB/#Pkcs7Padding",  "DES/#Mode_ECB/#NoPadding",  "DES/#Mode_ECB/#ZeroPadding",
    "3DES/#Mode_CBC/#Pkcs7Padding", "3DES/#Mode_CBC/#NoPadding", "3DES/#Mode_CBC/#ZeroPadding",
    "3DES/#Mode_ECB/#Pkcs7Padding", "3DES/#Mode_ECB/#NoPadding", "3DES/#Mode_ECB/#ZeroPadding",
};

namespace {

bool same_ignoring_case(const Text& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

int index_in(const Text& name, const char* const* list, int count) {
  for (int i = 0; i < count; ++i) {
    if (same_ignoring_case(name, list[i])) return i;
  }
  return 0;
}

}  // namespace

int mode_index(const Text& name) { return index_in(name, kModeNames, kModeCount); }
int padding_index(const Text& name) { return index_in(name, kPaddingNames, kPaddingCount); }

Text base64_to_hex(const Text& base64) { return codec::bytes_to_hex(codec::base64_decode(base64, false)); }
Text hex_to_base64(const Text& hex) { return codec::base64_encode(codec::hex_to_bytes(hex)); }

SearchOutcome cipher_search(Algorithm algorithm, Direction direction, const Text& data, const Text& key,
                            const Text& iv, const Text& expected, const std::function<void(const Text&)>& log) {
  const Text word = algorithm_word(algorithm);
  const Text dir = codec::gbk(direction == Direction::Encrypt ? "加密" : "解密");
  log(word + dir + codec::gbk("遍历开始"));
  const Text trying = codec::gbk("正在遍历");
  const Text match = codec::gbk("------>匹配，结束遍历");
  const Text miss = codec::gbk("------>不匹配");
  SearchOutcome outcome;
  for (int m = 0; m < kModeCount && !outcome.found; ++m) {
    for (int p = 0; p < kPaddingCount; ++p) {
      Text result = run_cipher(algorithm, direction, data, key, iv, m, p, false, false);
      const Text combination = word + "/" + kModeNames[m] + "/" + kPaddingNames[p];
      if (result == expected) {
        log(trying + combination + match);
        outcome = {true, m, p};
        break;
      }
      log(trying + combination + miss);
    }
  }
  if (outcome.found) {
    log(codec::gbk("加密方式为：") + word + "/" + kModeNames[outcome.mode] + "/" + kPaddingNames[outcome.padding]);
  } else {
    log(codec::gbk("加密方式为：") + word + codec::gbk("，遍历失败，请确定各参数正确"));
  }
  return outcome;
}

PreciseItem split_item(const Text& item) {
  Text parts[3];
  std::size_t start = 0;
  for (Text& part : parts) {
    if (start > item.size()) break;
    const std::size_t slash = codec::find_ascii(item, '/', start);
    part = item.substr(start, slash == Text::npos ? Text::npos : slash - start);
    start = slash == Text::npos ? item.size() + 1 : slash + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

Text precise_operation(const PreciseRequest& r) {
  const PreciseItem item = split_item(r.item);
  Algorithm algorithm;
  if (!algorithm_from_word(item.algorithm, algorithm)) return {};
  // Hex data becomes Base64 first; that text is the data in both directions.
  const Text data = r.data_hex ? hex_to_base64(r.data) : r.data;
  Text result = run_cipher(algorithm, r.decrypt ? Direction::Decrypt : Direction::Encrypt, data, r.key, r.iv,
                           mode_index(item.mode), padding_index(item.padding), r.key_hex, r.iv_hex);
  if (!r.decrypt && r.result_hex) result = base64_to_hex(result);
  return result;
}

Text rsa_action(const CryptApi& api, const Text& plaintext, const Text& key, bool base64) {
  Text result = api.RSA(codec::text_to_bytes(plaintext), key);
  return base64 ? result : base64_to_hex(result);
}

std::uint32_t exponent_value(const Text& text) {
  return static_cast<std::uint32_t>(std::min<long long>(codec::leading_number(text), 0xFFFFFFFFLL));
}

Text rsa2_action(const CryptApi& api, const Text& plaintext, const Text& exponent, const Text& modulus_hex,
                 bool base64) {
  Text result = api.RSA2(codec::text_to_bytes(plaintext), exponent_value(exponent), modulus_hex);
  return base64 ? hex_to_base64(result) : result;
}

}  // namespace crypto
