/*
 * Carries out the crypto page actions declared in the header: a logged search for the cipher
 * settings that turn a data text into an expected text, the precise single operation, the two RSA
 * actions, and the text form of search settings. The search runs in three stages. Each stage is
 * tried only when the one before finds nothing and no engine error has been recorded: first the
 * classic 36 mode and padding pairs, then every distinct byte reading of key and IV with Base64 or
 * hexadecimal ciphertext, then the salted passphrase form. Every attempt passes through one
 * recording step that logs it and decides whether the search stops. Names of modes, paddings and
 * text forms are matched with ASCII case ignored.
 */
#include "crypto/crypto_actions.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/unicode_units.h"

namespace crypto {

// Order matters: the search's mode and padding indexes and mode_index/padding_index address these
// arrays, and the wider search treats mode index 1 as ECB.
const char* const kModeNames[kModeCount] = {"#MODE_CBC", "#MODE_ECB", "#MODE_CFB",
                                            "#MODE_OFB", "#MODE_CTR", "#MODE_CTRGladman"};
const char* const kPaddingNames[kPaddingCount] = {"#PKCS7PADDING",    "#NOPADDING",        "#ZEROPADDING",
                                                  "#ISO10126PADDING", "#ISO97971PADDING", "#ANSIX923PADDING"};

// Spelled in mixed case; precise_operation finds their mode and padding through mode_index and
// padding_index, which ignore case.
const char* const kPreciseItems[18] = {
    "AES/#Mode_CBC/#Pkcs7Padding",  "AES/#Mode_CBC/#NoPadding",  "AES/#Mode_CBC/#ZeroPadding",
    "AES/#Mode_ECB/#Pkcs7Padding",  "AES/#Mode_ECB/#NoPadding",  "AES/#Mode_ECB/#ZeroPadding",
    "DES/#Mode_CBC/#Pkcs7Padding",  "DES/#Mode_CBC/#NoPadding",  "DES/#Mode_CBC/#ZeroPadding",
    "DES/#Mode_ECB/#Pkcs7Padding",  "DES/#Mode_ECB/#NoPadding",  "DES/#Mode_ECB/#ZeroPadding",
    "3DES/#Mode_CBC/#Pkcs7Padding", "3DES/#Mode_CBC/#NoPadding", "3DES/#Mode_CBC/#ZeroPadding",
    "3DES/#Mode_ECB/#Pkcs7Padding", "3DES/#Mode_ECB/#NoPadding", "3DES/#Mode_ECB/#ZeroPadding",
};

namespace {

// Only ASCII letters are folded, by subtracting 32, so bytes of GBK characters must match exactly;
// texts of different lengths never match.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A linear search where a name not found yields 0, so an unknown mode reads as CBC and an unknown
// padding as PKCS7 instead of failing.
int index_in(const Text& name, const char* const* list, int count) {
  for (int i = 0; i < count; ++i) {
    if (same_ignoring_case(name, list[i])) return i;
  }
  return 0;
}

// A view over the text's own bytes, not a copy, so it is valid only while the text lives.
ByteView view_of(const Text& t) { return {reinterpret_cast<const unsigned char*>(t.data()), t.size()}; }

// ---- the settings text

constexpr std::array<const char*, 4> kFormNames = {"UTF8", "GBK", "Hex", "Base64"};

// Indexes by the enum's value, so kFormNames must stay in TextForm's order: Utf8, Gbk, Hex,
// Base64.
const char* form_name(TextForm form) { return kFormNames[static_cast<std::size_t>(form)]; }

// Case is ignored, so "hex" and "HEX" both give TextForm::Hex; out is left untouched when nothing
// matches.
bool form_from_name(std::string_view name, TextForm& out) {
  for (std::size_t i = 0; i < kFormNames.size(); ++i) {
    if (same_ignoring_case(name, kFormNames[i])) {
      out = static_cast<TextForm>(i);
      return true;
    }
  }
  return false;
}

// ---- key and IV forms for the search

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Text that can only have been meant as hexadecimal: an even, non-zero number of hex digits.
bool clean_hex(const Text& t) {
  // Odd lengths are refused because half a byte cannot be a key byte: "abc" is not clean hex,
  // "0abc" is.
  if (t.empty() || t.size() % 2) return false;
  for (char c : t) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

// Text that reads as standard Base64: alphabet characters in whole groups, "=" only at the end.
bool clean_base64(const Text& t) {
  if (t.empty() || t.size() % 4) return false;
  // At most two trailing "=" are stripped; for "====" two remain in the checked part and fail the
  // alphabet test, as does any "=" inside the text.
  std::size_t end = t.size();
  while (end > 0 && t.size() - end < 2 && t[end - 1] == '=') --end;
  if (end == 0) return false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = t[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alpha) return false;
  }
  return true;
}

// One reading of a key or IV text: the form it was read in, whether it was zero-padded, and the
// resulting bytes.
struct Variant {
  TextForm form = TextForm::Utf8;
  bool zero_padded = false;
  WordBytes words;
};

// Two readings are the same only when both the significant byte count and the held bytes agree.
bool same_words(const WordBytes& a, const WordBytes& b) { return a.sig_bytes == b.sig_bytes && a.bytes == b.bytes; }

// The distinct byte strings a key or IV text can stand for, the UTF-8 reading first. AES keys of an
// odd length also come zero-padded to the next standard length (DES and 3DES pad with zeros anyway).
std::vector<Variant> variants(const Text& text, Algorithm algorithm, bool is_key) {
  std::vector<Variant> out;
  // A reading whose bytes are already listed is dropped. An ASCII key, whose UTF-8 and GBK bytes
  // coincide, is therefore tried once, under the UTF-8 form added first.
  auto add = [&out](TextForm form, bool padded, WordBytes w) {
    for (const Variant& v : out) {
      if (same_words(v.words, w)) return;
    }
    out.push_back({form, padded, std::move(w)});
  };
  add(TextForm::Utf8, false, text_in_form(text, TextForm::Utf8));
  add(TextForm::Gbk, false, text_in_form(text, TextForm::Gbk));
  // Hex and Base64 readings are tried only for text that reads so. For example, "00112233" is both
  // clean hex and clean Base64 and yields three readings: UTF-8, hex and Base64.
  if (clean_hex(text)) add(TextForm::Hex, false, text_in_form(text, TextForm::Hex));
  if (clean_base64(text)) add(TextForm::Base64, false, text_in_form(text, TextForm::Base64));
  if (is_key && algorithm == Algorithm::AES) {
    // Only the readings present before this loop are padded, so a padded entry is never padded
    // again, and a padded reading equal to an existing one is dropped by add.
    const std::size_t plain = out.size();
    for (std::size_t i = 0; i < plain; ++i) {
      const double sig = out[i].words.sig_bytes;
      // Readings that are empty, exactly 16 or 24 bytes, or 32 bytes or more are left alone; a
      // 10-byte UTF-8 key, say, gets a padded twin.
      if (sig <= 0 || sig >= 32 || sig == 16 || sig == 24) continue;
      add(out[i].form, true, zero_padded_key(algorithm, out[i].words));
    }
  }
  return out;
}

// Lets an expected hexadecimal text typed in lower case match base64_to_hex's output, as long as
// that output is upper case.
Text upper_ascii(Text t) {
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return t;
}

// One search: the fixed inputs, the log and the line format.
class Search {
 public:
  // Keeps references to the caller's texts and log function, so a Search must not outlive them;
  // cipher_search uses it as a temporary for one run. The constructor already logs the start line.
  Search(Algorithm algorithm, Direction direction, const Text& data, const Text& key, const Text& iv,
         const Text& expected, const std::function<void(const Text&)>& log)
      : algorithm_(algorithm), direction_(direction), data_(data), key_(key), iv_(iv), expected_(expected), log_(log) {
    word_ = algorithm_word(algorithm);
    log_(word_ + codec::gbk(direction == Direction::Encrypt ? "加密" : "解密") + codec::gbk("遍历开始"));
  }

  // The stages short-circuit in order. Wider and passphrase return false at once after an engine
  // error, which leads to the error line. Settings text is logged only for a wider or passphrase
  // match, since a classic match needs nothing beyond mode and padding.
  SearchOutcome run() {
    if (classic() || wider() || passphrase()) {
      const Text settings = outcome_.settings.passphrase || wider_stage_ ? " " + settings_text(outcome_.settings) : "";
      log_(codec::gbk("加密方式为：") + combination(outcome_.settings) + settings);
    } else if (!outcome_.error.empty()) {
      log_(codec::gbk("加密方式为：") + word_ + codec::gbk("，遍历中止：") + outcome_.error);
    } else {
      log_(codec::gbk("加密方式为：") + word_ + codec::gbk("，遍历失败，请确定各参数正确"));
    }
    return outcome_;
  }

 private:
  Text combination(const CipherSettings& s) const {
    return word_ + "/" + kModeNames[s.mode] + "/" + kPaddingNames[s.padding];
  }

  // Logs one attempt; true when the search ends with it (a match or an engine failure).
  bool record(const CipherSettings& s, const CryptoResult& result, bool matched) {
    // Wider-stage lines carry the settings text so that each reading tried can be told apart. A
    // failed result ends the whole search in any stage, and its reason becomes the outcome's
    // error.
    const Text line = codec::gbk("正在遍历") + combination(s) + (wider_stage_ ? " " + settings_text(s) : "");
    if (result.failed()) {
      log_(line + codec::gbk("------>出错：") + result.error);
      outcome_.error = result.error;
      return true;
    }
    if (matched) {
      log_(line + codec::gbk("------>匹配，结束遍历"));
      outcome_.found = true;
      outcome_.settings = s;
      return true;
    }
    log_(line + codec::gbk("------>不匹配"));
    return false;
  }

  // The page's own 36 lines: key and IV as UTF-8 text, Base64 ciphertext, exactly as before.
  bool classic() {
    for (int m = 0; m < kModeCount; ++m) {
      for (int p = 0; p < kPaddingCount; ++p) {
        CipherSettings s;
        s.mode = m;
        s.padding = p;
        // The page's own path: key and IV passed as text with both hex flags false, and the data
        // as given.
        const CryptoResult r = run_cipher(algorithm_, direction_, data_, key_, iv_, m, p, false, false);
        // record returns true on an error as well as on a match. Returning found then gives false
        // for an error, and the later stages see the error and stop.
        if (record(s, r, r.text == expected_)) return outcome_.found;
      }
    }
    return false;
  }

  // Ciphertext in the given form, for a decrypt search; empty when the data does not read so.
  Bytes data_cipher(bool hex) const {
    if (hex) return clean_hex(data_) ? codec::hex_to_bytes(data_) : Bytes();
    return library_base64_bytes(data_);
  }

  // Whether a ciphertext (Base64 text from the engine) equals the expected text in that form.
  bool encrypted_matches(const Text& base64, bool hex) const {
    if (!hex) return base64 == expected_;
    return base64_to_hex(base64) == upper_ascii(expected_);
  }

  bool wider() {
    if (!outcome_.error.empty()) return false;
    wider_stage_ = true;
    const std::vector<Variant> keys = variants(key_, algorithm_, true);
    const std::vector<Variant> ivs = variants(iv_, algorithm_, false);
    // The encryption plaintext is the data text converted from GBK to UTF-8 bytes; for decryption
    // the data is instead decoded once per ciphertext form below.
    const std::string utf8 = direction_ == Direction::Encrypt ? codec::units::gbk_to_utf8(data_) : std::string();
    const Bytes plain(utf8.begin(), utf8.end());
    for (bool hex : {false, true}) {
      // Hexadecimal ciphertext is tried only where the text it would be read from is hexadecimal.
      if (hex && !clean_hex(direction_ == Direction::Encrypt ? expected_ : data_)) continue;
      const Bytes cipher = direction_ == Direction::Decrypt ? data_cipher(hex) : Bytes();
      for (const Variant& k : keys) {
        for (std::size_t v = 0; v < ivs.size(); ++v) {
          // This exact combination (plain UTF-8 key and IV, Base64 ciphertext) was already tried
          // by classic, so it is skipped.
          if (!hex && k.form == TextForm::Utf8 && !k.zero_padded && ivs[v].form == TextForm::Utf8) continue;
          for (int m = 0; m < kModeCount; ++m) {
            // ECB reads no IV: one IV reading is enough.
            if (m == 1 && v > 0) continue;
            for (int p = 0; p < kPaddingCount; ++p) {
              // The aggregate follows CipherSettings' field order: mode, padding, key form, IV
              // form, zero padding, passphrase (false), hex.
              CipherSettings s{m, p, k.form, ivs[v].form, k.zero_padded, false, hex};
              CryptoResult r;
              bool matched = false;
              if (direction_ == Direction::Encrypt) {
                // An engine error lands in r.error, which makes r.failed() true, so record ends
                // the search.
                Bytes c = encrypt_bytes(algorithm_, k.words, ivs[v].words, m, p, plain, r.error);
                matched = !r.failed() && encrypted_matches(codec::base64_encode(c), hex);
              } else {
                // A leading salt header is removed from the ciphertext before the direct-key
                // decrypt.
                r = decrypt_to_text(algorithm_, k.words, ivs[v].words, m, p, without_salt_header(cipher));
                matched = !r.failed() && r.text == expected_;
              }
              if (record(s, r, matched)) return outcome_.found;
            }
          }
        }
      }
    }
    return false;
  }

  // The passphrase form: only where the ciphertext carries the "Salted__" header and its salt.
  bool passphrase() {
    if (!outcome_.error.empty()) return false;
    for (bool hex : {false, true}) {
      // The salt comes from the ciphertext side, the expected text when encrypting and the data
      // when decrypting, so an encryption can be redone under the same salt and compared.
      const Text& salted = direction_ == Direction::Encrypt ? expected_ : data_;
      if (hex && !clean_hex(salted)) continue;
      const Bytes bytes = hex ? codec::hex_to_bytes(salted) : library_base64_bytes(salted);
      unsigned char salt[8];
      // A ciphertext without the salt header yields no salt and skips this ciphertext form
      // entirely.
      if (!salt_of(bytes, salt)) continue;
      for (int m = 0; m < kModeCount; ++m) {
        for (int p = 0; p < kPaddingCount; ++p) {
          CipherSettings s;
          s.mode = m;
          s.padding = p;
          s.passphrase = true;
          s.hex = hex;
          CryptoResult r;
          bool matched = false;
          if (direction_ == Direction::Encrypt) {
            r = passphrase_encrypt(algorithm_, data_, key_, salt, m, p);
            matched = !r.failed() && encrypted_matches(r.text, hex);
          } else {
            // The passphrase decrypt takes Base64 text, so hexadecimal ciphertext is converted
            // first.
            r = run_passphrase_cipher(algorithm_, Direction::Decrypt, hex ? hex_to_base64(salted) : salted, key_, m, p);
            matched = !r.failed() && r.text == expected_;
          }
          if (record(s, r, matched)) return outcome_.found;
        }
      }
    }
    return false;
  }

  Algorithm algorithm_;
  Direction direction_;
  // References into the caller's arguments; they must stay alive for the whole run.
  const Text& data_;
  const Text& key_;
  const Text& iv_;
  const Text& expected_;
  const std::function<void(const Text&)>& log_;
  Text word_;
  // Set on entering wider and never cleared, so passphrase-stage lines and results also carry
  // settings text.
  bool wider_stage_ = false;
  SearchOutcome outcome_;
};

// Blanks, tabs and line breaks (and the full-width blank) dropped, walking by character so that no
// trail byte of a GBK character is taken for one of them.
Text without_blanks(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = codec::char_length(text, i);
    const bool blank = n == 1 ? (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')
                              : (n == 2 && text.compare(i, 2, "\xA1\xA1") == 0);
    if (!blank) out.append(text, i, n);
    i += n;
  }
  return out;
}

}  // namespace

int mode_index(const Text& name) { return index_in(name, kModeNames, kModeCount); }
int padding_index(const Text& name) { return index_in(name, kPaddingNames, kPaddingCount); }

Text base64_to_hex(const Text& base64) { return codec::bytes_to_hex(codec::base64_decode(base64, false)); }
Text hex_to_base64(const Text& hex) { return codec::base64_encode(codec::hex_to_bytes(hex)); }

WordBytes text_in_form(const Text& text, TextForm form) {
  switch (form) {
    // The GBK form takes the text's own bytes and the Base64 form decodes first. Hex and the
    // default UTF-8 reading go through key_material_from_text with its hex flag set or clear.
    case TextForm::Gbk: return key_material_utf8(view_of(text));
    case TextForm::Hex: return key_material_from_text(text, true);
    case TextForm::Base64: return key_material_utf8(library_base64_bytes(text));
    case TextForm::Utf8: break;
  }
  return key_material_from_text(text, false);
}

WordBytes zero_padded_key(Algorithm algorithm, const WordBytes& key) {
  // Whole bytes only: half a byte from an odd hex digit count is dropped, as a zero-filling
  // library would never see it.
  const auto n = std::min(key.bytes.size(), static_cast<std::size_t>(key.sig_bytes));
  Bytes padded(key.bytes.begin(), key.bytes.begin() + static_cast<std::ptrdiff_t>(n));
  // Taking the larger of n and the standard length means the key is never cut; one that
  // standard_key_length would not lengthen keeps its own size.
  padded.resize(std::max(n, standard_key_length(algorithm, n)), 0);
  return key_material_utf8(padded);
}

Text settings_text(const CipherSettings& s) {
  Text text;
  // Passphrase settings leave out the key and IV forms, which that form does not use.
  if (s.passphrase) {
    text = codec::gbk("口令");
  } else {
    text = codec::gbk("密钥=") + form_name(s.key_form) + (s.key_zero_padded ? codec::gbk("+补零") : Text()) +
           " IV=" + form_name(s.iv_form);
  }
  return text + codec::gbk(" 密文=") + (s.hex ? "Hex" : "Base64");
}

bool parse_settings_text(const Text& text, CipherSettings& out, Text& why) {
  // Starts from defaults, so any setting the text does not name is reset; only mode and padding
  // carry over, and out is written only on success.
  CipherSettings s;
  s.mode = out.mode;
  s.padding = out.padding;
  const Text key_tag = codec::gbk("密钥="), cipher_tag = codec::gbk("密文="), padded = codec::gbk("+补零");
  std::size_t at = 0;
  while (at < text.size()) {
    // The text splits at ASCII spaces. Runs of spaces give empty tokens, which are skipped, and a
    // later token of the same kind overrides an earlier one.
    std::size_t end = codec::find_ascii(text, ' ', at);
    if (end == std::string_view::npos) end = text.size();
    const Text token = text.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    bool ok = false;
    if (token == codec::gbk("口令")) {
      s.passphrase = ok = true;
    } else if (token.rfind(key_tag, 0) == 0) {
      std::string_view form = std::string_view(token).substr(key_tag.size());
      // The zero-padding suffix counts only after a form name, so a key tag followed by the suffix
      // alone fails.
      if (form.size() > padded.size() && form.substr(form.size() - padded.size()) == padded) {
        s.key_zero_padded = true;
        form.remove_suffix(padded.size());
      }
      ok = form_from_name(form, s.key_form);
    } else if (token.rfind("IV=", 0) == 0) {
      ok = form_from_name(std::string_view(token).substr(3), s.iv_form);
    } else if (token.rfind(cipher_tag, 0) == 0) {
      const std::string_view form = std::string_view(token).substr(cipher_tag.size());
      // Only "Hex" or "Base64", case ignored, is accepted here; any other word fails the token.
      s.hex = same_ignoring_case(form, "Hex");
      ok = s.hex || same_ignoring_case(form, "Base64");
    }
    if (!ok) {
      why = codec::gbk("遍历设置无法识别：") + token;
      return false;
    }
  }
  out = s;
  return true;
}

SearchOutcome cipher_search(Algorithm algorithm, Direction direction, const Text& data, const Text& key,
                            const Text& iv, const Text& expected, const std::function<void(const Text&)>& log) {
  return Search(algorithm, direction, data, key, iv, expected, log).run();
}

PreciseItem split_item(const Text& item) {
  Text parts[3];
  std::size_t start = 0;
  for (Text& part : parts) {
    // Once the text runs out, start moves past its end and the remaining parts stay empty:
    // "AES/#Mode_CBC" gives "AES", "#Mode_CBC", "". Anything after a third slash is dropped.
    if (start > item.size()) break;
    const std::size_t slash = codec::find_ascii(item, '/', start);
    part = item.substr(start, slash == std::string_view::npos ? Text::npos : slash - start);
    start = slash == std::string_view::npos ? item.size() + 1 : slash + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

CryptoResult precise_operation(const PreciseRequest& r) {
  const PreciseItem item = split_item(r.item);
  Algorithm algorithm;
  // An unknown algorithm word returns a default-constructed result without calling any cipher.
  if (!algorithm_from_word(item.algorithm, algorithm)) return {};
  // Hex data becomes Base64 first; that text is the data in both directions.
  const Text data = r.data_hex ? hex_to_base64(r.data) : r.data;
  const Direction direction = r.decrypt ? Direction::Decrypt : Direction::Encrypt;
  // Unknown mode or padding names fall back to index 0 through index_in.
  const int mode = mode_index(item.mode), padding = padding_index(item.padding);
  CryptoResult result = r.passphrase ? run_passphrase_cipher(algorithm, direction, data, r.key, mode, padding)
                                     : run_cipher(algorithm, direction, data, r.key, r.iv, mode, padding, r.key_hex,
                                                  r.iv_hex);
  // Hex output applies only to encryption; a decrypted text is returned as it is.
  if (!result.failed() && !r.decrypt && r.result_hex) result.text = base64_to_hex(result.text);
  return result;
}

CryptoResult rsa_action(const CryptApi& api, const Text& plaintext, const Text& key, bool base64) {
  CryptoResult result = api.RSA(codec::text_to_bytes(plaintext), key);
  if (!result.failed() && !base64) result.text = base64_to_hex(result.text);
  return result;
}

bool exponent_value(const Text& text, std::uint32_t& value, Text& why) {
  std::uint64_t v = 0;
  // Reads the leading decimal digits once blanks are dropped and stops at the first other
  // character. "65 537" gives 65537 and "3x" gives 3; empty or non-numeric text gives 0, still
  // with success.
  for (char c : without_blanks(text)) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiply and the 64-bit
    // value cannot overflow; "4294967296" fails at its last digit.
    if (v > 0xFFFFFFFFull) {
      why = codec::gbk("公钥指数超过32位，不能使用");
      return false;
    }
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

CryptoResult rsa2_action(const CryptApi& api, const Text& plaintext, const Text& exponent, const Text& modulus_hex,
                         bool base64) {
  std::uint32_t e = 0;
  Text why;
  if (!exponent_value(exponent, e, why)) return CryptoResult::fail(why);
  // Blanks are removed before the hex check, so a wrapped modulus passes. An empty modulus also
  // passes this loop and goes on to RSA2.
  const Text modulus = without_blanks(modulus_hex);
  for (char c : modulus) {
    if (!is_hex_digit(c)) return CryptoResult::fail(codec::gbk("模数不是十六进制文本"));
  }
  CryptoResult result = api.RSA2(codec::text_to_bytes(plaintext), e, modulus);
  if (!result.failed() && base64) result.text = hex_to_base64(result.text);
  return result;
}

}  // namespace crypto
