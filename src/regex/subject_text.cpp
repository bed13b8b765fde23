#include "regex/subject_text.h"

#include <QString>
#include <array>
#include <cstring>
#include <mutex>

#include "codec/qt_text.h"

namespace regex {
namespace {

// UTF-8 of one GBK double-byte character: up to three bytes and their count (0 for "not a character").
struct Utf8Char {
  unsigned char bytes[3];
  unsigned char size;
};

constexpr int kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrailLast = 0xFE;
constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;

Utf8Char encode(char32_t cp) {
  Utf8Char c{};
  if (cp < 0x80) {
    c.bytes[0] = static_cast<unsigned char>(cp);
    c.size = 1;
  } else if (cp < 0x800) {
    c.bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    c.bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    c.size = 2;
  } else {
    c.bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    c.bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    c.bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    c.size = 3;
  }
  return c;
}

struct Tables {
  std::array<Utf8Char, 256> single{};  // bytes 0x80..0xFF on their own
  std::array<Utf8Char, (kLeadLast - kLeadFirst + 1) * kTrailCount> pairs{};
};

// One character of the program's converter for these bytes, or U+FFFD when they are not exactly one.
char32_t convert_one(const Text& bytes) {
  QString s = codec::to_qstring(bytes);
  if (s.size() != 1) return 0xFFFD;
  return s.at(0).unicode();
}

const Tables& tables() {
  static Tables t;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int b = 0x80; b <= 0xFF; ++b) t.single[b] = encode(convert_one(Text(1, static_cast<char>(b))));
    for (int lead = kLeadFirst; lead <= kLeadLast; ++lead) {
      for (int trail = kTrailFirst; trail <= kTrailLast; ++trail) {
        Text pair{static_cast<char>(lead), static_cast<char>(trail)};
        t.pairs[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)] =
            trail == 0x7F ? Utf8Char{} : encode(convert_one(pair));
      }
    }
  });
  return t;
}

}  // namespace

std::string subject_to_utf8(const Text& gbk) {
  const Tables& t = tables();
  std::string out;
  // Double-byte characters never grow by more than half; only stray high bytes (three bytes of U+FFFD
  // each) can, and the buffer grows when they do.
  out.resize(gbk.size() + gbk.size() / 2 + 16);
  char* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const unsigned char* end = p + gbk.size();
  while (p < end) {
    if (out.data() + out.size() - o < 16) {
      size_t used_bytes = static_cast<size_t>(o - out.data());
      out.resize(out.size() * 2);
      o = out.data() + used_bytes;
    }
    // ASCII runs, eight bytes at a time while no high bit is set.
    while (end - p >= 8 && out.data() + out.size() - o >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ull) break;
      std::memcpy(o, p, 8);
      o += 8;
      p += 8;
    }
    if (p >= end) break;
    unsigned char b = *p;
    if (b < 0x80) {
      *o++ = static_cast<char>(b);
      ++p;
      continue;
    }
    const Utf8Char* c = nullptr;
    size_t used = 1;
    if (b >= kLeadFirst && b <= kLeadLast && end - p >= 2 && p[1] >= kTrailFirst && p[1] <= kTrailLast &&
        p[1] != 0x7F) {
      c = &t.pairs[(b - kLeadFirst) * kTrailCount + (p[1] - kTrailFirst)];
      used = 2;
    } else {
      c = &t.single[b];
    }
    // A lone or broken lead byte becomes U+FFFD and the next byte is read afresh, as the converter does.
    std::memcpy(o, c->bytes, c->size);
    o += c->size;
    p += used;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

Text utf8_to_text(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return Text(utf8);
  return codec::from_qstring(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace regex
