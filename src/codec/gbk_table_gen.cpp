// Writes the tables of the program's text encoding (gbk_tables.inc) at build time, from ICU's data:
// GBK as the platform's code page 936 writes it ("windows-936-2000", 0x80 = euro), and for every
// character that table cannot hold the four-byte GB18030 sequence, so no character is ever lost.
// Reading ICU once here keeps the converter itself to plain table look-ups.
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "gbk_table_gen: %s\n", why.c_str());
  std::exit(1);
}

UConverter* open_strict(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name, &err);
  if (U_FAILURE(err)) die(std::string("cannot open converter ") + name + ": " + u_errorName(err));
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) die(std::string("cannot set callbacks on ") + name);
  return c;
}

// The bytes the converter writes for one BMP character; empty when it has none.
std::string encode(UConverter* c, char32_t cp) {
  const UChar u = static_cast<UChar>(cp);
  char out[8];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  const int32_t n = ucnv_fromUChars(c, out, sizeof out, &u, 1, &err);
  if (U_FAILURE(err) || n <= 0) return {};
  return std::string(out, static_cast<size_t>(n));
}

// The one BMP character the converter reads from exactly these bytes; 0xFFFD when they are not one.
char32_t decode(UConverter* c, const std::string& bytes) {
  UChar out[4];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(c);
  const int32_t n = ucnv_toUChars(c, out, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err) || n != 1 || (out[0] >= 0xD800 && out[0] <= 0xDFFF)) return 0xFFFD;
  return out[0];
}

uint32_t four_byte_index(const std::string& b) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
  return (((u(0) - 0x81) * 10 + (u(1) - 0x30)) * 126 + (u(2) - 0x81)) * 10 + (u(3) - 0x30);
}

struct Range {
  uint32_t index, cp, count;
};

void write_array(FILE* f, const char* type, const char* name, const std::vector<uint32_t>& v) {
  std::fprintf(f, "inline constexpr %s %s[%zu] = {", type, name, v.size());
  for (size_t i = 0; i < v.size(); ++i) std::fprintf(f, "%s%u,", i % 16 == 0 ? "\n" : "", v[i]);
  std::fprintf(f, "\n};\n");
}

void write_ranges(FILE* f, const char* name, const std::vector<Range>& v) {
  std::fprintf(f, "inline constexpr FourByteRange %s[%zu] = {\n", name, v.size());
  for (const Range& r : v) std::fprintf(f, "{%u,%u,%u},\n", r.index, r.cp, r.count);
  std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) die("usage: gbk_table_gen OUTPUT");
  UConverter* gbk = open_strict("windows-936-2000");
  UConverter* gb18030 = open_strict("gb18030");

  // Two-byte characters: lead 0x81-0xFE, trail 0x40-0xFE (0x7F is no trail).
  std::vector<uint32_t> pair_cp(126 * 191, 0xFFFD);
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F)
        pair_cp[(lead - 0x81) * 191 + (trail - 0x40)] =
            decode(gbk, std::string{static_cast<char>(lead), static_cast<char>(trail)});
  if (decode(gbk, "\x80") != 0x20AC) die("0x80 is not the euro sign");
  // Bytes 0x80-0xFF on their own: the euro sign, 0xFF (a private-use character) and U+FFFD for leads.
  std::vector<uint32_t> single_cp(128);
  for (int b = 0x80; b <= 0xFF; ++b) single_cp[b - 0x80] = decode(gbk, std::string(1, static_cast<char>(b)));

  // For every lead byte and the byte after it, the UTF-8 of the pair they form, packed: the bytes
  // from the lowest and their count in the top byte; 0 where they form no pair.
  auto utf8_of = [](uint32_t cp) -> uint32_t {
    if (cp < 0x80) die("a high byte reads as ASCII");
    return cp < 0x800 ? (0xC0 | cp >> 6) | (0x80 | (cp & 0x3F)) << 8 | 2u << 24
                      : (0xE0 | cp >> 12) | (0x80 | ((cp >> 6) & 0x3F)) << 8 | (0x80 | (cp & 0x3F)) << 16 | 3u << 24;
  };
  std::vector<uint32_t> byte_pair_utf8(128 * 256, 0);
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F)
        byte_pair_utf8[(lead - 0x80) * 256 + trail] = utf8_of(pair_cp[(lead - 0x81) * 191 + (trail - 0x40)]);

  // Every BMP character to its GBK code: lead << 8 | trail, a lone byte as itself, 0 for none.
  std::vector<uint32_t> bmp_code(0x10000, 0);
  std::map<uint32_t, uint32_t> four;  // code point -> four-byte index, for what GBK cannot hold
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string b = encode(gbk, cp);
    if (cp < 0x80) {
      if (b.size() != 1 || static_cast<unsigned char>(b[0]) != cp) die("ASCII is not itself");
      bmp_code[cp] = cp;
      continue;
    }
    if (b.size() == 1 || b.size() == 2) {
      bmp_code[cp] = b.size() == 1 ? static_cast<unsigned char>(b[0])
                                   : static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1]);
      continue;
    }
    if (!b.empty()) die("a GBK code of unexpected length");
    const std::string g = encode(gb18030, cp);
    if (g.size() == 4) {
      four[cp] = four_byte_index(g);
    } else if (g.size() == 2) {
      // GB18030 gives this character a two-byte code that code page 936 reads as a private-use
      // character; it takes the four-byte code GB18030 gives that private-use character instead.
      const char32_t pua = decode(gbk, g);
      if (pua == 0xFFFD) die("a GB18030 two-byte code unknown to GBK");
      const std::string h = encode(gb18030, pua);
      if (h.size() != 4) die("no four-byte code to borrow");
      four[cp] = four_byte_index(h);
    } else {
      die("a character without a GB18030 code");
    }
  }
  std::vector<uint32_t> seen;
  for (const auto& [cp, index] : four) {
    if (index >= 39420) die("a BMP four-byte code out of range");
    seen.push_back(index);
  }
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) die("two characters share a four-byte code");

  std::vector<Range> by_cp;
  for (const auto& [cp, index] : four) {
    if (!by_cp.empty() && by_cp.back().cp + by_cp.back().count == cp && by_cp.back().index + by_cp.back().count == index)
      ++by_cp.back().count;
    else
      by_cp.push_back({index, static_cast<uint32_t>(cp), 1});
  }
  std::vector<Range> by_index = by_cp;
  std::sort(by_index.begin(), by_index.end(), [](const Range& a, const Range& b) { return a.index < b.index; });

  // Characters that leave a text in NFC whatever stands around them: no combining class and a "yes"
  // from the NFC quick check. Text made only of them needs no normalising before it is written.
  std::vector<uint32_t> nfc_stable(0x10000 / 32, 0);
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (u_getCombiningClass(static_cast<UChar32>(cp)) == 0 &&
        u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NFC_QUICK_CHECK) == UNORM_YES)
      nfc_stable[cp / 32] |= 1u << (cp % 32);
  }

  FILE* f = std::fopen(argv[1], "w");
  if (!f) die(std::string("cannot write ") + argv[1]);
  std::fprintf(f, "// Generated at build time by gbk_table_gen from ICU %s; not to be edited.\n", U_ICU_VERSION);
  write_array(f, "uint16_t", "kSingleCodePoint", single_cp);
  write_array(f, "uint16_t", "kPairCodePoint", pair_cp);
  write_array(f, "uint32_t", "kBytePairUtf8", byte_pair_utf8);
  write_array(f, "uint16_t", "kBmpCode", bmp_code);
  write_array(f, "uint32_t", "kNfcStable", nfc_stable);
  write_ranges(f, "kFourByCodePoint", by_cp);
  write_ranges(f, "kFourByIndex", by_index);
  if (std::fclose(f) != 0) die(std::string("cannot write ") + argv[1]);
  ucnv_close(gbk);
  ucnv_close(gb18030);
  std::printf("gbk_table_gen: %zu four-byte ranges\n", by_cp.size());
  return 0;
}
