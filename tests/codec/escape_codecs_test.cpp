#include "codec/escape_codecs.h"

#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "script/script_engine.h"

using namespace codec;

TEST(EscapeCodecs, Unescape) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"\\u4e2d\\u6587", "中文"},
      {"%u4E2D%20a", "中 a"},
      {"it's\r\nfine", "it's\r\nfine"},  // quotes and line breaks survive
      {"%41%e9", "Aé"},                  // two-digit escapes name Latin-1 characters
      {"a\\nb", "a\nb"},                 // the script's own string escapes apply first
      {"\r%41", "A"},                    // one leading CR is dropped
      {"’", "'"},
      {"誠u4e2d", "誠u4e2d"},            // the trail byte of 誠 is no backslash
      {"誠\\u4e2d擺", "誠中擺"},
      {"\\ud83d\\ude00%uD842%uDFB7", "😀𠮷"},  // surrogate pairs become the characters they form
  };
  for (const auto& c : cases) EXPECT_EQ(js_unescape(gbk(c.in)), gbk(c.out)) << c.in;
}

TEST(EscapeCodecs, UnescapeFallsBackWhenTheScriptFails) {
  // A final backslash escapes the closing quote, so the script does not compile.
  EXPECT_EQ(js_unescape(gbk("%u4e2d%u6587x\\")), gbk("中文x\\"));
  // A lone line feed ends the literal too.
  EXPECT_EQ(js_unescape(gbk("a%u4e2d\nb")), gbk("a中\nb"));
  EXPECT_EQ(js_unescape(""), "");
}

TEST(EscapeCodecs, Escape) {
  // JavaScript's escape of the text itself, whatever it holds; only the quote stays as it is.
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"中 a'", "%u4E2D%20a'"},
      {"@*_+-./~!", "@*_+-./%7E%21"},
      {"é", "%E9"},
      {"a\\", "a%5C"},
      {"C:\\temp", "C%3A%5Ctemp"},
      {"a\r\nb\n", "a%0D%0Ab%0A"},
      {"’%u", "%u2019%25u"},
      {"誠擺", "%u8AA0%u64FA"},
      {"😀𠮷", "%uD83D%uDE00%uD842%uDFB7"},
  };
  for (const auto& c : cases) EXPECT_EQ(js_escape(gbk(c.in)), c.out) << c.in;
}

TEST(EscapeCodecs, FallbackDecoder) {
  EXPECT_EQ(percent_u_fallback_decode(gbk("a%u4e2d%u6587b")), gbk("a中文b"));
  EXPECT_EQ(percent_u_fallback_decode("%u00e9x"), "%x");  // leading digits "00" read as 0
  EXPECT_EQ(percent_u_fallback_decode("abc"), "");        // no "%u": nothing before, nothing decoded
  EXPECT_EQ(percent_u_fallback_decode("%"), "%");
}

TEST(EscapeCodecs, HtmlEntities) {
  EXPECT_EQ(html_entity_encode(gbk("中文")), "&#20013&#25991");
  EXPECT_EQ(html_entity_encode(gbk("€")), "&#8364");
  EXPECT_EQ(html_entity_encode("\xFE\x50"), "&#59413");  // a unit above 0x7FFF stays positive
  EXPECT_EQ(html_entity_encode("   "), "");
  EXPECT_EQ(html_entity_encode(" a"), "&#32&#97");
  EXPECT_EQ(html_entity_decode("x&#20013;y&#25991"), gbk("中文"));
  EXPECT_EQ(html_entity_decode("plain"), "");
  EXPECT_EQ(html_entity_decode("&#65&#;&#66"), "A");  // no digits: a zero unit ends the text
  EXPECT_EQ(html_entity_decode("&#65601"), "A");      // cut to 16 bits
  EXPECT_EQ(html_entity_decode("&#55357&#56832"), gbk("😀"));  // a surrogate pair is one character
  EXPECT_EQ(html_entity_encode(gbk("😀")), "&#55357&#56832");
  EXPECT_EQ(html_entity_decode("&#55357"), "?");  // half a pair stands for a lost character
}

// The script-based codecs are computed natively; this proves they return what a real engine returns
// for the very script text they stand for.
namespace {

Text engine_step(const char* function, const Text& literal) {
  script::ScriptEngine engine;
  engine.execute_statement("function xx(){var x='" + literal + "';return " + function + "(x);}");
  return engine.run("xx");
}

const char* const kTrickyInputs[] = {
    "\\u4e2d\\u6587", "%u4E2D%20a", "\\\\u4e2d", "\\U4e2d", "a\\", "a\\\\", "a\\\\\\", "\\n\\r\\t\\b\\f\\v",
    "\\x41\\x4", "\\x", "\\0", "\\0a", "\\00", "\\01", "\\8", "\\9", "\\101", "\\u{41}", "\\u{1F600}",
    "\\u{110000}", "\\u{}", "\\u12", "\\u12345", "\\c\\d\\%", "line\r\nbreak", "\rlead", "mid\rcr", "lf\nonly",
    "\\\r\ncont", "\\\rcont", "\\\ncont", "it's", "\"double\"", "’curly", "%", "ab%", "%4", "%zz", "%u",
    "%u12", "%u123", "%u12345", "%uD83D%uDE00", "%uD83D", "%00x", "%u0000y", "\\ud83d\\ude00",
    "%E4%B8%AD", "中文", "\x81", "a\x81", "\x81\\", "\x95\\u", "€", "\xA1\xA1", "%u20AC%80", "{$}", "\xFF\xFF",
    "%u00e9", "tab\there", "\\'", "\\\"", "</script>", "%%41", "%u%u4e2d", "誠u4e2d", "C:\\temp", "😀𠮷",
};

}  // namespace

TEST(EscapeCodecsDifferential, EngineStepsMatchARealEngine) {
  for (const char* raw : kTrickyInputs) {
    const Text in = gbk(raw);
    // Only texts that reach the engine: a quote of the input never does.
    const Text literal = in.find('\'') == Text::npos ? in : Text();
    if (literal.empty()) continue;
    EXPECT_EQ(script_unescape(literal), engine_step("unescape", literal)) << raw;
    EXPECT_EQ(script_escape(literal), engine_step("escape", literal)) << raw;
  }
}

TEST(EscapeCodecsDifferential, WholeCodecsMatchTheEngineRoute) {
  const ScriptStep real_unescape = [](const Text& l) { return engine_step("unescape", l); };
  const ScriptStep real_escape = [](const Text& l) { return engine_step("escape", l); };
  for (const char* raw : kTrickyInputs) {
    const Text in = gbk(raw);
    EXPECT_EQ(js_unescape(in), js_unescape_using(in, real_unescape)) << raw;
    EXPECT_EQ(js_escape(in), js_escape_using(in, real_escape)) << raw;
  }
}
