#include "regex/subject_text.h"

#include <QString>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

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

// A character's UTF-8 bytes in the low three bytes (first byte lowest) and their count in the top byte.
uint32_t pack(const Utf8Char& c) {
  return static_cast<uint32_t>(c.bytes[0]) | static_cast<uint32_t>(c.bytes[1]) << 8 |
         static_cast<uint32_t>(c.bytes[2]) << 16 | static_cast<uint32_t>(c.size) << 24;
}

struct Tables {
  std::array<uint32_t, 256> single{};  // bytes 0x80..0xFF on their own
  // The way back for the characters GBK text can produce: code point to GBK bytes (first byte high,
  // 0 for "ask the converter").
  std::vector<uint16_t> back = std::vector<uint16_t>(0x10000);
  // Every high byte followed by any byte: the character and, in bits 28 and up, how many bytes it
  // used (2 for a character, 1 when the first byte stands alone and the second is read afresh).
  std::vector<uint32_t> pairs = std::vector<uint32_t>(0x10000);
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
    for (int b = 0x80; b <= 0xFF; ++b) t.single[b] = pack(encode(convert_one(Text(1, static_cast<char>(b)))));
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0; trail <= 0xFF; ++trail) {
        bool pair = lead >= kLeadFirst && lead <= kLeadLast && trail >= kTrailFirst && trail <= kTrailLast &&
                    trail != 0x7F;
        char32_t cp = pair ? convert_one(Text{static_cast<char>(lead), static_cast<char>(trail)}) : 0xFFFD;
        t.pairs[lead << 8 | trail] = pair ? pack(encode(cp)) | 2u << 28 : t.single[lead] | 1u << 28;
        if (pair && cp != 0xFFFD && cp >= 0x80 && t.back[cp] == 0) {
          // Exactly what the converter gives for this character (it may normalise it first).
          Text again = codec::from_qstring(QString(QChar(static_cast<char16_t>(cp))));
          if (again.size() == 2) t.back[cp] = static_cast<uint16_t>(static_cast<unsigned char>(again[0]) << 8 |
                                                                     static_cast<unsigned char>(again[1]));
        }
      }
    }
  });
  return t;
}

}  // namespace

std::string subject_to_utf8(const Text& gbk) {
  std::string out;
  subject_to_utf8(gbk, out);
  return out;
}

void subject_to_utf8(const Text& gbk, std::string& out) {
  const Tables& t = tables();
  out.clear();
  // Double-byte characters never grow by more than half; only stray high bytes (three bytes of U+FFFD
  // each) can, and the buffer grows when they do. Every step writes at most eight bytes.
  out.resize(gbk.size() + gbk.size() / 2 + 16);
  char* o = out.data();
  char* limit = out.data() + out.size() - 8;
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const unsigned char* end = p + gbk.size();
  while (p < end) {
    if (o >= limit) {
      size_t used_bytes = static_cast<size_t>(o - out.data());
      out.resize(out.size() * 2);
      o = out.data() + used_bytes;
      limit = out.data() + out.size() - 8;
    }
    // ASCII runs, eight bytes at a time while no high bit is set.
    if (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        std::memcpy(o, p, 8);
        o += 8;
        p += 8;
        continue;
      }
    }
    unsigned char b = *p;
    if (b < 0x80) {
      *o++ = static_cast<char>(b);
      ++p;
      continue;
    }
    // A lone or broken lead byte becomes U+FFFD and the next byte is read afresh, as the converter does.
    uint32_t packed = end - p >= 2 ? t.pairs[b << 8 | p[1]] : t.single[b] | 1u << 28;
    // Four bytes are written, the character's bytes first; the length byte is overwritten by what follows.
    std::memcpy(o, &packed, 4);
    o += (packed >> 24) & 0x0F;
    p += packed >> 28;
  }
  out.resize(static_cast<size_t>(o - out.data()));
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
  // Slices of a converted GBK subject hold only characters of the table; anything else (U+FFFD from
  // bytes that were not GBK) goes through the converter as a whole.
  const Tables& t = tables();
  Text out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* end = p + utf8.size();
  bool table_only = true;
  while (p < end && table_only) {
    unsigned char b = *p;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++p;
    } else if (b >= 0xC0 && b < 0xE0 && end - p >= 2) {
      uint16_t g = t.back[(b & 0x1F) << 6 | (p[1] & 0x3F)];
      table_only = g != 0;
      out += static_cast<char>(g >> 8);
      out += static_cast<char>(g & 0xFF);
      p += 2;
    } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3) {
      uint16_t g = t.back[(b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)];
      table_only = g != 0;
      out += static_cast<char>(g >> 8);
      out += static_cast<char>(g & 0xFF);
      p += 3;
    } else {
      table_only = false;
    }
  }
  if (table_only) return out;
  return codec::from_qstring(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace regex
