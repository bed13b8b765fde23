#include "codec/codecs.h"

#include <array>
#include <cstring>

#include "codec/gbk_walk.h"
#include "codec/unicode_units.h"
#include "codec/utf8_step.h"

namespace codec {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value a character adds in hex_value: its digit, or -2 (position -1, minus one) when it is none.
constexpr std::array<int, 256> make_hex_digit_table() {
  std::array<int, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = -2;
    if (c >= '0' && c <= '9') t[c] = c - '0';
    if (c >= 'A' && c <= 'F') t[c] = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') t[c] = c - 'a' + 10;
  }
  return t;
}
constexpr auto kHexDigit = make_hex_digit_table();

constexpr std::array<unsigned char, 256> make_base64_index() {
  std::array<unsigned char, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
  return t;
}
constexpr auto kBase64Index = make_base64_index();

// Four tables that place a character's six bits where they land in the three output bytes; an invalid
// character sets the top bit so that one test covers the whole group.
struct Base64DecodeTables {
  std::array<uint32_t, 256> t[4];
};
constexpr Base64DecodeTables make_decode_tables() {
  Base64DecodeTables d{};
  for (int c = 0; c < 256; ++c) {
    const unsigned v = kBase64Index[c];
    for (int k = 0; k < 4; ++k)
      d.t[k][c] = v == 0xFF ? 0x80000000u : static_cast<uint32_t>(v) << (18 - 6 * k);
  }
  return d;
}
constexpr auto kDecode = make_decode_tables();

// Two Base64 characters for every 12-bit value, so the encoder does one look-up per half group.
struct PairTable {
  std::array<uint16_t, 4096> v;
};
PairTable make_pair_table() {
  PairTable t{};
  for (int i = 0; i < 4096; ++i) {
    const char pair[2] = {kBase64Alphabet[i >> 6], kBase64Alphabet[i & 63]};
    std::memcpy(&t.v[static_cast<size_t>(i)], pair, 2);
  }
  return t;
}
const PairTable& pair_table() {
  static const PairTable t = make_pair_table();
  return t;
}

// Writes the Base64 characters of n bytes (n a multiple of 3) to out.
void encode_groups(const unsigned char* in, size_t n, char* out) {
  const auto& pt = pair_table().v;
  size_t i = 0;
  // Two groups at a time from one 8-byte load, written with one 8-byte store.
  for (; i + 8 <= n; i += 6, out += 8) {
    uint64_t w;
    std::memcpy(&w, in + i, 8);
    w = __builtin_bswap64(w);
    const auto a = static_cast<uint32_t>(w >> 40);
    const auto b = static_cast<uint32_t>(w >> 16) & 0xFFFFFF;
    const uint64_t chars = uint64_t(pt[a >> 12]) | (uint64_t(pt[a & 0xFFF]) << 16) | (uint64_t(pt[b >> 12]) << 32) |
                           (uint64_t(pt[b & 0xFFF]) << 48);
    std::memcpy(out, &chars, 8);
  }
  for (; i + 3 <= n; i += 3, out += 4) {
    const uint32_t w = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    std::memcpy(out, &pt[w >> 12], 2);
    std::memcpy(out + 2, &pt[w & 0xFFF], 2);
  }
}

std::u16string units_of(std::string_view bytes, bool stop_at_zero) {
  const auto* utf16 = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string u;
  const size_t n = bytes.size() / 2;
  u.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = static_cast<char16_t>(utf16[2 * i] | (utf16[2 * i + 1] << 8));
    if (c == 0 && stop_at_zero) break;
    u.push_back(c);
  }
  return u;
}

void append_units(Bytes& out, std::u16string_view u) {
  const size_t base = out.size();
  out.resize(base + u.size() * 2);
  for (size_t i = 0; i < u.size(); ++i) {
    out[base + 2 * i] = static_cast<unsigned char>(u[i] & 0xFF);
    out[base + 2 * i + 1] = static_cast<unsigned char>(u[i] >> 8);
  }
}

// Two upper-case digits for every byte, so a byte is written with one look-up.
const std::array<uint16_t, 256>& hex_pairs() {
  static const auto pairs = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const char d[2] = {kHexDigits[i >> 4], kHexDigits[i & 15]};
      std::memcpy(&t[static_cast<size_t>(i)], d, 2);
    }
    return t;
  }();
  return pairs;
}

// Byte k of a text read as hexadecimal, exactly as hex_to_bytes reads it (a non-digit counts as -2,
// a last lone digit is a byte of its own).
struct HexByteAt {
  const unsigned char* t;
  size_t n;
  unsigned operator()(size_t k) const {
    const size_t j = 2 * k;
    if (j + 1 < n) return static_cast<unsigned>(kHexDigit[t[j]] * 16 + kHexDigit[t[j + 1]]) & 0xFFu;
    return static_cast<unsigned>(kHexDigit[t[j]]) & 0xFFu;
  }
};

std::string_view as_view(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string_view up_to_zero(std::string_view s) {
  const size_t z = s.find('\0');
  return z == std::string_view::npos ? s : s.substr(0, z);
}

}  // namespace

Bytes text_to_bytes(const Text& text) { return Bytes(text.begin(), text.end()); }

Text bytes_to_text(const Bytes& bytes) {
  const void* z = std::memchr(bytes.data(), 0, bytes.size());
  const size_t n = z ? static_cast<size_t>(static_cast<const unsigned char*>(z) - bytes.data()) : bytes.size();
  return Text(reinterpret_cast<const char*>(bytes.data()), n);
}

Bytes gbk_to_utf16(const Text& text, bool drop_terminator) {
  if (text.empty()) return {};
  Bytes out;
  append_units(out, units::from_gbk(text));
  if (!drop_terminator) out.insert(out.end(), {0, 0});
  return out;
}

Text utf16_to_gbk(const Bytes& utf16) { return utf16_to_gbk(as_view(utf16)); }
Text utf16_to_gbk(std::string_view utf16) { return units::to_gbk(units_of(utf16, true)); }

Bytes utf16_to_utf8(const Bytes& utf16) {
  const std::u16string u = units_of(as_view(utf16), false);
  const size_t zero = u.find(u'\0');
  std::string s = units::to_utf8(u);
  if (zero != std::u16string::npos) {
    // From the first zero unit on every byte is zero; the length stays that of the whole conversion.
    const size_t at = units::to_utf8(std::u16string_view(u).substr(0, zero)).size();
    std::memset(s.data() + at, 0, s.size() - at);
  }
  return Bytes(s.begin(), s.end());
}

Bytes utf8_to_utf16(const Bytes& utf8) {
  const std::string_view s(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  Bytes out;
  append_units(out, units::from_utf8(up_to_zero(s)));
  out.insert(out.end(), {0, 0});
  return out;
}

Text gbk_to_utf8(const Text& text) { return units::gbk_to_utf8(text); }

Bytes gbk_to_utf8_bytes(const Text& text) {
  if (text.empty()) return {};
  // A zero byte inside the text zeroes everything after it; the round through UTF-16 says how.
  if (text.find('\0') != Text::npos) return utf16_to_utf8(gbk_to_utf16(text, false));
  const std::string s = units::gbk_to_utf8(text);
  Bytes out(s.size() + 1, 0);
  std::memcpy(out.data(), s.data(), s.size());
  return out;
}

Text utf8_to_gbk(const Text& utf8_text) { return units::utf8_to_gbk(up_to_zero(utf8_text)); }

namespace {
// Big enough that the calls cost nothing, small enough to stay in the processor's cache.
constexpr size_t kConvertPiece = size_t{1} << 20;
}  // namespace

void gbk_to_utf8_pieces(std::string_view text, const std::function<void(std::string_view)>& sink) {
  std::string utf8;
  for (size_t at = 0; at < text.size();) {
    const size_t end = low_byte_piece_end(text, at, kConvertPiece);
    units::gbk_to_utf8(text.substr(at, end - at), utf8);
    sink(utf8);
    at = end;
  }
}

void utf8_to_gbk_pieces(std::string_view utf8_text, const std::function<void(std::string_view)>& sink) {
  const std::string_view text = up_to_zero(utf8_text);
  for (size_t at = 0; at < text.size();) {
    const size_t end = ascii_piece_end(text, at, kConvertPiece);
    sink(units::utf8_to_gbk(text.substr(at, end - at)));
    at = end;
  }
}

Text utf8_bytes_to_gbk(const Bytes& utf8) { return utf8_bytes_to_gbk(as_view(utf8)); }

Text utf8_bytes_to_gbk(std::string_view utf8) {
  Text t = units::utf8_to_gbk(utf8);
  const size_t z = t.find('\0');
  if (z != Text::npos) t.resize(z);
  return t;
}

Text url_encode(const Text& text, bool keep_alnum, bool as_utf8) {
  if (text.empty()) return {};
  const Text src = as_utf8 ? gbk_to_utf8(text) : text;
  Text out(src.size() * 3, '\0');
  char* o = out.data();
  for (unsigned char c : src) {
    const bool keep = keep_alnum && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                     c == '-' || c == '.');
    if (keep) {
      *o++ = static_cast<char>(c);
    } else {
      *o++ = '%';
      *o++ = kHexDigits[c >> 4];
      *o++ = kHexDigits[c & 15];
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

Text url_decode(const Text& text, bool as_utf8) {
  Text out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c != '%') {
      // Copy the run up to the next "%" in one go.
      const void* pct = std::memchr(text.data() + i, '%', n - i);
      const size_t end = pct ? static_cast<size_t>(static_cast<const char*>(pct) - text.data()) : n;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    // A position past the end reads as the digit 0.
    const int d1 = i + 1 < n ? kHexDigit[static_cast<unsigned char>(text[i + 1])] : 0;
    const int d2 = i + 2 < n ? kHexDigit[static_cast<unsigned char>(text[i + 2])] : 0;
    const auto byte = static_cast<unsigned char>((d1 * 16 + d2) & 0xFF);
    if (byte != 0) out.push_back(static_cast<char>(byte));
    i += 3;
  }
  return as_utf8 ? utf8_to_gbk(out) : out;
}

Text base64_encode(const Bytes& bytes) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Text base64_encode(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  if (n == 0) return {};
  Text out((n + 2) / 3 * 4, '\0');
  const size_t whole = n / 3 * 3;
  encode_groups(bytes, whole, out.data());
  const size_t r = n - whole;
  if (r > 0) {
    unsigned char last[3] = {0, 0, 0};
    std::memcpy(last, bytes + whole, r);
    char* o = out.data() + whole / 3 * 4;
    encode_groups(last, 3, o);
    o[3] = '=';
    if (r == 1) o[2] = '=';
  }
  return out;
}

Bytes base64_decode(const Text& input, bool strip_zeros) {
  // Blanks (ASCII and the GBK full-width blank A1 A1, a character of its own) go first, then every
  // CR LF pair; tabs and lone line feeds stay and end their group like any foreign character.
  const Text* src = &input;
  Text cleaned;
  const bool needs_cleaning = input.find(' ') != Text::npos || input.find("\xA1\xA1") != Text::npos ||
                              input.find("\r\n") != Text::npos;
  if (needs_cleaning) {
    cleaned.reserve(input.size());
    for (size_t i = 0; i < input.size();) {
      const size_t len = char_length(input, i);
      const bool blank = (len == 1 && input[i] == ' ') || (len == 2 && input.compare(i, 2, "\xA1\xA1") == 0);
      if (!blank) cleaned.append(input, i, len);
      i += len;
    }
    Text without_crlf;
    without_crlf.reserve(cleaned.size());
    for (size_t i = 0; i < cleaned.size(); ++i) {
      if (cleaned[i] == '\r' && i + 1 < cleaned.size() && cleaned[i + 1] == '\n') {
        ++i;
        continue;
      }
      without_crlf.push_back(cleaned[i]);
    }
    cleaned.swap(without_crlf);
    src = &cleaned;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(src->data());
  const size_t len = src->size();
  if (len == 0) return {};
  const size_t groups = len / 4 + (len % 4 != 0 ? 1 : 0);
  Bytes out(groups * 3);
  unsigned char* o = out.data();
  unsigned s[4] = {0, 0, 0, 0};  // slots keep their values from the previous group
  int stopped_at = 0;            // slot at which the last group stopped early, 0 when it did not
  bool previous_whole = false;   // the previous group took the fast path and left its slots unset
  for (size_t g = 0; g < groups; ++g) {
    const size_t base = g * 4;
    if (base + 4 <= len) {
      const uint32_t w = kDecode.t[0][p[base]] | kDecode.t[1][p[base + 1]] | kDecode.t[2][p[base + 2]] |
                         kDecode.t[3][p[base + 3]];
      if (!(w & 0x80000000u)) {
        o[0] = static_cast<unsigned char>(w >> 16);
        o[1] = static_cast<unsigned char>(w >> 8);
        o[2] = static_cast<unsigned char>(w);
        o += 3;
        previous_whole = true;
        stopped_at = 0;
        continue;
      }
    }
    // The slots of a whole group are only needed when the next group stops early.
    if (previous_whole) {
      for (int k = 0; k < 4; ++k) s[k] = kBase64Index[p[base - 4 + static_cast<size_t>(k)]];
      previous_whole = false;
    }
    stopped_at = 0;
    for (int c = 0; c < 4; ++c) {
      const size_t pos = base + static_cast<size_t>(c);
      if (pos >= len) {
        s[c] = 0;
        continue;
      }
      const unsigned v = kBase64Index[p[pos]];
      if (v == 0xFF) {
        // A foreign character lands in its slot as its raw value and ends the group.
        s[c] = p[pos];
        stopped_at = c + 1;
        break;
      }
      s[c] = v;
    }
    o[0] = static_cast<unsigned char>(((s[0] * 4) | (s[1] >> 4)) & 0xFF);
    o[1] = static_cast<unsigned char>(((s[1] * 16) | (s[2] >> 2)) & 0xFF);
    o[2] = static_cast<unsigned char>(((s[2] * 64) | s[3]) & 0xFF);
    o += 3;
  }
  if (stopped_at > 0) {
    const size_t drop = static_cast<size_t>(5 - stopped_at);
    out.resize(out.size() > drop ? out.size() - drop : 0);
  }
  return strip_zeros ? strip_trailing_zero_bytes(out) : out;
}

Bytes strip_trailing_zero_bytes(const Bytes& bytes) {
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

void append_base64_lines(std::string_view bytes, Text& out) {
  const size_t n = bytes.size();
  if (n == 0) return;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t chars = (n + 2) / 3 * 4;
  const size_t lines = (chars + 63) / 64;
  const size_t at = out.size();
  out.reserve(at + chars + lines * 2 + 2);  // room for the caller's closing line end, so it moves nothing
  out.resize(at + chars + lines * 2);
  char* o = out.data() + at;
  // 48 bytes make one whole line of 64 characters, encoded straight into place.
  size_t i = 0;
  for (; i + 48 <= n; i += 48) {
    encode_groups(in + i, 48, o);
    o += 64;
    *o++ = '\r';
    *o++ = '\n';
  }
  if (i < n) {
    const size_t rest = n - i;
    const size_t whole = rest / 3 * 3;
    encode_groups(in + i, whole, o);
    o += whole / 3 * 4;
    if (rest > whole) {
      unsigned char last[3] = {0, 0, 0};
      std::memcpy(last, in + i + whole, rest - whole);
      encode_groups(last, 3, o);
      o[3] = '=';
      if (rest - whole == 1) o[2] = '=';
      o += 4;
    }
    *o++ = '\r';
    *o++ = '\n';
  }
}

Bytes base64_encode_fast(const Bytes& bytes) {
  if (bytes.empty()) return {};
  Text lines;
  append_base64_lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), lines);
  Bytes out;
  out.reserve(lines.size() + 1);
  out.assign(lines.begin(), lines.end());
  out.push_back(0);
  return out;
}

bool Base64FastDecoder::feed(std::string_view text, Text& out) {
  // Runs of four alphabet characters go through the tables at once; anything else takes the
  // character-by-character path.
  if (failed_) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t at = out.size();
  out.reserve(at + (n + have_) / 4 * 3 + 5);  // room for a closing line end too, so it moves nothing
  out.resize(at + (n + have_) / 4 * 3 + 3);
  auto* o = reinterpret_cast<unsigned char*>(out.data() + at);
  size_t i = 0;
  while (i < n) {
    if (have_ == 0 && padding_ == 0 && i + 4 <= n) {
      const uint32_t w = kDecode.t[0][p[i]] | kDecode.t[1][p[i + 1]] | kDecode.t[2][p[i + 2]] | kDecode.t[3][p[i + 3]];
      if (!(w & 0x80000000u)) {
        o[0] = static_cast<unsigned char>(w >> 16);
        o[1] = static_cast<unsigned char>(w >> 8);
        o[2] = static_cast<unsigned char>(w);
        o += 3;
        i += 4;
        count_ += 4;
        continue;
      }
    }
    const unsigned char c = p[i++];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding_;
      continue;
    }
    if (kBase64Index[c] == 0xFF || padding_ > 0) {
      failed_ = true;
      out.resize(at);
      return false;
    }
    acc_ |= kDecode.t[have_][c];
    ++count_;
    if (++have_ == 4) {
      o[0] = static_cast<unsigned char>(acc_ >> 16);
      o[1] = static_cast<unsigned char>(acc_ >> 8);
      o[2] = static_cast<unsigned char>(acc_);
      o += 3;
      acc_ = 0;
      have_ = 0;
    }
  }
  out.resize(static_cast<size_t>(reinterpret_cast<char*>(o) - out.data()));
  return true;
}

bool Base64FastDecoder::finish(Text& out) {
  if (failed_ || padding_ > 2 || count_ % 4 == 1 || (padding_ > 0 && (count_ + padding_) % 4 != 0)) {
    failed_ = true;
    return false;
  }
  if (have_ >= 2) {
    out += static_cast<char>(acc_ >> 16);
    if (have_ == 3) out += static_cast<char>(acc_ >> 8);
  }
  have_ = 0;
  return true;
}

bool append_base64_decoded(std::string_view text, Text& out) {
  const size_t at = out.size();
  Base64FastDecoder decoder;
  if (decoder.feed(text, out) && decoder.finish(out)) return true;
  out.resize(at);
  return false;
}

Bytes base64_decode_fast(const Bytes& text) {
  Text decoded;
  if (!append_base64_decoded(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), decoded))
    return {};
  return Bytes(decoded.begin(), decoded.end());
}

int hex_value(std::string_view text) {
  uint32_t v = 0;
  for (unsigned char c : text) v = v * 16u + static_cast<uint32_t>(kHexDigit[c]);
  return static_cast<int>(v);
}

int hex_digit(char32_t c) { return c < 256 && kHexDigit[c] >= 0 ? kHexDigit[c] : -1; }

Bytes hex_to_bytes(const Text& text) {
  const size_t n = text.size();
  Bytes out((n + 1) / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t o = 0;
  size_t i = 0;
  for (; i + 1 < n; i += 2) out[o++] = static_cast<unsigned char>((kHexDigit[p[i]] * 16 + kHexDigit[p[i + 1]]) & 0xFF);
  if (i < n) out[o++] = static_cast<unsigned char>(kHexDigit[p[i]] & 0xFF);
  return out;
}

Text bytes_to_hex(const Bytes& bytes) {
  const auto& pairs = hex_pairs();
  const size_t n = bytes.size();
  Text out(n * 2, '\0');
  char* o = out.data();
  const unsigned char* in = bytes.data();
  for (size_t i = 0; i < n; ++i) std::memcpy(o + 2 * i, &pairs[in[i]], 2);
  return out;
}

Text byte_to_hex(int n) {
  auto v = static_cast<uint32_t>(n);
  Text digits;
  do {
    digits.insert(digits.begin(), kHexDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (digits.size() % 2 == 1) digits.insert(digits.begin(), '0');
  return digits;
}

HexRecoder::HexRecoder(std::string_view hex, Direction direction)
    : hex_(hex), direction_(direction), bytes_((hex.size() + 1) / 2) {}

size_t HexRecoder::size_bound() const {
  // A unit gives at most three UTF-8 bytes (a pair four); a byte at most one unit (four bytes two).
  return direction_ == Direction::Utf16ToUtf8 ? bytes_ / 2 * 6 : bytes_ * 4 + 4;
}

size_t HexRecoder::write(char* out, size_t room) {
  return direction_ == Direction::Utf16ToUtf8 ? write_utf8(out, room) : write_utf16(out, room);
}

size_t HexRecoder::write_utf8(char* out, size_t room) {
  const HexByteAt byte{reinterpret_cast<const unsigned char*>(hex_.data()), hex_.size()};
  const auto& pairs = hex_pairs();
  const size_t units = bytes_ / 2;  // an odd last byte is no unit
  const auto unit = [&](size_t k) { return byte(2 * k) | (byte(2 * k + 1) << 8); };
  char* o = out;
  char* const end = out + room;
  // Each step writes at most eight digits (a surrogate pair).
  while (at_ < units && end - o >= 8) {
    uint32_t c = unit(at_++);
    unsigned char b[4];
    size_t len;
    if (c == 0) zeroed_ = true;
    if (c < 0x80) {
      b[0] = static_cast<unsigned char>(c);
      len = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      b[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      len = 2;
    } else {
      if (c >= 0xD800 && c <= 0xDFFF) {
        const uint32_t next = c <= 0xDBFF && at_ < units ? unit(at_) : 0;
        if (next >= 0xDC00 && next <= 0xDFFF) {
          ++at_;
          c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        } else {
          c = 0xFFFD;
        }
      }
      if (c >= 0x10000) {
        b[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        b[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        b[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        len = 4;
      } else {
        b[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        b[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        len = 3;
      }
    }
    // From the first zero unit on, every byte is written as zero; the length stays.
    if (zeroed_) std::memset(b, 0, sizeof b);
    for (size_t k = 0; k < len; ++k, o += 2) std::memcpy(o, &pairs[b[k]], 2);
  }
  return static_cast<size_t>(o - out);
}

size_t HexRecoder::write_utf16(char* out, size_t room) {
  if (finished_) return 0;
  const HexByteAt byte{reinterpret_cast<const unsigned char*>(hex_.data()), hex_.size()};
  const auto& pairs = hex_pairs();
  char* o = out;
  char* const end = out + room;
  const auto put_unit = [&](uint32_t u) {
    std::memcpy(o, &pairs[u & 0xFF], 2);
    std::memcpy(o + 2, &pairs[u >> 8], 2);
    o += 4;
  };
  // Each step writes at most eight digits (a surrogate pair); the bytes end at the first zero byte.
  while (at_ < bytes_ && end - o >= 8) {
    if (byte(at_) == 0) {
      at_ = bytes_;
      break;
    }
    char32_t cp = next_utf8_of(byte, bytes_, at_);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put_unit(0xD800 + (cp >> 10));
      put_unit(0xDC00 + (cp & 0x3FF));
    } else {
      put_unit(cp);
    }
  }
  // The closing zero unit.
  if (at_ >= bytes_ && end - o >= 4) {
    std::memcpy(o, "0000", 4);
    o += 4;
    finished_ = true;
  }
  return static_cast<size_t>(o - out);
}

void append_recoded_hex(std::string_view hex, HexRecoder::Direction direction, Text& out) {
  HexRecoder recoder(hex, direction);
  out.reserve(out.size() + recoder.size_bound());
  // Through a small buffer appended into the reserved text: sizing the text first would fill it
  // with zeros only to overwrite them.
  char piece[16384];
  while (const size_t n = recoder.write(piece, sizeof piece)) out.append(piece, n);
}

}  // namespace codec
