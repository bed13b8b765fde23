#include "codec/codecs.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/qt_text.h"

using namespace codec;

namespace {
Bytes b(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<unsigned char>(x));
  return out;
}
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
}  // namespace

TEST(UrlCodec, Encode) {
  struct Case { const char* in; bool keep; bool utf8; const char* out; };
  const Case cases[] = {
      {"a b-c.中", true, false, "a%20b-c.%D6%D0"},
      {"a b-c.中", true, true, "a%20b-c.%E4%B8%AD"},
      {"a b", false, false, "%61%20%62"},
      {"_~/+*", true, false, "%5F%7E%2F%2B%2A"},
      {"", true, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode(gbk(c.in), c.keep, c.utf8), gbk(c.out)) << c.in;
}

TEST(UrlCodec, Decode) {
  struct Case { const char* in; bool utf8; Text out; };
  const Case cases[] = {
      {"%d6%d0+", false, gbk("中+")},
      {"%E4%B8%AD", true, gbk("中")},
      {"ab%", false, "ab"},
      {"%2f%2F", false, "//"},
      {"a%00b", false, "ab"},     // a zero byte adds nothing
      {"%4", false, "@"},         // past the end reads as the digit 0
      {"%zz", false, "\xDE"},     // a non-digit counts as position -1
      {"\xD6\xD0%41", false, "\xD6\xD0" "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_decode(c.in, c.utf8), c.out) << c.in;
}

TEST(Base64, Encode) {
  const std::pair<const char*, const char*> cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""},
                                                       {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(bytes_of(in)), out) << in;
}

TEST(Base64, EveryLengthRoundTrips) {
  Bytes data;
  for (int n = 0; n < 70; ++n) {
    const Text enc = base64_encode(data);
    EXPECT_EQ(enc.size(), (data.size() + 2) / 3 * 4);
    EXPECT_EQ(base64_decode(enc, false), data) << n;
    EXPECT_EQ(base64_decode_fast(bytes_of(enc)), data) << n;
    EXPECT_EQ(hex_to_bytes(bytes_to_hex(data)), data) << n;
    data.push_back(static_cast<unsigned char>(n * 37 + 11));
  }
}

TEST(Base64, DecodeSlotRule) {
  struct Case { Text in; bool strip; Bytes out; };
  const Case cases[] = {
      {"YW Jj\r\n", false, bytes_of("abc")},
      {"YWJj", false, bytes_of("abc")},
      {"YQ==", false, bytes_of("a")},
      {"QUI=", false, bytes_of("AB")},
      {"QUI", false, b({0x41, 0x42, 0x00})},
      {"YQ", false, b({0x61, 0x00, 0x00})},
      {"YQ", true, b({0x61})},
      {"AAAA", false, b({0, 0, 0})},
      {"AAAA", true, {}},
      {"", false, {}},
      {"YW\xA1\xA1Jj", false, bytes_of("abc")},  // the full-width blank goes too
      {"YWJjY=", false, b({0x61, 0x62, 0x63})},  // "=" in slot 2 of the last group: 5 - 2 bytes go
      // A tab ends the middle group at slot 3; slot 4 keeps the previous group's 'j' (35).
      {"YWJjYW\txYWJj", false, b({0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63})},
      {"Y\rW\nJj", false, b({0x60, 0xD0, 0x00, 0x26, 0x30, 0x00})},  // a lone CR ends its group
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.in, c.strip), c.out) << c.in;
}

TEST(Base64, FastPair) {
  const Bytes data(100, 'x');
  const Bytes enc = base64_encode_fast(data);
  const Text text = bytes_to_text(enc);
  ASSERT_EQ(enc.back(), 0);
  EXPECT_EQ(text.size(), 136u + 6u);  // lines of 64, 64 and 8 characters, each with CR LF
  EXPECT_EQ(text.substr(64, 2), "\r\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(base64_decode_fast(bytes_of(text)), data);
  EXPECT_EQ(base64_decode_fast(bytes_of("YW Jj\t\r\n")), bytes_of("abc"));
  EXPECT_EQ(base64_decode_fast(bytes_of("YQ==")), bytes_of("a"));
  EXPECT_EQ(base64_decode_fast(bytes_of("YQ")), bytes_of("a"));
  for (const char* bad : {"YW*j", "YQ=x", "Y", "YQ===", "YQ="})
    EXPECT_TRUE(base64_decode_fast(bytes_of(bad)).empty()) << bad;
  EXPECT_TRUE(base64_encode_fast({}).empty());
}

TEST(Base64, FastDecoderFedInPiecesAgreesWithTheWholeText) {
  // Cut at every place, a group, a blank run or the padding split across pieces decodes the same.
  for (const std::string whole : {"YWJj ZGVm\r\nZ2g=", "YQ==", "YW\tJ jZA", "YWJj\nZ*Vm", "YQ=x", "YWJjZ"}) {
    Text expected;
    const bool accepted = append_base64_decoded(whole, expected);
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      Base64FastDecoder decoder;
      Text out;
      const bool ok = decoder.feed(std::string_view(whole).substr(0, cut), out) &&
                      decoder.feed(std::string_view(whole).substr(cut), out) && decoder.finish(out);
      EXPECT_EQ(ok, accepted) << whole << " cut at " << cut;
      if (ok) EXPECT_EQ(out, expected) << whole << " cut at " << cut;
    }
  }
}

TEST(Hex, Conversions) {
  EXPECT_EQ(bytes_to_hex(b({0x00, 0x0F, 0xAB})), "000FAB");
  EXPECT_EQ(hex_to_bytes("0fab"), b({0x0F, 0xAB}));
  EXPECT_EQ(hex_to_bytes("ABC"), b({0xAB, 0x0C}));
  EXPECT_EQ(hex_to_bytes("G1"), b({0xE1}));  // (-2) * 16 + 1, low 8 bits
  EXPECT_TRUE(hex_to_bytes("").empty());
  EXPECT_EQ(hex_value("ff"), 255);
  EXPECT_EQ(hex_value("4E2D"), 0x4E2D);
  EXPECT_EQ(byte_to_hex(0), "00");
  EXPECT_EQ(byte_to_hex(10), "0A");
  EXPECT_EQ(byte_to_hex(255), "FF");
}

namespace {
// The hexadecimal lines as the chain of whole buffers computes them: the recoder must match it.
Text chained(const Text& hex, HexRecoder::Direction d) {
  return d == HexRecoder::Direction::Utf16ToUtf8 ? bytes_to_hex(utf16_to_utf8(hex_to_bytes(hex)))
                                                 : bytes_to_hex(utf8_to_utf16(hex_to_bytes(hex)));
}
Text recoded(const Text& hex, HexRecoder::Direction d, size_t room) {
  HexRecoder r(hex, d);
  Text out;
  std::vector<char> piece(room);
  while (const size_t n = r.write(piece.data(), room)) {
    EXPECT_LE(n, room);
    out.append(piece.data(), n);
  }
  EXPECT_LE(out.size(), r.size_bound()) << hex;
  return out;
}
}  // namespace

TEST(HexRecoder, MatchesTheChainOnAwkwardDigits) {
  using D = HexRecoder::Direction;
  struct Case { const char* hex; D d; const char* out; };
  const Case cases[] = {
      {"", D::Utf16ToUtf8, ""},
      {"2D4E", D::Utf16ToUtf8, "E4B8AD"},
      {"2d4e", D::Utf16ToUtf8, "E4B8AD"},
      {"41", D::Utf16ToUtf8, ""},               // one byte is no unit
      {"410", D::Utf16ToUtf8, "41"},            // a last lone digit is a byte of its own
      {"41F", D::Utf16ToUtf8, "E0BD81"},
      {"3DD800DE", D::Utf16ToUtf8, "F09F9880"},  // a surrogate pair
      {"3DD8", D::Utf16ToUtf8, "EFBFBD"},        // lone halves
      {"00DE3DD8", D::Utf16ToUtf8, "EFBFBDEFBFBD"},
      {"3DD84100", D::Utf16ToUtf8, "EFBFBD41"},
      {"410000004200", D::Utf16ToUtf8, "410000"},    // from a zero unit on, every byte is zero
      {"4100000000D8", D::Utf16ToUtf8, "4100000000"},
      {"41000000", D::Utf16ToUtf8, "4100"},
      {"zzzz", D::Utf16ToUtf8, "EFBFBD"},       // a non-digit counts as -2: DE DE
      {"g1g1", D::Utf16ToUtf8, "EE87A1"},
      {"", D::Utf8ToUtf16, "0000"},
      {"E4B8AD", D::Utf8ToUtf16, "2D4E0000"},
      {"4", D::Utf8ToUtf16, "04000000"},
      {"0", D::Utf8ToUtf16, "0000"},            // a lone "0" is a zero byte: the end
      {"410042", D::Utf8ToUtf16, "41000000"},   // the bytes end at the first zero
      {"E4B8", D::Utf8ToUtf16, "FDFF0000"},     // cut short by the end
      {"E4B800", D::Utf8ToUtf16, "FDFF0000"},   // cut short by a zero byte
      {"E4B8A", D::Utf8ToUtf16, "FDFF0A000000"},
      {"C0AF", D::Utf8ToUtf16, "FDFFFDFF0000"},  // overlong
      {"EDA080", D::Utf8ToUtf16, "FDFFFDFFFDFF0000"},  // an encoded surrogate
      {"F09F9880", D::Utf8ToUtf16, "3DD800DE0000"},
      {"F4908080", D::Utf8ToUtf16, "FDFFFDFFFDFFFDFF0000"},  // above U+10FFFF
      {"E4B8ADzz", D::Utf8ToUtf16, "2D4EFDFF0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chained(c.hex, c.d), c.out) << c.hex;
    EXPECT_EQ(recoded(c.hex, c.d, 1 << 16), c.out) << c.hex;
    EXPECT_EQ(recoded(c.hex, c.d, HexRecoder::kMinRoom), c.out) << c.hex;
  }
  // GBK text read as digits, as the page does with whatever is in the box.
  for (const D d : {D::Utf16ToUtf8, D::Utf8ToUtf16}) {
    const Text chinese = gbk("中文编码测试，abc-123");
    EXPECT_EQ(recoded(chinese, d, 64), chained(chinese, d));
  }
}

TEST(HexRecoder, AgreesWithTheChainOnRandomDigits) {
  using D = HexRecoder::Direction;
  // Digits that make zero bytes, surrogate halves, UTF-8 leads and continuations turn up often,
  // among non-digits and both cases.
  const char* const pieces[] = {"00", "0", "D8", "DC", "DF", "3D", "E4", "B8", "AD", "ED", "A0", "F0", "F4", "8F",
                                "9F", "C2", "80", "BF", "41", "7F", "ff", "e0", "z", "g", "\xD6\xD0", " "};
  std::mt19937 rng(14);
  for (int round = 0; round < 4000; ++round) {
    Text hex;
    const int count = static_cast<int>(rng() % 24);
    for (int k = 0; k < count; ++k) hex += pieces[rng() % std::size(pieces)];
    const size_t room = HexRecoder::kMinRoom + rng() % 24;
    for (const D d : {D::Utf16ToUtf8, D::Utf8ToUtf16}) {
      const Text expected = chained(hex, d);
      ASSERT_EQ(recoded(hex, d, room), expected) << hex;
      Text appended = "x";
      append_recoded_hex(hex, d, appended);
      ASSERT_EQ(appended, "x" + expected) << hex;
    }
  }
}

TEST(Unicode, ConvertedInPiecesAsWhole) {
  // Megabytes, so the text is cut several times: characters whose trail looks like ASCII ("誠" is
  // D5 5C), a combining accent after an ASCII letter, broken sequences, and a long run with no place
  // to cut.
  Text gbk_text;
  std::string utf8_text;
  for (int i = 0; i < 150000; ++i) {
    gbk_text += gbk("誠擺中文 e") + "\x81\x30\x81\x30" + "\xFF\x81\n";
    // Every ASCII byte here is a letter that the accent after it composes with.
    utf8_text += "e\xCC\x81\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8";
  }
  gbk_text += Text(3 << 20, '\xD6');
  utf8_text += std::string(1 << 21, '\xE4') + "a" + std::string(1 << 21, '\xAD');
  const auto joined = [](auto convert, const std::string& in, size_t* pieces) {
    std::string out;
    convert(in, [&](std::string_view piece) {
      out.append(piece);
      ++*pieces;
    });
    return out;
  };
  size_t pieces = 0;
  EXPECT_EQ(joined(gbk_to_utf8_pieces, gbk_text, &pieces), gbk_to_utf8(gbk_text));
  EXPECT_GT(pieces, 3u);
  pieces = 0;
  EXPECT_EQ(joined(utf8_to_gbk_pieces, utf8_text, &pieces), utf8_to_gbk(utf8_text));
  EXPECT_GT(pieces, 3u);
  // Everything from a zero byte on is dropped, as the whole conversion drops it.
  const std::string with_zero = utf8_text + std::string(1, '\0') + "tail";
  pieces = 0;
  EXPECT_EQ(joined(utf8_to_gbk_pieces, with_zero, &pieces), utf8_to_gbk(with_zero));
}

TEST(Unicode, Utf16AndUtf8) {
  EXPECT_EQ(gbk_to_utf16("A", false), b({0x41, 0, 0, 0}));
  EXPECT_EQ(gbk_to_utf16("A", true), b({0x41, 0}));
  EXPECT_TRUE(gbk_to_utf16("", false).empty());
  EXPECT_EQ(gbk_to_utf16(gbk("中"), true), b({0x2D, 0x4E}));
  EXPECT_EQ(utf8_to_utf16(b({0xE4, 0xB8, 0xAD})), b({0x2D, 0x4E, 0, 0}));
  EXPECT_EQ(utf8_to_utf16(b({0x41, 0x00, 0x42})), b({0x41, 0, 0, 0}));
  EXPECT_EQ(utf16_to_gbk(b({0x2D, 0x4E, 0, 0, 0x41, 0})), gbk("中"));
  EXPECT_EQ(utf16_to_gbk(b({0x3D, 0xD8, 0x00, 0xDE})), "\x94\x39\xFC\x36");  // outside GBK: GB18030
  EXPECT_EQ(utf16_to_gbk(b({0x41, 0x00, 0x3D, 0xD8, 0x42, 0x00})), "A?B");  // a lone surrogate
  EXPECT_EQ(utf16_to_gbk(b({0x65, 0x00, 0x01, 0x03})), gbk("é"));  // e + combining acute, precomposed
  EXPECT_EQ(utf16_to_utf8(b({0x2D, 0x4E, 0x41, 0x00})), b({0xE4, 0xB8, 0xAD, 0x41}));
  EXPECT_EQ(utf16_to_utf8(b({0x41, 0x00, 0x00, 0x00, 0x2D, 0x4E})), b({0x41, 0, 0, 0, 0}));
  EXPECT_EQ(utf16_to_utf8(b({0x00, 0xDC})), b({0xEF, 0xBF, 0xBD}));
  EXPECT_TRUE(utf16_to_utf8({}).empty());
  EXPECT_EQ(gbk_to_utf8(gbk("中a")), "中a");
  EXPECT_EQ(gbk_to_utf8_bytes(gbk("中")), b({0xE4, 0xB8, 0xAD, 0x00}));
  EXPECT_TRUE(gbk_to_utf8_bytes("").empty());
  EXPECT_EQ(utf8_to_gbk("中文"), gbk("中文"));
  EXPECT_EQ(utf8_to_gbk("a\xFF" "b"), "a?b");  // invalid UTF-8 → U+FFFD → "?"
  EXPECT_EQ(utf8_to_gbk("\xF0\x9F\x98\x80"), "\x94\x39\xFC\x36");
  EXPECT_EQ(utf8_bytes_to_gbk(b({0xE4, 0xB8, 0xAD, 0x00, 0x41})), gbk("中"));
  EXPECT_EQ(gbk_to_utf8("\x80"), "€");  // code page 936 maps 0x80 to the euro sign
}

TEST(TextHelpers, Slicing) {
  EXPECT_EQ(text_between("a=\"x\";", gbk("=#引号"), gbk("#引号"), 1, false), "x");
  EXPECT_EQ(text_between("<A>x</a>", "<a>", "</A>", 1, true), "x");
  EXPECT_EQ(text_between("<A>x</a>", "<a>", "</A>", 1, false), "");
  EXPECT_EQ(text_between("[1][2]", "[", "]", 3, false), "2");
  EXPECT_EQ(text_between("[1", "[", "]", 1, false), "");
  EXPECT_EQ(text_right_of("a/b/c", "/", 0, false, false), "c");
  EXPECT_EQ(text_right_of("a/b/c", "/", 3, true, false), "b/c");
  EXPECT_EQ(text_right_of("abc", "/", 0, false, false), "");
  EXPECT_EQ(text_left_of("a/b/c", "/", 1, false), "a");
  EXPECT_EQ(text_left_of("a/b/c", "/", 3, false), "a/b");
  EXPECT_EQ(text_left_of("aXb", "x", 0, true), "a");
  EXPECT_EQ(text_left_of("abc", "/", 1, false), "");
}

TEST(TextHelpers, ReplacePairs) {
  EXPECT_EQ(replace_pairs("v={data};", {{"{DATA}", "x"}}), "v=x;");
  EXPECT_EQ(replace_pairs("{a}", {{"{a}", "{b}"}, {"{b}", "y"}}), "y");
  EXPECT_EQ(replace_pairs("aaa", {{"a", "aa"}}), "aaaaaa");  // a replacement is not searched again by its own pair
  EXPECT_EQ(replace_pairs("abc", {{"", "x"}}), "abc");
  // "傿" is 83 42 and "猙" is AA 62: neither trail byte may be taken for the letter "b",
  // nor may a double-byte character match another one that differs only in an ASCII-looking byte.
  EXPECT_EQ(replace_pairs("\x83\x42" "b\xAA\x62", {{"b", "X"}}), "\x83\x42" "X\xAA\x62");
  EXPECT_EQ(replace_pairs("\x83\x62", {{"\x83\x42", "X"}}), "\x83\x62");
  EXPECT_EQ(replace_pairs("\xD6\xD0" "B\xD6\xD0", {{"\xD6\xD0" "b", "Y"}}), "Y\xD6\xD0");
}

TEST(TextHelpers, Timestamp) {
  Text t13, t10;
  for (int attempt = 0; attempt < 5; ++attempt) {  // retry when a second boundary falls between the calls
    t13 = timestamp_text(false);
    t10 = timestamp_text(true);
    if (t13.substr(0, 10) == t10) break;
  }
  EXPECT_EQ(t13.size(), 13u);
  EXPECT_EQ(t10.size(), 10u);
  EXPECT_EQ(t13.substr(0, 10), t10);
  EXPECT_EQ(t13.find_first_not_of("0123456789"), Text::npos);
}
