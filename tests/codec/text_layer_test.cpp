// The one converter and the character walk. ICU's own converters are the reference: every GBK
// character keeps the platform's bytes, every other character becomes its GB18030 sequence and comes
// back as itself, and no helper takes a trail byte or a piece of a four-byte sequence for ASCII.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <memory>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"
#include "support/awkward_chars.h"

using namespace codec;
using test_text::kAwkwardChars;

namespace {

struct Icu {
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv;
  explicit Icu(const char* name) : conv(nullptr, ucnv_close) {
    UErrorCode err = U_ZERO_ERROR;
    conv.reset(ucnv_open(name, &err));
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    EXPECT_TRUE(U_SUCCESS(err)) << name;
  }
  // The converter's bytes for the units; empty when it cannot write them.
  std::string encode(std::u16string_view u) {
    char out[16];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv.get());
    const int32_t n = ucnv_fromUChars(conv.get(), out, sizeof out, reinterpret_cast<const UChar*>(u.data()),
                                      static_cast<int32_t>(u.size()), &err);
    return U_SUCCESS(err) ? std::string(out, static_cast<size_t>(n)) : std::string();
  }
  // What the converter reads from the bytes, with its usual substitutions.
  std::u16string decode(std::string_view bytes) {
    char16_t out[16];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv.get());
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out), 16, bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &err);
    return U_SUCCESS(err) ? std::u16string(out, static_cast<size_t>(n)) : u"<error>";
  }
};

std::u16string units_of(char32_t cp) {
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  return {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

std::u16string nfc(const std::u16string& u) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* n = unorm2_getNFCInstance(&err);
  char16_t out[32];
  const int32_t len = unorm2_normalize(n, reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                       reinterpret_cast<UChar*>(out), 32, &err);
  return std::u16string(out, static_cast<size_t>(len));
}

}  // namespace

TEST(TextLayer, EveryCharacterIsWrittenAsThePlatformOrGb18030WritesIt) {
  Icu cp936("windows-936-2000"), gb18030("gb18030");
  int checked = 0;
  std::vector<std::string> wrong;
  auto check = [&](char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFD) return;
    // The platform's converter precomposes first, so the character it writes is the NFC one.
    const std::u16string composed = nfc(units_of(cp));
    const Text ours = units::to_gbk(units_of(cp));
    const std::string platform = cp936.encode(composed);
    bool ok;
    if (!platform.empty()) {
      ok = ours == platform;  // today's bytes, the euro's 0x80 included
    } else if (composed != units_of(cp)) {
      ok = units::from_gbk(ours) == composed;
    } else {
      // Outside GBK: four bytes that read back as the character itself, GB18030's own sequence
      // wherever GB18030 has a four-byte one.
      const std::string standard = gb18030.encode(composed);
      ok = ours.size() == 4 && char_length(ours, 0) == 4 && units::from_gbk(ours) == composed &&
           (standard.size() != 4 || ours == standard);
    }
    ++checked;
    if (!ok && wrong.size() < 10)
      wrong.push_back("U+" + byte_to_hex(static_cast<int>(cp)) + " -> " + bytes_to_hex(text_to_bytes(ours)));
  };
  for (char32_t cp = 0; cp < 0x10000; ++cp) check(cp);
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 61) check(cp);
  check(0x10FFFF);
  EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? "" : wrong.front());
  EXPECT_GT(checked, 80000);
}

TEST(TextLayer, EveryTwoBytesReadAsThePlatformReadsThem) {
  // Pairs alone never form a four-byte sequence, so the platform's converter is the reference for
  // every one of them, broken pairs, 0x80 and 0xFF included.
  Icu cp936("windows-936-2000");
  std::vector<std::string> wrong;
  for (int a = 0x80; a <= 0xFF; ++a) {
    for (int b = 0; b <= 0xFF; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      if (units::from_gbk(bytes) != cp936.decode(bytes) && wrong.size() < 10)
        wrong.push_back(bytes_to_hex(text_to_bytes(bytes)));
    }
  }
  EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? "" : wrong.front());
}

TEST(TextLayer, AwkwardCharactersCrossEveryBoundary) {
  for (const auto& c : kAwkwardChars) {
    const Text g = c.gbk;
    EXPECT_EQ(gbk(c.utf8), g) << c.why;
    EXPECT_EQ(utf8(g), c.utf8) << c.why;
    EXPECT_EQ(from_qstring(QString::fromUtf8(c.utf8)), g) << c.why;
    EXPECT_EQ(to_qstring(g), QString::fromUtf8(c.utf8)) << c.why;
    EXPECT_EQ(char_length(g, 0), g.size()) << c.why;
    EXPECT_EQ(utf16_to_gbk(gbk_to_utf16(g, false)), g) << c.why;
    EXPECT_EQ(utf8_to_gbk(gbk_to_utf8(g)), g) << c.why;
    EXPECT_EQ(url_decode(url_encode(g, true, true), true), g) << c.why;
    EXPECT_EQ(url_decode(url_encode(g, false, false), false), g) << c.why;
  }
  EXPECT_EQ(url_encode(gbk("😀"), true, true), "%F0%9F%98%80");
  EXPECT_EQ(bytes_to_hex(gbk_to_utf16(gbk("😀"), true)), "3DD800DE");
}

// Shown text is converted into a string sized by the byte count: broken and cut-off sequences, lone
// lead bytes and four-byte characters at the very end must all fit and match the unit conversion.
TEST(TextLayer, WindowStringsMatchUnitsForAnyBytes) {
  const Text cases[] = {"\x81", "\x81\x30", "\x81\x30\x81", "\x90\x30\x81\x30", "a\x95\x32\x82\x36",
                        "\xFF\xFE\x80", std::string(3, '\0') + "\xD5\x5C", gbk("誠擺😀𠮷") + "\xD5"};
  for (const Text& c : cases) {
    const std::u16string u = units::from_gbk(c);
    EXPECT_EQ(to_qstring(c), QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size())))
        << bytes_to_hex(text_to_bytes(c));
  }
}

TEST(TextLayer, LostCharactersStayQuestionMarks) {
  // U+FFFD and surrogate halves stand for characters lost before they arrived: "?" as always.
  EXPECT_EQ(utf8_to_gbk("a\xFF" "b"), "a?b");
  EXPECT_EQ(utf8_to_gbk("\xEF\xBF\xBD"), "?");
  EXPECT_EQ(utf16_to_gbk({0x3D, 0xD8, 0x41, 0x00}), "?A");
  EXPECT_EQ(gbk_to_utf8("\x81"), "\xEF\xBF\xBD");  // a lead byte without its trail
  // A four-byte shape that names no character is one lost character, not four.
  EXPECT_EQ(gbk_to_utf8("\xFE\x39\xFE\x39" "a"), "\xEF\xBF\xBD" "a");
  // Composite characters are precomposed before they are written, as before.
  EXPECT_EQ(utf8_to_gbk("e\xCC\x81"), gbk("é"));
  // A text that precomposing makes longer: U+0344 is U+0308 U+0301 in NFC.
  std::u16string grown;
  for (int i = 0; i < 40; ++i) grown += u"\u0308\u0301";
  const Text expected = units::to_gbk(grown);
  EXPECT_EQ(expected.size(), 80u * 4);  // both marks are four-byte sequences
  EXPECT_EQ(units::to_gbk(std::u16string(40, u'\u0344')), expected);
}

TEST(CharacterWalk, AsciiIsNeverFoundInsideACharacter) {
  for (const auto& c : kAwkwardChars) {
    const Text g = c.gbk;
    if (g.size() == 1) continue;  // the euro sign has no ASCII byte to hide
    const char last = g.back();
    const Text text = g + g + last + g;  // the ASCII byte stands on its own once, at 2 * size
    EXPECT_EQ(find_ascii(text, last), 2 * g.size()) << c.why;
    EXPECT_EQ(find_chars(text, Text(1, last)), 2 * g.size()) << c.why;
    EXPECT_EQ(replace_all(text, Text(1, last), "#"), g + g + "#" + g) << c.why;
    EXPECT_EQ(split(text, Text(1, last)), (std::vector<Text>{g + g, g})) << c.why;
    EXPECT_FALSE(ends_with(g, Text(1, last))) << c.why;
    EXPECT_EQ(text_between(text, g + g, g), Text(1, last)) << c.why;
  }
  // A trail byte that is a letter folds neither in searching nor in lowering.
  EXPECT_EQ(find_nocase(gbk("癮A"), "a"), 2u);
  EXPECT_EQ(find_nocase(gbk("癆"), "\xB0" "a"), std::string_view::npos);
  EXPECT_EQ(ascii_lower(gbk("癆A")), gbk("癆a"));
  EXPECT_EQ(replace_pairs(gbk("癮a{X}"), {{"A", "b"}, {"{x}", "y"}}), gbk("癮by"));
  // Digits inside a four-byte sequence are no digits of the text.
  EXPECT_EQ(find_ascii(gbk("😀9"), '9'), 4u);
  EXPECT_EQ(leading_number(gbk("12😀3")), 12);
  EXPECT_EQ(text_right_of(gbk("a/癮/b"), "/"), "b");
  EXPECT_EQ(text_left_of(gbk("誠\\x"), "\\"), gbk("誠"));
}

TEST(CharacterWalk, HelpersKeepTheirContract) {
  EXPECT_EQ(split("a,,b", ","), (std::vector<Text>{"a", "", "b"}));
  EXPECT_EQ(split("a,,b,", ",", true), (std::vector<Text>{"a", "b"}));
  EXPECT_EQ(split("ab", ""), (std::vector<Text>{"ab"}));
  EXPECT_EQ(split_lines("a\r\n\nb\n"), (std::vector<Text>{"a", "", "b"}));
  EXPECT_EQ(trim_blanks(" \t\r\nx y\n "), "x y");
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
  EXPECT_EQ(leading_number("0042x"), 42);
  EXPECT_EQ(leading_number("-5"), 0);
  EXPECT_EQ(leading_number("99999999999999999999999"), 999999999999999999LL);
  EXPECT_TRUE(matches_at("xAbc", 1, "aBC", true));
  EXPECT_FALSE(matches_at("xAbc", 1, "aBC", false));
  EXPECT_FALSE(matches_at("ab", 1, "bc", true));
  EXPECT_EQ(text_right_of("aaa", "aa"), "");  // the last occurrence starts at the second "a"
}
