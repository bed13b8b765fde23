/*
 * Converts between the program's GBK text and the Unicode forms the cipher service works with.
 * Pure-ASCII input is copied byte for byte, because ASCII bytes mean the same in GBK, UTF-8 and
 * UTF-16; anything else goes through a QString. strict_utf8 is the check to run before
 * utf8_to_text when malformed bytes must be rejected rather than replaced. base64_standard encodes
 * raw bytes with no text conversion.
 */
#include "crypto/text_bridge.h"

#include <QString>

#include "codec/qt_text.h"

namespace crypto {
namespace {

// A byte of 0x80 or above starts a multi-byte GBK character; every byte below that stands for
// itself.
bool ascii_only(const Text& t) {
  for (unsigned char c : t) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::u16string text_units(const Text& gbk) {
  // Widening each char to char16_t is exact only because every byte is below 0x80.
  if (ascii_only(gbk)) return std::u16string(gbk.begin(), gbk.end());
  QString q = codec::to_qstring(gbk);
  return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
}

Bytes text_utf8(const Text& gbk) {
  if (ascii_only(gbk)) return Bytes(gbk.begin(), gbk.end());
  QByteArray u = codec::to_qstring(gbk).toUtf8();
  return Bytes(u.begin(), u.end());
}

bool strict_utf8(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 cannot lead a sequence because they could only start overlong two-byte forms of
    // ASCII; F5 and above would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the buffer is rejected, not skipped.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Example: E0 80 80 decodes to 0 and is rejected as overlong; ED A0 80 decodes to 0xD800, a
    // surrogate, and is rejected too.
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += len;
  }
  return true;
}

Text utf8_to_text(const unsigned char* p, std::size_t n) {
  std::size_t cut = 0;
  bool ascii = true;
  // Bytes after a zero are ignored, so "ab\0cd" gives "ab".
  while (cut < n && p[cut]) {
    if (p[cut] >= 0x80) ascii = false;
    ++cut;
  }
  if (ascii) return Text(reinterpret_cast<const char*>(p), cut);
  return codec::from_qstring(QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(cut)));
}

Text base64_standard(const unsigned char* p, std::size_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Text out;
  // Each started group of three bytes yields four characters, so 4 bytes reserve 8.
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // Example: one leftover byte 0x4D gives "TQ==", and the two bytes 0x4D 0x61 give "TWE=".
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t(p[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace crypto
