#include "codec/unicode_units.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "codec/gbk_walk.h"
#include "codec/utf8_step.h"

namespace codec::units {
namespace {

struct FourByteRange {
  uint32_t index;  // the first four-byte sequence's number (0 is 81 30 81 30)
  uint32_t cp;     // the first code point
  uint32_t count;
};

#include "gbk_tables.inc"

// Characters beyond the basic plane follow each other from 90 30 81 30 on, one number each.
constexpr uint32_t kSupplementaryFirst = 189000;
constexpr uint32_t kBmpFourByteEnd = 39420;
constexpr char32_t kReplacement = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

size_t pair_slot(unsigned lead, unsigned trail) { return (lead - 0x81) * 191 + (trail - 0x40); }

bool is_pair(unsigned lead, unsigned trail) {
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

char32_t four_byte_code_point(const unsigned char* p) {
  const uint32_t index = (((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
  if (index >= kSupplementaryFirst) {
    const uint32_t cp = 0x10000 + (index - kSupplementaryFirst);
    return cp <= 0x10FFFF ? cp : kReplacement;
  }
  if (index >= kBmpFourByteEnd) return kReplacement;
  const auto* end = std::end(kFourByIndex);
  const auto* it = std::upper_bound(std::begin(kFourByIndex), end, index,
                                    [](uint32_t v, const FourByteRange& r) { return v < r.index; });
  if (it == std::begin(kFourByIndex)) return kReplacement;
  --it;
  return index < it->index + it->count ? it->cp + (index - it->index) : kReplacement;
}

// The number of the four-byte sequence of a character GBK cannot hold; UINT32_MAX when it has none
// (a code point beyond Unicode, or a BMP one no range covers, which only surrogate halves are).
uint32_t four_byte_index(char32_t cp) {
  if (cp >= 0x10000) return cp <= 0x10FFFF ? kSupplementaryFirst + (cp - 0x10000) : UINT32_MAX;
  const auto* end = std::end(kFourByCodePoint);
  const auto* it = std::upper_bound(std::begin(kFourByCodePoint), end, static_cast<uint32_t>(cp),
                                    [](uint32_t v, const FourByteRange& r) { return v < r.cp; });
  if (it == std::begin(kFourByCodePoint)) return UINT32_MAX;
  --it;
  return cp < it->cp + it->count ? it->index + (cp - it->cp) : UINT32_MAX;
}

// Writes at most four bytes at o and returns how many.
size_t put_code_point(char* o, char32_t cp) {
  if (cp < 0x80) {
    *o = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x10000) {
    if (const uint16_t code = kBmpCode[cp]) {
      if (code < 0x100) {
        *o = static_cast<char>(code);
        return 1;
      }
      o[0] = static_cast<char>(code >> 8);
      o[1] = static_cast<char>(code & 0xFF);
      return 2;
    }
  }
  uint32_t index = cp == kReplacement ? UINT32_MAX : four_byte_index(cp);
  if (index == UINT32_MAX) {
    *o = '?';
    return 1;
  }
  o[3] = static_cast<char>(0x30 + index % 10);
  index /= 10;
  o[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  o[1] = static_cast<char>(0x30 + index % 10);
  o[0] = static_cast<char>(0x81 + index / 10);
  return 4;
}

bool supplementary_stable(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  return u_getCombiningClass(c) == 0 && u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
}

// True when a text made of such characters is already in NFC, whatever stands around them.
bool nfc_stable(char32_t cp) {
  if (cp < 0x10000) return (kNfcStable[cp >> 5] >> (cp & 31)) & 1u;
  return supplementary_stable(cp);
}

bool all_ascii(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return false;
  return true;
}

// Both directions' hot loop: eight bytes copied at once while none has its high bit set.
inline bool copy_ascii_word(const unsigned char* p, size_t n, size_t& i, char*& o) {
  if (n - i < 8) return false;
  uint64_t word;
  std::memcpy(&word, p + i, 8);
  if ((word & 0x8080808080808080ull) != 0) return false;
  std::memcpy(o, p + i, 8);
  o += 8;
  i += 8;
  return true;
}

inline char32_t next_utf8(const unsigned char* p, size_t n, size_t& i) {
  return next_utf8_of([p](size_t k) -> unsigned { return p[k]; }, n, i);
}

// A byte buffer written through a pointer; callers make room before a step that may need it.
struct Writer {
  std::string& s;
  char* o;
  char* end;

  Writer(std::string& target, size_t capacity) : s(target) {
    s.resize(capacity);
    o = s.data();
    end = s.data() + s.size();
  }
  void make_room(size_t k) {
    if (static_cast<size_t>(end - o) >= k) return;
    const size_t used = static_cast<size_t>(o - s.data());
    s.resize(std::max(s.size() * 2, used + k));
    o = s.data() + used;
    end = s.data() + s.size();
  }
  void finish() { s.resize(static_cast<size_t>(o - s.data())); }
  // The same for a loop that writes through its own pointer at: returns where to go on writing.
  char* room(char* at, size_t k) {
    o = at;
    make_room(k);
    return o;
  }
  void finish(char* at) {
    o = at;
    finish();
  }
};

// Composite characters are precomposed first, as the platform's converter does. Text beyond what ICU
// can count in one call is left as it is.
std::u16string_view precompose(std::u16string_view units, std::u16string& storage) {
  if (units.size() > static_cast<size_t>(INT32_MAX / 4)) return units;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  if (U_FAILURE(err)) return units;
  const auto* s = reinterpret_cast<const UChar*>(units.data());
  const int32_t len = static_cast<int32_t>(units.size());
  const int32_t span = unorm2_spanQuickCheckYes(nfc, s, len, &err);
  if (U_FAILURE(err) || span == len) return units;
  // NFC seldom makes a text longer, so room for its own length comes first; the rare text that grows
  // is done again with the room ICU asks for (NFC never makes it more than three times longer).
  size_t room = units.size() + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    storage.assign(units.substr(0, static_cast<size_t>(span)));
    storage.resize(room);
    err = U_ZERO_ERROR;
    const int32_t n = unorm2_normalizeSecondAndAppend(nfc, reinterpret_cast<UChar*>(storage.data()), span,
                                                     static_cast<int32_t>(storage.size()), s + span, len - span, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      room = std::max(static_cast<size_t>(n), units.size() * 3) + 16;
      continue;
    }
    if (U_FAILURE(err)) return units;
    storage.resize(static_cast<size_t>(n));
    return storage;
  }
  return units;
}

// The code point of the units at i (a surrogate pair is one) and how many units it took.
char32_t unit_code_point(std::u16string_view u, size_t i, size_t& taken) {
  const char32_t c = u[i];
  taken = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
    taken = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
  }
  return c;
}

}  // namespace

void append_units(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// One code point's UTF-8 bytes written at o (room for four); returns how many.
inline size_t put_utf8(char* o, char32_t cp) {
  if (cp < 0x80) {
    o[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<char>(0xC0 | (cp >> 6));
    o[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = static_cast<char>(0xE0 | (cp >> 12));
    o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = static_cast<char>(0xF0 | (cp >> 18));
  o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  o[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t cp) {
  char buf[4];
  out.append(buf, put_utf8(buf, cp));
}

char32_t code_point_at(std::string_view text, size_t pos, size_t& length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  length = char_length(text, pos);
  if (p[0] < 0x80) return p[0];
  if (length == 1) return kSingleCodePoint[p[0] - 0x80];
  if (length == 2) return kPairCodePoint[pair_slot(p[0], p[1])];
  return four_byte_code_point(p);
}

void append_code_point(Text& out, char32_t cp) {
  char buf[4];
  out.append(buf, put_code_point(buf, cp));
}

std::u16string from_gbk(std::string_view gbk) {
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t n = gbk.size();
  std::u16string out;
  if (all_ascii(p, n)) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = p[i];
    return out;
  }
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<char16_t>(b));
      ++i;
    } else if (i + 1 < n && is_pair(b, p[i + 1])) {
      out.push_back(static_cast<char16_t>(kPairCodePoint[pair_slot(b, p[i + 1])]));
      i += 2;
    } else {
      size_t len;
      append_units(out, code_point_at(gbk, i, len));
      i += len;
    }
  }
  return out;
}

size_t from_gbk_into(std::string_view gbk, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t n = gbk.size();
  char16_t* o = out;
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      *o++ = static_cast<char16_t>(b);
      ++i;
    } else if (i + 1 < n && is_pair(b, p[i + 1])) {
      *o++ = static_cast<char16_t>(kPairCodePoint[pair_slot(b, p[i + 1])]);
      i += 2;
    } else {
      size_t len;
      char32_t cp = code_point_at(gbk, i, len);
      // A four-byte sequence gives at most two units, every shorter one a single unit.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        *o++ = static_cast<char16_t>(cp);
      }
      i += len;
    }
  }
  return static_cast<size_t>(o - out);
}

Text to_gbk(std::u16string_view units) {
  Text out;
  bool stable = true;
  for (size_t i = 0; i < units.size() && stable;) {
    size_t taken;
    const char32_t cp = unit_code_point(units, i, taken);
    stable = cp < 0x80 || is_surrogate(cp) || nfc_stable(cp);
    i += taken;
  }
  std::u16string storage;
  if (!stable) units = precompose(units, storage);
  Writer w(out, units.size() + 16);
  for (size_t i = 0; i < units.size();) {
    w.make_room(4);
    size_t taken;
    const char32_t cp = unit_code_point(units, i, taken);
    w.o += put_code_point(w.o, cp);
    i += taken;
  }
  w.finish();
  return out;
}

std::u16string from_utf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    // ASCII runs go eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) *o++ = p[i + k];
      i += 8;
    }
    if (i >= n) break;
    char32_t cp = next_utf8(p, n, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string to_utf8(std::u16string_view units) {
  std::string out(units.size() * 3, '\0');
  char* o = out.data();
  const size_t n = units.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = units[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD;
    }
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

bool is_valid_utf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const size_t at = i;
    // U+FFFD comes back for a broken sequence and for the well-formed EF BF BD alike.
    if (next_utf8(p, n, i) == kReplacement && !(i - at == 3 && p[at] == 0xEF)) return false;
  }
  return true;
}

std::string gbk_to_utf8(std::string_view gbk) {
  std::string out;
  gbk_to_utf8(gbk, out);
  return out;
}

void gbk_to_utf8(std::string_view gbk, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t n = gbk.size();
  // Room for half as much again as the rest of the text is kept at every step: ASCII and four-byte
  // sequences keep their length and pairs grow by half. Only a stray byte (three bytes of U+FFFD)
  // grows more, and makes room first.
  auto room_for_rest = [n](size_t i) { return (n - i) + (n - i) / 2 + 8; };
  Writer w(out, room_for_rest(0));
  // A local pointer: stores through char* could alias a member, which would be reloaded each time.
  char* o = w.o;
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      if (copy_ascii_word(p, n, i, o)) continue;
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    if (i + 1 < n) {
      const uint32_t packed = kBytePairUtf8[(b - 0x80) << 8 | p[i + 1]];
      if (packed != 0) {
        // Four bytes are written, the character's bytes first; the count byte is overwritten next.
        std::memcpy(o, &packed, 4);
        o += packed >> 24;
        i += 2;
        continue;
      }
    }
    o = w.room(o, room_for_rest(i) + 4);
    size_t len;
    const char32_t cp = code_point_at(gbk, i, len);
    i += len;
    o += put_utf8(o, cp);
  }
  w.finish(o);
}

Text utf8_to_gbk(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // ASCII, which most short pieces of a text are, is itself.
  size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  if (i == n) return Text(utf8);
  // GBK characters never take more bytes than their UTF-8, so the rest of the text always fits;
  // only a character outside GBK (four bytes for two or three) makes room first.
  Text out;
  Writer w(out, n + 8);
  // A local pointer: stores through char* could alias a member, which would be reloaded each time.
  char* o = w.o;
  std::memcpy(o, p, i);
  o += i;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      if (copy_ascii_word(p, n, i, o)) continue;
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    // Three-byte characters with leads E1-EC (all of CJK) need none of the checks for overlong forms
    // and surrogates; most of them are GBK pairs.
    if (b >= 0xE1 && b <= 0xEC && n - i >= 3 && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      const char32_t cp = (b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
      const uint16_t code = kBmpCode[cp];
      if (code >= 0x100 && nfc_stable(cp)) {
        o[0] = static_cast<char>(code >> 8);
        o[1] = static_cast<char>(code & 0xFF);
        o += 2;
        i += 3;
        continue;
      }
    }
    const char32_t cp = next_utf8(p, n, i);
    // A character that may change under NFC sends the whole text the long way.
    if (cp >= 0x80 && !nfc_stable(cp)) return to_gbk(from_utf8(utf8));
    o = w.room(o, (n - i) + 8);
    o += put_code_point(o, cp);
  }
  w.finish(o);
  return out;
}

}  // namespace codec::units
