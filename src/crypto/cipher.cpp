#include "crypto/cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "codec/codecs.h"
#include "codec/unicode_units.h"
#include "crypto/js_aes.h"

namespace crypto {
namespace {

std::atomic<bool> g_force_generic{false};

enum EvpMode { kEcb, kCbc, kCfb, kOfb, kEvpModes };

// Single DES lives in OpenSSL's legacy provider; loading it next to the default one keeps AES where
// it was. Fetched cipher objects are looked up once: they hold no key and change no result.
struct EvpCiphers {
  // [aes128, aes192, aes256, des, des-ede3][mode]
  EVP_CIPHER* table[5][kEvpModes] = {};
  EvpCiphers() {
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    const char* prefixes[5] = {"AES-128-", "AES-192-", "AES-256-", "DES-", "DES-EDE3-"};
    const char* modes[kEvpModes] = {"ECB", "CBC", "CFB", "OFB"};
    for (int a = 0; a < 5; ++a) {
      for (int m = 0; m < kEvpModes; ++m) {
        std::string name = std::string(prefixes[a]) + modes[m];
        table[a][m] = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      }
    }
  }
};

const EvpCiphers& evp_ciphers() {
  static const EvpCiphers c;
  return c;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::uint32_t load_be(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void store_be(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// The block cipher under a mode: OpenSSL for the standard keys, our own AES for the rest.
class Engine {
 public:
  Engine(Algorithm algorithm, const WordBytes& key) {
    const EvpCiphers& all = evp_ciphers();
    int row = -1;
    if (algorithm == Algorithm::AES) {
      block_ = 16;
      const double s = key.sig_bytes;
      if (s == 16 || s == 24 || s == 32) {
        row = s == 16 ? 0 : s == 24 ? 1 : 2;
        evp_key_.assign(key.bytes.begin(), key.bytes.begin() + static_cast<std::ptrdiff_t>(s));
      } else {
        std::vector<std::uint32_t> words(key.words());
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = load_be(&key.bytes[i * 4]);
        js_.emplace(words, s);
      }
    } else {
      block_ = 8;
      // Key bytes beyond what the cipher reads are ignored; missing ones count as zero, so a
      // 16-byte 3DES key has an all-zero third key (not the first one again).
      const std::size_t need = algorithm == Algorithm::DES ? 8 : 24;
      evp_key_.assign(need, 0);
      // An empty key has no buffer at all, and memcpy must not be handed a null source.
      if (!key.bytes.empty()) std::memcpy(evp_key_.data(), key.bytes.data(), std::min(need, key.bytes.size()));
      row = algorithm == Algorithm::DES ? 3 : 4;
    }
    if (row >= 0) {
      for (int m = 0; m < kEvpModes; ++m) ciphers_[m] = all.table[row][m];
      valid_ = ciphers_[kEcb] != nullptr;
    } else {
      valid_ = true;
    }
  }

  bool valid() const { return valid_; }
  std::size_t block() const { return block_; }
  bool has_bulk(EvpMode m) const { return !js_ && ciphers_[m] != nullptr; }

  // ECB over whole blocks, in place.
  void ecb(unsigned char* buf, std::size_t len, bool encrypt) {
    if (js_) {
      std::uint32_t w[4];
      for (std::size_t off = 0; off < len; off += 16) {
        for (int i = 0; i < 4; ++i) w[i] = load_be(buf + off + 4 * i);
        if (encrypt) {
          js_->encrypt_block(w);
        } else {
          js_->decrypt_block(w);
        }
        for (int i = 0; i < 4; ++i) store_be(buf + off + 4 * i, w[i]);
      }
      return;
    }
    CtxPtr& ctx = encrypt ? ecb_enc_ : ecb_dec_;
    if (!ctx) {
      ctx.reset(EVP_CIPHER_CTX_new());
      EVP_CipherInit_ex2(ctx.get(), ciphers_[kEcb], evp_key_.data(), nullptr, encrypt ? 1 : 0, nullptr);
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    }
    update(ctx.get(), buf, len);
  }

  // One of OpenSSL's own modes over the whole buffer, in place.
  void bulk(EvpMode m, bool encrypt, const unsigned char* iv, unsigned char* buf, std::size_t len) {
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    EVP_CipherInit_ex2(ctx.get(), ciphers_[m], evp_key_.data(), iv, encrypt ? 1 : 0, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    update(ctx.get(), buf, len);
  }

 private:
  static void update(EVP_CIPHER_CTX* ctx, unsigned char* buf, std::size_t len) {
    // EVP takes int lengths: feed big buffers in slices.
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t off = 0; off < len; off += kSlice) {
      int out = 0;
      EVP_CipherUpdate(ctx, buf + off, &out, buf + off, static_cast<int>(std::min(kSlice, len - off)));
    }
  }

  std::size_t block_ = 16;
  bool valid_ = false;
  Bytes evp_key_;
  const EVP_CIPHER* ciphers_[kEvpModes] = {};
  std::optional<JsAes> js_;
  CtxPtr ecb_enc_, ecb_dec_;
};

// The IV as the modes read it: one block of its words (missing ones zero), and how many words the
// IV really had, which the counter modes notice (a missing counter word is "undefined" there).
struct IvBlock {
  unsigned char block[16] = {};
  std::size_t words = 0;
};

IvBlock make_iv(const WordBytes& iv, std::size_t block) {
  IvBlock out;
  if (!iv.bytes.empty()) std::memcpy(out.block, iv.bytes.data(), std::min(block, iv.bytes.size()));
  out.words = iv.words();
  return out;
}

void xor_into(unsigned char* dst, const unsigned char* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= src[i];
}

// The counter of CTRGladman: bytes of a word increase from its first byte on, with carry.
std::uint32_t gladman_inc(std::uint32_t w) {
  if (((w >> 24) & 0xff) == 0xff) {
    std::uint32_t b1 = (w >> 16) & 0xff, b2 = (w >> 8) & 0xff, b3 = w & 0xff;
    if (b1 == 0xff) {
      b1 = 0;
      if (b2 == 0xff) {
        b2 = 0;
        b3 = b3 == 0xff ? 0 : b3 + 1;
      } else {
        ++b2;
      }
    } else {
      ++b1;
    }
    return (b1 << 16) | (b2 << 8) | b3;
  }
  return w + (1u << 24);
}

// Keystream of the two counter modes for `blocks` blocks, written into ks.
void counter_blocks(int mode, const IvBlock& iv, std::size_t bs, std::size_t blocks, unsigned char* ks) {
  const std::size_t words = bs / 4;
  if (mode == 4) {
    // CTR: only the last word counts, modulo 2^32, without carry. A missing last word reads as 0
    // for the first block and becomes 0 after it, so the first two blocks share one counter.
    const bool defined = iv.words >= words;
    std::uint32_t last = load_be(iv.block + bs - 4);
    for (std::size_t k = 0; k < blocks; ++k) {
      unsigned char* b = ks + k * bs;
      std::memcpy(b, iv.block, bs);
      std::uint32_t v = defined ? last + static_cast<std::uint32_t>(k) : (k == 0 ? 0u : static_cast<std::uint32_t>(k - 1));
      store_be(b + bs - 4, v);
    }
    return;
  }
  // CTRGladman: increase before each block; a missing word stays "not a number" (reads as 0).
  bool nan0 = iv.words < 1, nan1 = iv.words < 2;
  std::uint32_t w0 = load_be(iv.block), w1 = load_be(iv.block + 4);
  for (std::size_t k = 0; k < blocks; ++k) {
    if (!nan0) {
      w0 = gladman_inc(w0);
      if (w0 == 0 && !nan1) w1 = gladman_inc(w1);
    }
    unsigned char* b = ks + k * bs;
    std::memcpy(b, iv.block, bs);
    store_be(b, nan0 ? 0 : w0);
    store_be(b + 4, nan1 ? 0 : w1);
  }
}

// Runs a mode over whole blocks in place.
void run_mode(Engine& e, bool encrypt, int mode, const IvBlock& iv, unsigned char* buf, std::size_t len) {
  const std::size_t bs = e.block();
  const std::size_t blocks = len / bs;
  const bool generic = g_force_generic.load(std::memory_order_relaxed);
  switch (mode) {
    case 1:  // ECB
      e.ecb(buf, len, encrypt);
      return;
    case 0:  // CBC
      if (!generic && e.has_bulk(kCbc)) return e.bulk(kCbc, encrypt, iv.block, buf, len);
      {
        unsigned char prev[16], save[16];
        std::memcpy(prev, iv.block, bs);
        for (std::size_t k = 0; k < blocks; ++k) {
          unsigned char* b = buf + k * bs;
          if (encrypt) {
            xor_into(b, prev, bs);
            e.ecb(b, bs, true);
            std::memcpy(prev, b, bs);
          } else {
            std::memcpy(save, b, bs);
            e.ecb(b, bs, false);
            xor_into(b, prev, bs);
            std::memcpy(prev, save, bs);
          }
        }
      }
      return;
    case 2:  // CFB, whole-block feedback
      if (!generic && e.has_bulk(kCfb)) return e.bulk(kCfb, encrypt, iv.block, buf, len);
      {
        unsigned char prev[16], ks[16];
        std::memcpy(prev, iv.block, bs);
        for (std::size_t k = 0; k < blocks; ++k) {
          unsigned char* b = buf + k * bs;
          std::memcpy(ks, prev, bs);
          e.ecb(ks, bs, true);
          if (!encrypt) std::memcpy(prev, b, bs);
          xor_into(b, ks, bs);
          if (encrypt) std::memcpy(prev, b, bs);
        }
      }
      return;
    case 3:  // OFB
      if (!generic && e.has_bulk(kOfb)) return e.bulk(kOfb, true, iv.block, buf, len);
      {
        unsigned char ks[16];
        std::memcpy(ks, iv.block, bs);
        for (std::size_t k = 0; k < blocks; ++k) {
          e.ecb(ks, bs, true);
          xor_into(buf + k * bs, ks, bs);
        }
      }
      return;
    default: {  // CTR and CTRGladman
      Bytes ks(len);
      counter_blocks(mode, iv, bs, blocks, ks.data());
      e.ecb(ks.data(), len, true);
      xor_into(buf, ks.data(), len);
      return;
    }
  }
}

int normalise(int index) { return index < 0 || index > 5 ? 0 : index; }

// Script arrays of 32-bit words as the Base64 reader fills them.
struct Words {
  std::vector<std::uint32_t> w;
  long long sig = 0;
  void or_at(std::size_t index, std::uint32_t v) {
    if (index >= w.size()) w.resize(index + 1, 0);
    w[index] |= v;
  }
};

// The script library's Base64 reader: it stops at the first "=", and characters outside the
// alphabet are not skipped but mixed into the bytes (as index -1).
Words parse_base64(const std::u16string& s) {
  static const std::string kMap = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const auto index_table = [] {
    std::array<int, 128> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < kMap.size(); ++i) t[static_cast<unsigned char>(kMap[i])] = static_cast<int>(i);
    return t;
  }();
  auto index_of = [&](char16_t c) -> std::uint32_t {
    return static_cast<std::uint32_t>(c < 128 ? index_table[c] : -1);
  };
  std::size_t r = s.size();
  std::size_t eq = s.find(u'=');
  if (eq != std::u16string::npos) r = eq;
  Words out;
  out.w.reserve(r * 3 / 16 + 1);
  std::size_t f = 0;
  for (std::size_t i = 1; i < r; ++i) {
    const unsigned m = i % 4;
    if (!m) continue;
    std::uint32_t a = index_of(s[i - 1]) << (2 * m);
    std::uint32_t u = index_of(s[i]) >> (6 - 2 * m);
    out.or_at(f >> 2, (a | u) << (24 - 8 * (f % 4)));
    ++f;
  }
  out.sig = static_cast<long long>(f);
  return out;
}

// The script's hex reader: parseInt of each pair in base 16 (leading blanks, a sign and unknown
// characters included), so half-typed keys give what the page would give.
bool js_space(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

int hex_digit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// parseInt(s, 16) for a string of one or two units; nullopt for NaN.
std::optional<int> parse_int16(const char16_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && js_space(p[i])) ++i;
  int sign = 1;
  if (i < n && (p[i] == '-' || p[i] == '+')) {
    if (p[i] == '-') sign = -1;
    ++i;
  }
  if (i + 1 < n && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X')) i += 2;
  int value = 0;
  std::size_t digits = 0;
  while (i < n && hex_digit(p[i]) >= 0) {
    value = value * 16 + hex_digit(p[i]);
    ++i;
    ++digits;
  }
  if (!digits) return std::nullopt;
  return sign * value;
}

WordBytes parse_hex(const std::u16string& s) {
  const std::size_t n = s.size();
  std::vector<std::uint32_t> words((n + 7) / 8, 0);
  for (std::size_t i = 0; i < n; i += 2) {
    std::optional<int> v = parse_int16(s.data() + i, std::min<std::size_t>(2, n - i));
    if (!v) continue;
    words[i >> 3] |= static_cast<std::uint32_t>(*v) << (24 - 4 * (i % 8));
  }
  WordBytes out;
  out.bytes.resize(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) store_be(&out.bytes[i * 4], words[i]);
  out.sig_bytes = static_cast<double>(n) / 2;
  return out;
}

void random_bytes(unsigned char* p, std::size_t n) {
  if (n && RAND_bytes(p, static_cast<int>(n)) != 1) {
    // Iso10126 filler needs no secrecy; a failing generator must not leave the bytes predictable
    // across calls, so fall back to the C++ one.
    static thread_local std::uint64_t x = reinterpret_cast<std::uintptr_t>(&x) ^ 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < n; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      p[i] = static_cast<unsigned char>(x);
    }
  }
}

}  // namespace

void set_force_generic_modes(bool on) { g_force_generic = on; }

bool algorithm_from_word(const Text& word, Algorithm& out) {
  if (word == "AES") {
    out = Algorithm::AES;
  } else if (word == "DES") {
    out = Algorithm::DES;
  } else if (word == "3DES") {
    out = Algorithm::TripleDES;
  } else {
    return false;
  }
  return true;
}

const char* algorithm_word(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::AES: return "AES";
    case Algorithm::DES: return "DES";
    case Algorithm::TripleDES: return "3DES";
  }
  return "AES";
}

WordBytes key_material_utf8(const Bytes& utf8) {
  WordBytes out;
  out.bytes = utf8;
  out.bytes.resize((utf8.size() + 3) / 4 * 4, 0);
  out.sig_bytes = static_cast<double>(utf8.size());
  return out;
}

WordBytes key_material_from_text(const Text& text, bool is_hex) {
  if (is_hex) return parse_hex(codec::units::from_gbk(text));
  const std::string utf8 = codec::units::gbk_to_utf8(text);
  return key_material_utf8(Bytes(utf8.begin(), utf8.end()));
}

Bytes encrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    const Bytes& plaintext) {
  mode = normalise(mode);
  padding = normalise(padding);
  Engine engine(algorithm, key);
  if (!engine.valid()) return {};
  const std::size_t bs = engine.block();
  Bytes buf;
  buf.reserve(plaintext.size() + 2 * bs);
  buf = plaintext;
  const std::size_t len = plaintext.size();
  const std::size_t fill = bs - len % bs;  // 1..bs
  switch (padding) {
    case 0:  // Pkcs7
      buf.insert(buf.end(), fill, static_cast<unsigned char>(fill));
      break;
    case 2:  // ZeroPadding: nothing when already whole blocks
      if (len % bs) buf.insert(buf.end(), fill, 0);
      break;
    case 3: {  // Iso10126
      std::size_t at = buf.size();
      buf.resize(at + fill);
      random_bytes(buf.data() + at, fill - 1);
      buf.back() = static_cast<unsigned char>(fill);
      break;
    }
    case 4:  // Iso97971
      buf.push_back(0x80);
      if (buf.size() % bs) buf.insert(buf.end(), bs - buf.size() % bs, 0);
      break;
    case 5:  // AnsiX923
      buf.insert(buf.end(), fill - 1, 0);
      buf.push_back(static_cast<unsigned char>(fill));
      break;
    default:  // NoPadding
      break;
  }
  const std::size_t sig = buf.size();
  // A last part-block (NoPadding) is processed as if filled with zero bytes, then cut.
  buf.resize((sig + bs - 1) / bs * bs, 0);
  run_mode(engine, true, mode, make_iv(iv, bs), buf.data(), buf.size());
  buf.resize(sig);
  return buf;
}

Bytes decrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    const Bytes& ciphertext, bool& ok) {
  ok = false;
  mode = normalise(mode);
  padding = normalise(padding);
  if (ciphertext.empty()) return {};
  Engine engine(algorithm, key);
  if (!engine.valid()) return {};
  const std::size_t bs = engine.block();
  Bytes buf = ciphertext;
  long long sig = static_cast<long long>(ciphertext.size());
  buf.resize((buf.size() + bs - 1) / bs * bs, 0);
  run_mode(engine, false, mode, make_iv(iv, bs), buf.data(), buf.size());
  // Unpadding checks nothing: it trusts the last byte (read from the last whole word, as the
  // library does) or strips zero bytes.
  switch (padding) {
    case 0:
    case 3:
    case 5:
      sig -= buf[static_cast<std::size_t>((sig - 1) / 4 * 4 + 3)];
      break;
    case 2:
    case 4: {
      long long t = sig - 1;
      while (t >= 0 && buf[static_cast<std::size_t>(t)] == 0) --t;
      // All zero bytes: the library would search past the start; the result is empty text.
      if (t < 0) return {};
      sig = t + 1;
      if (padding == 4) --sig;
      break;
    }
    default:
      break;
  }
  if (sig <= 0) return {};
  buf.resize(static_cast<std::size_t>(sig));
  ok = true;
  return buf;
}

Text run_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& key, const Text& iv,
                int mode, int padding, bool key_is_hex, bool iv_is_hex) {
  const WordBytes key_words = key_material_from_text(key, key_is_hex);
  const WordBytes iv_words = key_material_from_text(iv, iv_is_hex);
  if (direction == Direction::Encrypt) {
    const std::string utf8 = codec::units::gbk_to_utf8(data);
    const Bytes plain(utf8.begin(), utf8.end());
    return codec::base64_encode(encrypt_bytes(algorithm, key_words, iv_words, mode, padding, plain));
  }
  Words parsed = parse_base64(codec::units::from_gbk(data));
  // The OpenSSL "Salted__" header and its salt are dropped before deciphering.
  if (parsed.w.size() >= 2 && parsed.w[0] == 0x53616c74u && parsed.w[1] == 0x65645f5fu) {
    parsed.w.erase(parsed.w.begin(), parsed.w.begin() + std::min<std::size_t>(4, parsed.w.size()));
    parsed.sig -= 16;
  }
  if (parsed.sig <= 0) return {};
  Bytes cipher(static_cast<std::size_t>(parsed.sig), 0);
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    std::size_t wi = i >> 2;
    if (wi < parsed.w.size()) cipher[i] = static_cast<unsigned char>(parsed.w[wi] >> (24 - 8 * (i % 4)));
  }
  bool ok = false;
  Bytes plain = decrypt_bytes(algorithm, key_words, iv_words, mode, padding, cipher, ok);
  // The script's decodeURIComponent refuses anything but well-formed UTF-8.
  const std::string_view utf8(reinterpret_cast<const char*>(plain.data()), plain.size());
  if (!ok || !codec::units::is_valid_utf8(utf8)) return {};
  return codec::utf8_to_gbk(Text(utf8));
}

}  // namespace crypto
