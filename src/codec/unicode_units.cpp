#include "codec/unicode_units.h"

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <climits>
#include <cstring>
#include <memory>

namespace codec::units {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters are not thread-safe, so each thread keeps its own.
UConverter* gbk_converter() {
  thread_local ConverterPtr conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-936-2000", &err));
    if (U_FAILURE(err)) return ConverterPtr();
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    return c;
  }();
  return conv.get();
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

bool all_ascii(const char16_t* p, size_t n) {
  char16_t acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= p[i];
  return acc < 0x80;
}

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
  // NFC never makes text longer than three times its length.
  storage.assign(units.substr(0, static_cast<size_t>(span)));
  storage.resize(units.size() * 3 + 16);
  err = U_ZERO_ERROR;
  const int32_t n = unorm2_normalizeSecondAndAppend(nfc, reinterpret_cast<UChar*>(storage.data()), span,
                                                   static_cast<int32_t>(storage.size()), s + span, len - span, &err);
  if (U_FAILURE(err)) return units;
  storage.resize(static_cast<size_t>(n));
  return storage;
}

}  // namespace

std::u16string from_gbk(std::string_view gbk) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  if (all_ascii(p, gbk.size())) {
    out.resize(gbk.size());
    for (size_t i = 0; i < gbk.size(); ++i) out[i] = p[i];
    return out;
  }
  UConverter* conv = gbk_converter();
  if (!conv) {
    out.resize(gbk.size());
    for (size_t i = 0; i < gbk.size(); ++i) out[i] = p[i];
    return out;
  }
  ucnv_resetToUnicode(conv);
  // Code page 936 has no characters beyond the basic plane: one unit at most per byte.
  out.resize(gbk.size() + 8);
  const char* src = gbk.data();
  const char* src_end = src + gbk.size();
  UChar* dst = reinterpret_cast<UChar*>(out.data());
  UChar* base = dst;
  for (;;) {
    UErrorCode err = U_ZERO_ERROR;
    UChar* dst_end = reinterpret_cast<UChar*>(out.data()) + out.size();
    ucnv_toUnicode(conv, &dst, dst_end, &src, src_end, nullptr, true, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      const size_t used = static_cast<size_t>(dst - base);
      out.resize(out.size() * 2);
      base = reinterpret_cast<UChar*>(out.data());
      dst = base + used;
      continue;
    }
    if (U_FAILURE(err)) return {};
    break;
  }
  out.resize(static_cast<size_t>(dst - base));
  return out;
}

Text to_gbk(std::u16string_view units) {
  Text out;
  if (all_ascii(units.data(), units.size())) {
    out.resize(units.size());
    for (size_t i = 0; i < units.size(); ++i) out[i] = static_cast<char>(units[i]);
    return out;
  }
  std::u16string storage;
  units = precompose(units, storage);
  UConverter* conv = gbk_converter();
  if (!conv) return {};
  ucnv_resetFromUnicode(conv);
  out.resize(units.size() * 2 + 16);
  const UChar* src = reinterpret_cast<const UChar*>(units.data());
  const UChar* src_end = src + units.size();
  char* base = out.data();
  char* dst = base;
  for (;;) {
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(conv, &dst, out.data() + out.size(), &src, src_end, nullptr, true, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      const size_t used = static_cast<size_t>(dst - base);
      out.resize(out.size() * 2);
      base = out.data();
      dst = base + used;
      continue;
    }
    if (U_FAILURE(err)) return {};
    break;
  }
  out.resize(static_cast<size_t>(dst - base));
  return out;
}

std::u16string from_utf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  size_t i = 0;
  auto cont = [&](size_t k, unsigned lo, unsigned hi) { return k < n && p[k] >= lo && p[k] <= hi; };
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
    const unsigned b = p[i];
    if (b < 0x80) {
      *o++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    // Well-formed sequences (Unicode table 3-7); anything else yields one U+FFFD per maximal subpart.
    unsigned need = 0, lo = 0x80, hi = 0xBF;
    uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    size_t k = i + 1;
    bool ok = true;
    for (unsigned j = 0; j < need; ++j, ++k) {
      const bool good = j == 0 ? cont(k, lo, hi) : cont(k, 0x80, 0xBF);
      if (!good) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (!ok) {
      *o++ = 0xFFFD;
      i = k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i = k;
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

}  // namespace codec::units
