#include "crypto/cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "codec/unicode_units.h"
#include "crypto/js_aes.h"
#include "crypto/openssl_context.h"
#include "codec/big_buffer.h"

namespace crypto {
namespace {

std::atomic<bool> g_force_generic{false};

enum EvpMode { kEcb, kCbc, kCfb, kOfb, kEvpModes };
enum EvpRow { kAes128, kAes192, kAes256, kDes, kDesEde3, kEvpRows };

// Cipher objects are fetched once from the workbench's own library context: they hold no key and
// change no result. A row whose ECB cipher is missing keeps the reason to report.
struct EvpCiphers {
  EVP_CIPHER* table[kEvpRows][kEvpModes] = {};
  Text missing[kEvpRows];
  EvpCiphers() {
    OSSL_LIB_CTX* lib = library_context();
    const char* prefixes[kEvpRows] = {"AES-128-", "AES-192-", "AES-256-", "DES-", "DES-EDE3-"};
    const char* modes[kEvpModes] = {"ECB", "CBC", "CFB", "OFB"};
    for (int a = 0; a < kEvpRows; ++a) {
      if (!lib) {
        missing[a] = context_problem();
        continue;
      }
      for (int m = 0; m < kEvpModes; ++m) {
        const std::string name = std::string(prefixes[a]) + modes[m];
        table[a][m] = EVP_CIPHER_fetch(lib, name.c_str(), nullptr);
        if (!table[a][m] && m == kEcb) {
          missing[a] = openssl_failure(("取得" + name + "算法").c_str());
          if (a == kDes && !legacy_problem().empty()) missing[a] = legacy_problem();
        }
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

// A cipher context of OpenSSL, set up for one direction without padding. Every step is checked:
// an unchecked failure would leave the input where the output belongs.
class EvpStream {
 public:
  bool start(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, bool encrypt, Text& error) {
    ctx_.reset(EVP_CIPHER_CTX_new());
    if (!ctx_) {
      error = openssl_failure("创建OpenSSL加密上下文");
      return false;
    }
    if (EVP_CipherInit_ex2(ctx_.get(), cipher, key, iv, encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) != 1) {
      error = openssl_failure("初始化OpenSSL加密上下文");
      ctx_.reset();
      return false;
    }
    return true;
  }
  explicit operator bool() const { return ctx_ != nullptr; }

  // in and out may be the same buffer; lengths are whole blocks except in CFB and OFB.
  bool update(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    // EVP takes int lengths: big buffers go in slices.
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t off = 0; off < len; off += kSlice) {
      const int n = static_cast<int>(std::min(kSlice, len - off));
      int written = 0;
      if (EVP_CipherUpdate(ctx_.get(), out + off, &written, in + off, n) != 1 || written != n) {
        error = openssl_failure("OpenSSL加密运算");
        return false;
      }
    }
    return true;
  }

 private:
  CtxPtr ctx_;
};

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
        row = s == 16 ? kAes128 : s == 24 ? kAes192 : kAes256;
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
      row = algorithm == Algorithm::DES ? kDes : kDesEde3;
    }
    if (row >= 0) {
      for (int m = 0; m < kEvpModes; ++m) ciphers_[m] = all.table[row][m];
      if (!ciphers_[kEcb]) error_ = all.missing[row];
    }
  }

  // Why the engine cannot run, or empty text.
  const Text& error() const { return error_; }
  std::size_t block() const { return block_; }
  bool has_bulk(EvpMode m) const { return !js_ && ciphers_[m] != nullptr; }
  const unsigned char* evp_key() const { return evp_key_.data(); }
  const EVP_CIPHER* cipher(EvpMode m) const { return ciphers_[m]; }

  // ECB over whole blocks; in and out may be the same buffer.
  bool ecb(const unsigned char* in, unsigned char* out, std::size_t len, bool encrypt, Text& error) {
    if (js_) {
      std::uint32_t w[4];
      for (std::size_t off = 0; off < len; off += 16) {
        for (int i = 0; i < 4; ++i) w[i] = load_be(in + off + 4 * i);
        if (encrypt) {
          js_->encrypt_block(w);
        } else {
          js_->decrypt_block(w);
        }
        for (int i = 0; i < 4; ++i) store_be(out + off + 4 * i, w[i]);
      }
      return true;
    }
    EvpStream& stream = encrypt ? ecb_enc_ : ecb_dec_;
    if (!stream && !stream.start(ciphers_[kEcb], evp_key_.data(), nullptr, encrypt, error)) return false;
    return stream.update(in, out, len, error);
  }

 private:
  std::size_t block_ = 16;
  Text error_;
  Bytes evp_key_;
  const EVP_CIPHER* ciphers_[kEvpModes] = {};
  std::optional<JsAes> js_;
  EvpStream ecb_enc_, ecb_dec_;
};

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

// One mode over a message given in pieces of whole blocks (the last piece may be the padded tail),
// carrying the chaining state from piece to piece.
class ModeRun {
 public:
  ModeRun(Engine& engine, bool encrypt, int mode, const WordBytes& iv) : e_(engine), encrypt_(encrypt), mode_(mode) {
    bs_ = e_.block();
    // The IV as the modes read it: one block of its words (missing ones zero), and how many words
    // the IV really had, which the counter modes notice (a missing counter word is "undefined").
    if (!iv.bytes.empty()) std::memcpy(chain_, iv.bytes.data(), std::min(bs_, iv.bytes.size()));
    iv_words_ = iv.words();
    const bool generic = g_force_generic.load(std::memory_order_relaxed);
    const EvpMode bulk = mode == 0 ? kCbc : mode == 2 ? kCfb : mode == 3 ? kOfb : kEvpModes;
    use_bulk_ = bulk != kEvpModes && !generic && e_.has_bulk(bulk);
    bulk_mode_ = bulk;
    if (mode == 5) {
      nan0_ = iv_words_ < 1;
      nan1_ = iv_words_ < 2;
      w0_ = load_be(chain_);
      w1_ = load_be(chain_ + 4);
    }
  }

  bool run(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    if (!e_.error().empty()) {
      error = e_.error();
      return false;
    }
    if (mode_ == 1) return e_.ecb(in, out, len, encrypt_, error);
    if (use_bulk_) {
      // OFB is its own inverse, so decryption runs it forwards too.
      const bool forward = bulk_mode_ == kOfb ? true : encrypt_;
      if (!stream_ && !stream_.start(e_.cipher(bulk_mode_), e_.evp_key(), chain_, forward, error)) return false;
      return stream_.update(in, out, len, error);
    }
    switch (mode_) {
      case 0: return cbc(in, out, len, error);
      case 2: return cfb(in, out, len, error);
      case 3: return ofb(in, out, len, error);
      default: return counter(in, out, len, error);
    }
  }

 private:
  bool cbc(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    unsigned char block[16], save[16];
    for (std::size_t off = 0; off < len; off += bs_) {
      if (encrypt_) {
        std::memcpy(block, in + off, bs_);
        xor_into(block, chain_, bs_);
        if (!e_.ecb(block, out + off, bs_, true, error)) return false;
        std::memcpy(chain_, out + off, bs_);
      } else {
        std::memcpy(save, in + off, bs_);
        if (!e_.ecb(save, block, bs_, false, error)) return false;
        xor_into(block, chain_, bs_);
        std::memcpy(out + off, block, bs_);
        std::memcpy(chain_, save, bs_);
      }
    }
    return true;
  }

  // Whole-block feedback.
  bool cfb(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    unsigned char ks[16], save[16];
    for (std::size_t off = 0; off < len; off += bs_) {
      if (!e_.ecb(chain_, ks, bs_, true, error)) return false;
      std::memcpy(save, in + off, bs_);
      for (std::size_t i = 0; i < bs_; ++i) out[off + i] = static_cast<unsigned char>(save[i] ^ ks[i]);
      std::memcpy(chain_, encrypt_ ? out + off : save, bs_);
    }
    return true;
  }

  bool ofb(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    for (std::size_t off = 0; off < len; off += bs_) {
      if (!e_.ecb(chain_, chain_, bs_, true, error)) return false;
      for (std::size_t i = 0; i < bs_; ++i) out[off + i] = static_cast<unsigned char>(in[off + i] ^ chain_[i]);
    }
    return true;
  }

  // CTR and CTRGladman: the keystream is made a slice at a time, so memory stays small.
  bool counter(const unsigned char* in, unsigned char* out, std::size_t len, Text& error) {
    constexpr std::size_t kSliceBlocks = 4096;
    unsigned char ks[kSliceBlocks * 16];
    for (std::size_t off = 0; off < len;) {
      const std::size_t blocks = std::min(kSliceBlocks, (len - off) / bs_);
      for (std::size_t k = 0; k < blocks; ++k) next_counter(ks + k * bs_);
      const std::size_t n = blocks * bs_;
      if (!e_.ecb(ks, ks, n, true, error)) return false;
      for (std::size_t i = 0; i < n; ++i) out[off + i] = static_cast<unsigned char>(in[off + i] ^ ks[i]);
      off += n;
    }
    return true;
  }

  void next_counter(unsigned char* b) {
    std::memcpy(b, chain_, bs_);
    if (mode_ == 4) {
      // CTR: only the last word counts, modulo 2^32, without carry. A missing last word reads as 0
      // for the first block and becomes 0 after it, so the first two blocks share one counter.
      const bool defined = iv_words_ >= bs_ / 4;
      const std::uint32_t k = static_cast<std::uint32_t>(counter_index_++);
      const std::uint32_t v = defined ? load_be(chain_ + bs_ - 4) + k : (k == 0 ? 0u : k - 1);
      store_be(b + bs_ - 4, v);
      return;
    }
    // CTRGladman: increase before each block; a missing word stays "not a number" (reads as 0).
    if (!nan0_) {
      w0_ = gladman_inc(w0_);
      if (w0_ == 0 && !nan1_) w1_ = gladman_inc(w1_);
    }
    store_be(b, nan0_ ? 0 : w0_);
    store_be(b + 4, nan1_ ? 0 : w1_);
  }

  Engine& e_;
  bool encrypt_;
  int mode_;
  std::size_t bs_ = 16;
  unsigned char chain_[16] = {};
  std::size_t iv_words_ = 0;
  bool use_bulk_ = false;
  EvpMode bulk_mode_ = kEvpModes;
  EvpStream stream_;
  std::size_t counter_index_ = 0;
  bool nan0_ = true, nan1_ = true;
  std::uint32_t w0_ = 0, w1_ = 0;
};

int normalise(int index) { return index < 0 || index > 5 ? 0 : index; }

bool random_bytes(unsigned char* p, std::size_t n, Text& error) {
  if (n && RAND_bytes_ex(library_context(), p, n, 0) != 1) {
    error = openssl_failure("OpenSSL随机数生成");
    return false;
  }
  return true;
}

// The padded tail of a plaintext (its last part-block plus the padding): at most one block. Returns
// the message length after padding; a NoPadding tail is filled with zero bytes and cut afterwards.
bool pad_tail(int padding, const unsigned char* rest, std::size_t rest_len, std::size_t bs, unsigned char* tail,
              std::size_t& padded_len, Text& error) {
  std::memset(tail, 0, bs);
  if (rest_len) std::memcpy(tail, rest, rest_len);
  const std::size_t fill = bs - rest_len;  // 1..bs
  padded_len = rest_len;
  switch (padding) {
    case 0:  // Pkcs7
      std::memset(tail + rest_len, static_cast<int>(fill), fill);
      padded_len = bs;
      break;
    case 2:  // ZeroPadding: nothing when already whole blocks
      padded_len = rest_len ? bs : 0;
      break;
    case 3:  // Iso10126
      if (!random_bytes(tail + rest_len, fill - 1, error)) return false;
      tail[bs - 1] = static_cast<unsigned char>(fill);
      padded_len = bs;
      break;
    case 4:  // Iso97971
      tail[rest_len] = 0x80;
      padded_len = bs;
      break;
    case 5:  // AnsiX923
      tail[bs - 1] = static_cast<unsigned char>(fill);
      padded_len = bs;
      break;
    default:  // NoPadding
      break;
  }
  return true;
}

// Ciphertext goes out in slices of this many bytes: a multiple of three, so that the Base64 of each
// slice stands alone, and of both block sizes; small enough to stay in the processor's cache
// between the cipher and the Base64 encoder.
constexpr std::size_t kSlice = 3 * 64 * 1024;

// Encrypts the plaintext a slice at a time and hands each slice to `sink`, `header` (whole blocks,
// such as "Salted__" and the salt) at the front of the first: whole blocks straight from the
// caller's bytes, then the padded tail with the last. Every slice but the last is kSlice bytes;
// nothing as large as the message is allocated here.
bool encrypt_stream(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    ByteView header, ByteView plaintext, Text& error, const std::function<void(const Bytes&)>& sink) {
  mode = normalise(mode);
  padding = normalise(padding);
  Engine engine(algorithm, key);
  if (!engine.error().empty()) {
    error = engine.error();
    return false;
  }
  const std::size_t bs = engine.block();
  const std::size_t len = plaintext.size();
  const std::size_t whole = len / bs * bs;
  unsigned char tail[16];
  std::size_t tail_len = 0;
  if (!pad_tail(padding, plaintext.data() + whole, len - whole, bs, tail, tail_len, error)) return false;
  const std::size_t tail_blocks = (tail_len + bs - 1) / bs * bs;
  Bytes slice;
  slice.reserve(std::min(kSlice, header.size() + whole) + tail_blocks);
  slice.assign(header.begin(), header.end());
  ModeRun run(engine, true, mode, iv);
  for (std::size_t off = 0;;) {
    const std::size_t at = slice.size();
    const std::size_t n = std::min(kSlice - at, whole - off);
    slice.resize(at + n);
    if (n && !run.run(plaintext.data() + off, slice.data() + at, n, error)) return false;
    off += n;
    if (off < whole) {
      sink(slice);
      slice.clear();
      continue;
    }
    // The padded tail goes with the last slice.
    if (tail_blocks) {
      slice.resize(at + n + tail_blocks);
      if (!run.run(tail, slice.data() + at + n, tail_blocks, error)) return false;
      slice.resize(at + n + tail_len);
    }
    if (!slice.empty()) sink(slice);
    return true;
  }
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

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const std::array<int, 256>& base64_index() {
  static const auto t = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
    return t;
  }();
  return t;
}

// The library's reader, character by character on the script's UTF-16 units: a foreign character
// counts as index -1, whose set bits spill into the neighbouring bytes of its word.
Bytes library_base64_slow(const std::u16string& s) {
  const auto& index = base64_index();
  auto index_of = [&](char16_t c) -> std::uint32_t { return static_cast<std::uint32_t>(c < 256 ? index[c] : -1); };
  std::size_t r = s.find(u'=');
  if (r == std::u16string::npos) r = s.size();
  std::vector<std::uint32_t> words(r * 3 / 16 + 2, 0);
  std::size_t f = 0;
  for (std::size_t i = 1; i < r; ++i) {
    const unsigned m = i % 4;
    if (!m) continue;
    const std::uint32_t a = index_of(s[i - 1]) << (2 * m);
    const std::uint32_t u = index_of(s[i]) >> (6 - 2 * m);
    words[f >> 2] |= (a | u) << (24 - 8 * (f % 4));
    ++f;
  }
  Bytes out(f);
  for (std::size_t i = 0; i < f; ++i) out[i] = static_cast<unsigned char>(words[i >> 2] >> (24 - 8 * (i % 4)));
  return out;
}

// The characters of the alphabet from the start, up to the first other one ("=" or a foreign
// character) or the end. Sixteen at a time: ciphertext of any size is nearly always clean.
std::size_t alphabet_run(const unsigned char* p, std::size_t n) {
  using Chars = unsigned char __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Chars c;
    std::memcpy(&c, p + i, 16);
    const auto in = (static_cast<Chars>(c - 'A') <= 25) | (static_cast<Chars>(c - 'a') <= 25) |
                    (static_cast<Chars>(c - '0') <= 9) | (c == '+') | (c == '/');
    std::uint64_t lo, hi;
    std::memcpy(&lo, &in, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&in) + 8, 8);
    if ((lo & hi) != ~std::uint64_t{0}) break;
  }
  const auto& index = base64_index();
  while (i < n && index[p[i]] >= 0) ++i;
  return i;
}

// Each character's six bits already in their place in a group's 24, so a group is four lookups
// and three ORs.
struct DecodeTables {
  std::uint32_t t[4][256] = {};
  DecodeTables() {
    for (int i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(kBase64Alphabet[i]);
      for (int k = 0; k < 4; ++k) t[k][c] = static_cast<std::uint32_t>(i) << (18 - 6 * k);
    }
  }
};

// Clean Base64 (n characters of the alphabet) to bytes; `o` may be the characters' own buffer, as
// long as it does not start after them: each group is read before its bytes are written.
std::size_t decode_clean(const unsigned char* p, std::size_t n, unsigned char* o) {
  static const DecodeTables tables;
  const auto& t = tables.t;
  const std::size_t groups = n / 4, rest = n % 4;
  unsigned char* start = o;
  for (std::size_t g = 0; g < groups; ++g, p += 4, o += 3) {
    const std::uint32_t v = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
    o[0] = static_cast<unsigned char>(v >> 16);
    o[1] = static_cast<unsigned char>(v >> 8);
    o[2] = static_cast<unsigned char>(v);
  }
  // A last group of two or three characters gives one or two bytes; a single one gives none.
  if (rest >= 2) {
    const std::uint32_t v = t[0][p[0]] | t[1][p[1]] | (rest == 3 ? t[2][p[2]] : 0);
    *o++ = static_cast<unsigned char>(v >> 16);
    if (rest == 3) *o++ = static_cast<unsigned char>(v >> 8);
  }
  return static_cast<std::size_t>(o - start);
}

bool all_ascii(const unsigned char* p, std::size_t n) {
  // Eight bytes at a time: the high bits of a whole word at once.
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    acc |= w;
  }
  for (; i < n; ++i) acc |= p[i];
  return (acc & 0x8080808080808080ull) == 0;
}

ByteView view_of(const Text& t) { return {reinterpret_cast<const unsigned char*>(t.data()), t.size()}; }

// The plaintext bytes of a data text: its UTF-8 form, which for ASCII text is the text itself.
struct Utf8Data {
  std::string converted;
  ByteView bytes;
  explicit Utf8Data(const Text& text) {
    if (all_ascii(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
      bytes = view_of(text);
    } else {
      converted = codec::units::gbk_to_utf8(text);
      bytes = view_of(converted);
    }
  }
  // True when the bytes are the text's own (it must outlive them).
  bool borrowed() const { return converted.empty(); }
};

constexpr unsigned char kSaltMarker[8] = {'S', 'a', 'l', 't', 'e', 'd', '_', '_'};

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

std::size_t standard_key_length(Algorithm algorithm, std::size_t have) {
  switch (algorithm) {
    case Algorithm::AES: return have <= 16 ? 16 : have <= 24 ? 24 : 32;
    case Algorithm::DES: return 8;
    case Algorithm::TripleDES: return 24;
  }
  return 16;
}

WordBytes key_material_utf8(ByteView bytes) {
  WordBytes out;
  out.bytes.assign(bytes.begin(), bytes.end());
  out.bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  out.sig_bytes = static_cast<double>(bytes.size());
  return out;
}

WordBytes key_material_from_text(const Text& text, bool is_hex) {
  if (is_hex) return parse_hex(codec::units::from_gbk(text));
  return key_material_utf8(Utf8Data(text).bytes);
}

Bytes library_base64_bytes(const Text& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t clean = alphabet_run(p, data.size());
  // Clean Base64 (the usual case) reads as standard Base64 does; only a foreign character before the
  // first "=" needs the script's own arithmetic.
  if (clean < data.size() && data[clean] != '=') return library_base64_slow(codec::units::from_gbk(data));
  Bytes out(clean / 4 * 3 + 2);
  out.resize(decode_clean(p, clean, out.data()));
  return out;
}

namespace {

// Deciphers len bytes in place (buf has room for len rounded up to whole blocks) and unpads. False,
// with the reason in `error`, when the engine failed; `plain_len` is 0 when nothing is left.
bool decrypt_in_place(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                      unsigned char* buf, std::size_t len, std::size_t& plain_len, Text& error) {
  plain_len = 0;
  mode = normalise(mode);
  padding = normalise(padding);
  if (len == 0) return true;
  Engine engine(algorithm, key);
  if (!engine.error().empty()) {
    error = engine.error();
    return false;
  }
  const std::size_t bs = engine.block();
  long long sig = static_cast<long long>(len);
  const std::size_t rounded = (len + bs - 1) / bs * bs;
  std::memset(buf + len, 0, rounded - len);
  ModeRun run(engine, false, mode, iv);
  if (!run.run(buf, buf, rounded, error)) return false;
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
      if (t < 0) return true;
      sig = t + 1;
      if (padding == 4) --sig;
      break;
    }
    default:
      break;
  }
  if (sig > 0) plain_len = static_cast<std::size_t>(sig);
  return true;
}

// Plaintext bytes held in a text become the plaintext text: empty unless they are UTF-8, as the
// script's decoding demands, and cut at a zero byte as the host's conversion cuts it. Plain ASCII
// is its own GBK text and stays where it is.
void to_plaintext_text(Text& plain, bool& ascii) {
  ascii = all_ascii(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  if (ascii) {
    plain.resize(std::min(plain.find('\0'), plain.size()));
  } else if (codec::units::is_valid_utf8(plain)) {
    plain = codec::utf8_to_gbk(plain);
  } else {
    plain.clear();
  }
}

// Base64 data deciphered in its own buffer, which afterwards holds the plaintext text. The
// passphrase form takes key and IV from the "Salted__" header's salt and refuses data without it;
// the key form drops such a header. False, with the reason in `error`, on a failure.
bool decrypt_held(const CipherCall& call, Text& data, bool& ascii, Text& error) {
  ascii = true;
  auto* p = reinterpret_cast<unsigned char*>(data.data());
  const std::size_t clean = alphabet_run(p, data.size());
  const bool is_clean = clean == data.size() || data[clean] == '=';
  // The header and salt are the first 16 bytes, within the first 24 characters: those are read
  // first, so that the rest can be decoded in place behind them with the header already left out.
  constexpr std::size_t kHeadChars = 24, kHeadBytes = 18, kHeader = 16;
  unsigned char salt[8] = {};
  bool salted = false;
  std::size_t cipher_len = 0;
  if (is_clean && clean >= kHeadChars) {
    unsigned char head[kHeadBytes];
    decode_clean(p, kHeadChars, head);
    salted = std::memcmp(head, kSaltMarker, 8) == 0;
    std::memcpy(salt, head + 8, 8);
    const std::size_t skip = salted ? kHeader : 0;
    const std::size_t rest = decode_clean(p + kHeadChars, clean - kHeadChars, p + kHeadBytes - skip);
    std::memcpy(p, head + skip, kHeadBytes - skip);
    cipher_len = kHeadBytes - skip + rest;
  } else {
    // Short or foreign-character data: the general reader, then the same layout.
    const Bytes bytes = library_base64_bytes(data);
    salted = salt_of(bytes, salt);
    const std::size_t skip = salted ? kHeader : 0;
    // A bare header (or less) leaves nothing to decipher.
    const bool bare = bytes.size() >= 8 && bytes.size() <= kHeader && std::memcmp(bytes.data(), kSaltMarker, 8) == 0;
    data.assign(bare ? bytes.end() : bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
    cipher_len = data.size();
  }
  WordBytes key, iv;
  if (call.passphrase) {
    // Without the header the library would draw a random salt and decrypt to noise.
    if (!salted) {
      error = codec::gbk("密文不是口令加密的结果（没有Salted__头）");
      return false;
    }
    if (!derive_passphrase_key(call.algorithm, Utf8Data(*call.passphrase).bytes, salt, key, iv, error)) return false;
  } else {
    key = key_material_from_text(call.key, call.key_is_hex);
    iv = key_material_from_text(call.iv, call.iv_is_hex);
  }
  // Room for the last part-block, which is deciphered as if zero bytes completed it.
  data.resize(cipher_len + 16);
  std::size_t plain_len = 0;
  if (!decrypt_in_place(call.algorithm, key, iv, call.mode, call.padding,
                        reinterpret_cast<unsigned char*>(data.data()), cipher_len, plain_len, error)) {
    data.clear();
    return false;
  }
  data.resize(plain_len);
  to_plaintext_text(data, ascii);
  return true;
}

// Plaintext bytes (a data text's UTF-8 form) encrypted under key and IV, or under a passphrase
// and a salt given or drawn here, and handed to `sink` a slice at a time (see encrypt_stream).
bool encrypt_plain(const CipherCall& call, const unsigned char* given_salt, ByteView plaintext, Text& error,
                  const std::function<void(const Bytes&)>& sink) {
  WordBytes key, iv;
  unsigned char header[16];
  ByteView head;
  if (call.passphrase) {
    unsigned char salt[8];
    if (given_salt) {
      std::memcpy(salt, given_salt, 8);
    } else if (!random_bytes(salt, sizeof salt, error)) {
      return false;
    }
    if (!derive_passphrase_key(call.algorithm, Utf8Data(*call.passphrase).bytes, salt, key, iv, error)) return false;
    std::memcpy(header, kSaltMarker, 8);
    std::memcpy(header + 8, salt, 8);
    head = ByteView(header, 16);
  } else {
    key = key_material_from_text(call.key, call.key_is_hex);
    iv = key_material_from_text(call.iv, call.iv_is_hex);
  }
  return encrypt_stream(call.algorithm, key, iv, call.mode, call.padding, head, plaintext, error, sink);
}

// The Base64 of an encryption as one text, reserved once for all of it.
CryptoResult encrypt_to_text(const CipherCall& call, const unsigned char* salt, const Text& data) {
  Text out, error;
  // Room for UTF-8 half as long again as the GBK text (Chinese text), the header and the padding;
  // large pages, since faulting in a big result by small ones costs more than encrypting it.
  codec::reserve_large(out, (data.size() + data.size() / 2 + 2 * 16 + 2) / 3 * 4);
  const Utf8Data plain(data);
  if (!encrypt_plain(call, salt, plain.bytes, error,
                    [&out](const Bytes& slice) { out += codec::base64_encode(slice); })) {
    return CryptoResult::fail(error);
  }
  return {std::move(out), {}};
}

CryptoResult decrypt_to_result(const CipherCall& call, const Text& data) {
  Text buf, error;
  codec::reserve_large(buf, data.size());
  buf.assign(data);
  bool ascii = true;
  if (!decrypt_held(call, buf, ascii, error)) return CryptoResult::fail(error);
  return {std::move(buf), {}};
}

CipherCall key_call(Algorithm algorithm, Direction direction, const Text& key, const Text& iv, int mode, int padding,
                    bool key_is_hex, bool iv_is_hex) {
  return {.algorithm = algorithm, .direction = direction, .mode = mode, .padding = padding, .key = key, .iv = iv,
          .key_is_hex = key_is_hex, .iv_is_hex = iv_is_hex};
}

CipherCall passphrase_call(Algorithm algorithm, Direction direction, const Text& passphrase, int mode, int padding) {
  return {.algorithm = algorithm, .direction = direction, .mode = mode, .padding = padding, .passphrase = passphrase};
}

}  // namespace

Bytes encrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    ByteView plaintext, Text& error) {
  Bytes out;
  out.reserve(plaintext.size() + 16);
  const bool ok = encrypt_stream(algorithm, key, iv, mode, padding, {}, plaintext, error,
                                 [&out](const Bytes& slice) { out.insert(out.end(), slice.begin(), slice.end()); });
  if (!ok) return {};
  return out;
}

Bytes decrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    Bytes buf, bool& ok, Text& error) {
  ok = false;
  const std::size_t len = buf.size();
  buf.resize(len + 16);
  std::size_t plain_len = 0;
  // Deciphered in place: the buffer is ours, and on a failure none of it is returned.
  if (!decrypt_in_place(algorithm, key, iv, mode, padding, buf.data(), len, plain_len, error) || plain_len == 0) {
    return {};
  }
  buf.resize(plain_len);
  ok = true;
  return buf;
}

CryptoResult decrypt_to_text(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                             Bytes cipher) {
  if (cipher.empty()) return {};
  bool ok = false;
  Text error;
  Bytes plain = decrypt_bytes(algorithm, key, iv, mode, padding, std::move(cipher), ok, error);
  if (!error.empty()) return CryptoResult::fail(error);
  if (!ok) return {};
  Text text(plain.begin(), plain.end());
  bool ascii = true;
  to_plaintext_text(text, ascii);
  return {std::move(text), {}};
}

Bytes without_salt_header(Bytes bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSaltMarker, 8) != 0) return bytes;
  if (bytes.size() <= 16) return {};
  bytes.erase(bytes.begin(), bytes.begin() + 16);
  return bytes;
}

CryptoResult run_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& key, const Text& iv,
                        int mode, int padding, bool key_is_hex, bool iv_is_hex) {
  const CipherCall call = key_call(algorithm, direction, key, iv, mode, padding, key_is_hex, iv_is_hex);
  if (direction == Direction::Encrypt) return encrypt_to_text(call, nullptr, data);
  return decrypt_to_result(call, data);
}

bool run_cipher_to(const CipherCall& call, Text data, Text& error, const PieceSink& write) {
  if (call.direction == Direction::Encrypt) {
    const Utf8Data plain(data);
    // The text is not needed once it was converted: big input is held once, not twice.
    if (!plain.borrowed()) Text().swap(data);
    return encrypt_plain(call, nullptr, plain.bytes, error,
                        [&write](const Bytes& slice) { write(codec::base64_encode(slice), true); });
  }
  bool ascii = true;
  if (!decrypt_held(call, data, ascii, error)) return false;
  if (!data.empty()) write(data, ascii);
  return true;
}

bool salt_of(ByteView cipher, unsigned char (&salt)[8]) {
  if (cipher.size() < 16 || std::memcmp(cipher.data(), kSaltMarker, 8) != 0) return false;
  std::memcpy(salt, cipher.data() + 8, 8);
  return true;
}

bool derive_passphrase_key(Algorithm algorithm, ByteView passphrase, const unsigned char (&salt)[8], WordBytes& key,
                           WordBytes& iv, Text& error) {
  // The library's key and block sizes: AES-256 and a 16-byte IV, DES 8 and 8, 3DES 24 and 8.
  const std::size_t key_len = algorithm == Algorithm::AES ? 32 : algorithm == Algorithm::DES ? 8 : 24;
  const std::size_t iv_len = algorithm == Algorithm::AES ? 16 : 8;
  OSSL_LIB_CTX* lib = library_context();
  if (!lib) {
    error = context_problem();
    return false;
  }
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md5(EVP_MD_fetch(lib, "MD5", nullptr), &EVP_MD_free);
  if (!md5) {
    error = openssl_failure("取得MD5算法");
    return false;
  }
  // D_i = MD5(D_(i-1) || passphrase || salt), concatenated until key and IV are covered.
  Bytes derived;
  derived.reserve(key_len + iv_len + 16);
  Bytes block;
  while (derived.size() < key_len + iv_len) {
    Bytes input(block);
    input.insert(input.end(), passphrase.begin(), passphrase.end());
    input.insert(input.end(), salt, salt + 8);
    unsigned char digest[16];
    unsigned int n = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &n, md5.get(), nullptr) != 1 || n != 16) {
      error = openssl_failure("MD5摘要");
      return false;
    }
    block.assign(digest, digest + 16);
    derived.insert(derived.end(), digest, digest + 16);
  }
  key = key_material_utf8(ByteView(derived.data(), key_len));
  iv = key_material_utf8(ByteView(derived.data() + key_len, iv_len));
  return true;
}

CryptoResult passphrase_encrypt(Algorithm algorithm, const Text& data, const Text& passphrase,
                                const unsigned char (&salt)[8], int mode, int padding) {
  return encrypt_to_text(passphrase_call(algorithm, Direction::Encrypt, passphrase, mode, padding), salt, data);
}

CryptoResult run_passphrase_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& passphrase,
                                   int mode, int padding) {
  const CipherCall call = passphrase_call(algorithm, direction, passphrase, mode, padding);
  if (direction == Direction::Encrypt) return encrypt_to_text(call, nullptr, data);
  return decrypt_to_result(call, data);
}

}  // namespace crypto
