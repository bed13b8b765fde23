#include "json/json_document.h"

#include <gtest/gtest.h>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "json/json_compress.h"
#include "json/json_ops.h"
#include "json/json_tree.h"

namespace {

using json::JsonDocument;
using json::JsonNode;

std::vector<JsonNode> nodes_of(const Text& text, bool* parsed = nullptr) {
  JsonDocument doc;
  bool ok = doc.parse(text);
  if (parsed) *parsed = ok;
  std::vector<JsonNode> out;
  EXPECT_EQ(doc.all_nodes(out), doc.node_count());
  return out;
}

const Text kNested = R"({"a":{"b":[true,null,"x\u4e2dy",1.50]}})";

TEST(JsonDocument, NestedExampleGivesOneRowPerNodeInDocumentOrder) {
  bool ok = false;
  auto nodes = nodes_of(kNested, &ok);
  EXPECT_TRUE(ok);
  std::vector<JsonNode> expected = {
      {"JSON", "{ 1 }", 1, 4}, {"a", "{ 1 }", 2, 4},    {"b", "[ 4 ]", 3, 5},        {"[0]", "true", 4, 3},
      {"[1]", "null", 4, 6},   {"[2]", R"(x\u4e2dy)", 4, 2}, {"[3]", "1.50", 4, 0},
  };
  EXPECT_EQ(nodes, expected);
}

TEST(JsonDocument, GetPropertyOnTheNestedExample) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(kNested));
  struct Case {
    Text path;
    bool unwrap;
    Text value;
    int kind;
    int node;
  };
  const Case cases[] = {
      {"a.b[2]", true, "x" + codec::gbk("中") + "y", 2, 6},
      {"a.b[2]", false, R"(x\u4e2dy)", 2, 6},
      {"a.b[0]", true, "1", 3, 4},
      {"a.b[0]", false, "true", 3, 4},
      {"a.b[1]", true, "", 6, 5},
      {"a.b", true, "4", 5, 3},
      {"a.b", false, "[ 4 ]", 5, 3},
      {"a", true, "1", 4, 2},
      {"", false, "{ 1 }", 4, 1},
      {"", true, "1", 4, 1},
      {"a.b[3]", true, "1.50", 0, 7},
      {"b", true, "", 0, 0},        // b is not a top-level member
      {"a.b[4]", false, "", 0, 0},  // no such element
      {"a.c", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    int kind = -1, node = -1;
    EXPECT_EQ(doc.get_property(c.path, &kind, &node, c.unwrap), c.value) << c.path;
    EXPECT_EQ(kind, c.kind) << c.path;
    EXPECT_EQ(node, c.node) << c.path;
  }
  EXPECT_EQ(doc.member_count("a.b"), 4);
  EXPECT_EQ(doc.member_count("a"), 1);
  EXPECT_EQ(doc.member_count(""), 1);
  EXPECT_EQ(doc.member_count("a.b[0]"), 0);
  EXPECT_EQ(doc.member_count("nope"), 0);
}

TEST(JsonDocument, PathsIntoArraysAndSiblings) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"([{"x":1},{"x":2,"y":{"z":"deep"}}])"));
  EXPECT_EQ(doc.get_property("[0].x"), "1");
  EXPECT_EQ(doc.get_property("[1].x"), "2");
  EXPECT_EQ(doc.get_property("[1].y.z", nullptr, nullptr, true), "deep");
  EXPECT_EQ(doc.get_property("[0].y.z"), "");
  EXPECT_EQ(doc.member_count("[1]"), 2);
  // A table read member by member, the way the request page reads its address table.
  JsonDocument table;
  Text big = "{";
  for (int i = 0; i < 500; ++i) big += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":\"v" + std::to_string(i) + "\"");
  big += "}";
  ASSERT_TRUE(table.parse(big));
  EXPECT_EQ(table.member_count(""), 500);
  EXPECT_EQ(table.node_count(), 501);
  EXPECT_EQ(table.get_property("k499", nullptr, nullptr, true), "v499");
}

TEST(JsonDocument, ForgivingReaderCases) {
  struct Case {
    const char* text;
    bool parsed;
    std::vector<JsonNode> nodes;
  };
  const Case cases[] = {
      // a call wrapper before the first bracket is skipped
      {R"(callback({"a":1}))", true, {{"JSON", "{ 1 }", 1, 4}, {"a", "1", 2, 1}}},
      // an empty element between two commas is null with an empty value
      {"[1,,2]", true, {{"JSON", "[ 3 ]", 1, 5}, {"[0]", "1", 2, 1}, {"[1]", "", 2, 6}, {"[2]", "2", 2, 1}}},
      // trailing commas: one more null element in an array, nothing in an object
      {"[1,]", true, {{"JSON", "[ 2 ]", 1, 5}, {"[0]", "1", 2, 1}, {"[1]", "", 2, 6}}},
      {R"({"a":1,})", true, {{"JSON", "{ 1 }", 1, 4}, {"a", "1", 2, 1}}},
      // a second top-level container replaces the first
      {R"({} {"x":1})", true, {{"JSON", "{ 1 }", 1, 4}, {"x", "1", 2, 1}}},
      {"{}", false, {{"JSON", "{ 0 }", 1, 4}}},
      {"[]", false, {{"JSON", "[ 0 ]", 1, 5}}},
      {"no brackets at all", false, {}},
      // a name ends at the first quote even after a backslash; the rest up to ':' is ignored
      {R"({"a\"b":1})", true, {{"JSON", "{ 1 }", 1, 4}, {R"(a\)", "1", 2, 1}}},
      // a mismatched bracket closes what is open
      {"[1}", true, {{"JSON", "{ 0 }", 1, 4}, {"[0]", "1", 2, 1}}},
      // an empty member value is null; bare values lose their blanks
      {R"({"a":,"b": tr ue ,"c":"l1)"
       "\r\n"
       R"(l2"})",
       true,
       {{"JSON", "{ 3 }", 1, 4}, {"a", "", 2, 6}, {"b", "true", 2, 3}, {"c", "l1l2", 2, 2}}},
      // escapes stay as written; an escaped quote does not end the string
      {R"(["q\"x\\",NULL,False,abc])",
       true,
       {{"JSON", "[ 4 ]", 1, 5}, {"[0]", R"(q\"x\\)", 2, 2}, {"[1]", "NULL", 2, 6}, {"[2]", "False", 2, 3},
        {"[3]", "abc", 2, 0}}},
      // nested containers inside arrays are named and counted as elements
      {"[[1],{\"k\":[]}]",
       true,
       {{"JSON", "[ 2 ]", 1, 5}, {"[0]", "[ 1 ]", 2, 5}, {"[0]", "1", 3, 1}, {"[1]", "{ 1 }", 2, 4},
        {"k", "[ 0 ]", 3, 5}}},
      // a value holding the tree's separator is kept whole
      {R"({"t":"x:  y"})", true, {{"JSON", "{ 1 }", 1, 4}, {"t", "x:  y", 2, 2}}},
      // surplus closing brackets after the root are skipped
      {"[1]]]}", true, {{"JSON", "[ 1 ]", 1, 5}, {"[0]", "1", 2, 1}}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(nodes_of(c.text, &ok), c.nodes) << c.text;
    EXPECT_EQ(ok, c.parsed) << c.text;
  }
}

TEST(JsonDocument, NumberRecognition) {
  for (const char* t : {"12", "-5", "1.5", "0", "0.5", "-0.25", "123456789012345", "100000000000000000000"}) {
    EXPECT_TRUE(json::is_canonical_number(t)) << t;
  }
  for (const char* t : {"1.0", "1e3", "+1", ".5", "1.", "01", "-0", "--1", "", "-", "1.50", "12345678901234567890",
                        "3.14159265358979323846", "0x10"}) {
    EXPECT_FALSE(json::is_canonical_number(t)) << t;
  }
}

TEST(JsonDocument, FeedingInPiecesReadsLikeOneParse) {
  const Text text = R"(cb({"s":"a\"b\\","n":[1,,-2.5,{"x":null}],"t":TRUE}) trailing)";
  JsonDocument whole;
  whole.parse(text);
  std::vector<JsonNode> expected;
  whole.all_nodes(expected);
  for (std::size_t piece : {1u, 2u, 3u, 7u}) {
    JsonDocument doc;
    for (std::size_t i = 0; i < text.size(); i += piece) doc.feed_text(text.substr(i, piece));
    std::vector<JsonNode> got;
    doc.all_nodes(got);
    EXPECT_EQ(got, expected) << "piece " << piece;
  }
  // feed_text continues the current document rather than starting again
  JsonDocument doc;
  doc.parse(R"({"a":"hal)");
  doc.feed_text(R"(f","b":2})");
  EXPECT_EQ(doc.get_property("a"), "half");
  EXPECT_EQ(doc.get_property("b"), "2");
}

TEST(JsonDocument, ClearCopyAndNodeAt) {
  JsonDocument doc;
  doc.parse(kNested);
  JsonDocument other;
  other.copy(doc);
  doc.clear();
  EXPECT_EQ(doc.node_count(), 0);
  EXPECT_EQ(doc.get_property(""), "");
  EXPECT_EQ(other.node_count(), 7);
  EXPECT_EQ(other.node_at(3), (JsonNode{"b", "[ 4 ]", 3, 5}));
  EXPECT_EQ(other.node_at(0), JsonNode{});
  EXPECT_EQ(other.node_at(8), JsonNode{});
}

// Lengths and counts past what a node keeps in itself, and texts spread over many blocks of
// nodes, read back whole, also from a copy of the table.
TEST(JsonDocument, LongValuesAndBigContainersReadBackWhole) {
  const std::size_t long_len = 300000, elements = 300000;
  Text text = "{\"long\":\"" + Text(long_len, 'x') + "\",\"list\":[";
  for (std::size_t i = 0; i < elements; ++i) text += (i ? ",\"v" : "\"v") + std::to_string(i) + "\"";
  text += "],\"after\":\"" + Text(long_len + 1, 'y') + "\",\"last\":7}";
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(text));
  const json::NodeTable copy(doc.nodes());
  for (const json::NodeTable* t : {&doc.nodes(), &copy}) {
    ASSERT_EQ(t->size(), elements + 5);
    EXPECT_EQ(t->node(1), (JsonNode{"long", Text(long_len, 'x'), 2, json::kString}));
    EXPECT_EQ(t->node(2), (JsonNode{"list", "[ 300000 ]", 2, json::kArray}));
    EXPECT_EQ(t->node(3 + 20000), (JsonNode{"[20000]", "v20000", 3, json::kString}));
    EXPECT_EQ(t->node(2 + elements), (JsonNode{"[299999]", "v299999", 3, json::kString}));
    EXPECT_EQ(t->node(3 + elements), (JsonNode{"after", Text(long_len + 1, 'y'), 2, json::kString}));
    EXPECT_EQ(t->node(4 + elements), (JsonNode{"last", "7", 2, json::kNumber}));
  }
  EXPECT_EQ(doc.member_count("list"), 300000);
  EXPECT_EQ(doc.get_property("list[123456]", nullptr, nullptr, true), "v123456");
}

TEST(JsonDocument, FormatReindentsOutsideStrings) {
  EXPECT_EQ(JsonDocument::format("{}"), "{\r\n\t\r\n}");
  EXPECT_EQ(JsonDocument::format(R"({"a":1,"b":[1,2]})"),
            "{\r\n\t\"a\":\t1,\r\n\t\"b\":\t[\r\n\t\t1,\r\n\t\t2\r\n\t]\r\n}");
  // brackets, colons, commas and blanks inside strings are left alone, escaped quotes included
  EXPECT_EQ(JsonDocument::format("{\"k\" : \"{ a:b, \\\"[\\\\\" }"), "{\r\n\t\"k\":\t\"{ a:b, \\\"[\\\\\"\r\n}");
  EXPECT_EQ(JsonDocument::indent_text(2), "\r\n\t\t");
  EXPECT_EQ(JsonDocument::indent_text(0), "\r\n");
}

TEST(JsonDocument, Unescape) {
  struct Case {
    Text in, out;
  };
  const Case cases[] = {
      {R"(a\r\n\t\b\fz)", "a\r\n\t\b\fz"},
      {R"(\"\\\/\q)", "\"\\/q"},
      {R"(\u4E2d\u0041)", codec::gbk("中") + "A"},
      {R"(\u00e9)", codec::gbk("é")},
      {R"(\ud83d)", "?"},    // half of a pair, without its partner
      {R"(\ud83d\ude00!)", codec::gbk("😀") + "!"},  // a pair is one character
      {R"(\ude00\ud83d)", "??"},  // the halves in the wrong order are two lost characters
      {R"(\u12G4)", R"(\u12G4)"},  // not four hex digits: the escape stays as text
      {R"(x\u12)", "x"},     // cut off by the end
      {"x\\", "x"},
      {R"(\u0000)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonDocument::unescape(c.in), c.out) << c.in;
}

// Characters whose second byte is ASCII punctuation or a letter, and GB18030 four-byte sequences
// (an emoji, an Extension B character): every operation that scans for punctuation must step over
// them whole.
struct Wide {
  const char* what;
  Text bytes;
};
const Wide kWide[] = {
    {"誠 D5 5C", "\xD5\x5C"}, {"擺 94 5B", "\x94\x5B"}, {"乚 81 5D", "\x81\x5D"},
    {"亄 81 7B", "\x81\x7B"}, {"亇 81 7D", "\x81\x7D"}, {"乽 81 75", "\x81\x75"},
    {"😀 94 39 FC 36", "\x94\x39\xFC\x36"}, {"𠀀 95 32 82 36", "\x95\x32\x82\x36"},
};

TEST(JsonDocument, CharactersWhoseTrailLooksLikePunctuation) {
  for (const Wide& w : kWide) {
    SCOPED_TRACE(w.what);
    const Text c = w.bytes;
    // The member name holds the character before "x" and "]" so a byte search would see "[x]".
    const Text name = c + "x" + "\x81\x5D";
    const Text doc = "{\"o\":{\"" + name + "\":\"" + c + "\\\"" + c + "\"},\"b\":[" + c + ",1]}";

    // read
    std::vector<JsonNode> nodes = nodes_of(doc);
    const std::vector<JsonNode> expected = {
        {"JSON", "{ 2 }", 1, 4}, {"o", "{ 1 }", 2, 4}, {name, c + "\\\"" + c, 3, 2},
        {"b", "[ 2 ]", 2, 5},    {"[0]", c, 3, 0},     {"[1]", "1", 3, 1},
    };
    EXPECT_EQ(nodes, expected);

    // paths: the look-up, the tree's path box, unescaping on the way out
    JsonDocument d;
    ASSERT_TRUE(d.parse(doc));
    EXPECT_EQ(d.get_property("o." + name, nullptr, nullptr, true), c + "\"" + c);
    EXPECT_EQ(d.get_property("b[0]"), c);
    EXPECT_EQ(d.member_count("b"), 2);
    const json::TreeIndex tree = json::build_tree_index(d.nodes());
    EXPECT_EQ(json::node_path(d.nodes(), tree, 2), "o." + name);
    EXPECT_EQ(json::node_path(d.nodes(), tree, 4), "b[0]");

    // format, and compress back to where it started
    const std::optional<Text> formatted = JsonDocument::format(doc);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(*formatted, "{\r\n\t\"o\":\t{\r\n\t\t\"" + name + "\":\t\"" + c + "\\\"" + c +
                              "\"\r\n\t},\r\n\t\"b\":\t[\r\n\t\t" + c + ",\r\n\t\t1\r\n\t]\r\n}");
    EXPECT_EQ(json::compress_json(*formatted).text, doc);

    // unescape and the remove-escapes button
    EXPECT_EQ(JsonDocument::unescape(c + "\\n\\" + c + "\\u0041"), c + "\n" + c + "A");
    EXPECT_EQ(json::strip_escapes(c + "\\\"" + c + "\\"), c + "\"" + c);
  }
}

TEST(JsonDocument, CharactersSplitBetweenFeeds) {
  // Every cut through a text full of wide characters reads like the text in one piece.
  Text text = "{\"";
  for (const Wide& w : kWide) text += w.bytes + "\\";
  text += "n\":[";
  for (const Wide& w : kWide) text += w.bytes + "," + "\"" + w.bytes + "\\\"\",";
  text += "1]}";
  JsonDocument whole;
  ASSERT_TRUE(whole.parse(text));
  std::vector<JsonNode> expected;
  whole.all_nodes(expected);
  ASSERT_EQ(expected.size(), 2 + 2 * std::size(kWide) + 1);
  const std::optional<Text> formatted = JsonDocument::format(text);
  ASSERT_TRUE(formatted);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    JsonDocument doc;
    doc.feed_text(text.substr(0, cut));
    doc.feed_text(text.substr(cut));
    std::vector<JsonNode> got;
    doc.all_nodes(got);
    EXPECT_EQ(got, expected) << "cut at " << cut;
    // The formatter is fed whole characters only, so it is cut where a character starts.
    if (codec::char_length(text, cut - 1) != 1 || static_cast<unsigned char>(text[cut - 1]) >= 0x80) continue;
    json::Formatter formatter;
    Text pieces;
    ASSERT_TRUE(formatter.feed(std::string_view(text).substr(0, cut), pieces));
    ASSERT_TRUE(formatter.feed(std::string_view(text).substr(cut), pieces));
    EXPECT_EQ(pieces, *formatted) << "cut at " << cut;
  }
}

TEST(JsonDocument, NestingDeeperThanTheLimitIsRefused) {
  const int limit = json::kMaxNesting;
  auto nested = [](int n) { return std::string(static_cast<std::size_t>(n), '[') + "1" + std::string(static_cast<std::size_t>(n), ']'); };
  auto objects = [](int n) {
    Text t;
    for (int i = 0; i < n; ++i) t += "{\"a\":";
    return t + "1" + std::string(static_cast<std::size_t>(n), '}');
  };
  for (const Text& at_limit : {nested(limit), objects(limit)}) {
    JsonDocument doc;
    EXPECT_TRUE(doc.parse(at_limit));
    EXPECT_EQ(doc.error(), JsonDocument::Error::none);
    EXPECT_EQ(doc.nodes().depth(doc.nodes().size() - 1), limit + 1);
    EXPECT_TRUE(JsonDocument::format(at_limit));
    EXPECT_TRUE(json::compress_json(at_limit));
    EXPECT_TRUE(json::nesting_within_limit(at_limit, true));
  }
  for (const Text& deeper : {nested(limit + 1), objects(limit + 1), "x" + nested(100000)}) {
    JsonDocument doc;
    EXPECT_FALSE(doc.parse(deeper));
    EXPECT_EQ(doc.error(), JsonDocument::Error::too_deep);
    EXPECT_EQ(doc.node_count(), limit + 1);  // what was read before the limit stays
    EXPECT_EQ(JsonDocument::format(deeper), std::nullopt);
    EXPECT_EQ(json::compress_json(deeper).error, json::Compressed::Error::too_deep);
    EXPECT_FALSE(json::nesting_within_limit(deeper, true));
    EXPECT_FALSE(json::nesting_within_limit(deeper, false));
  }
  // Brackets inside strings do not count. In UTF-8 every byte stands alone, so D5 5C is two bytes
  // and the 5C escapes the quote; in GBK it is one character and the quote ends the string.
  const Text in_strings = "[\"" + std::string(600, '[') + "\"]";
  EXPECT_TRUE(json::nesting_within_limit(in_strings, true));
  const Text after_wide = "[\"\xD5\x5C\"" + std::string(600, '[') + "]";
  EXPECT_TRUE(json::nesting_within_limit(after_wide, false));
  EXPECT_FALSE(json::nesting_within_limit(after_wide, true));
  // Depth counts open containers, not how many were ever opened.
  Text wide;
  for (int i = 0; i < 3 * limit; ++i) wide += "[[1]],";
  EXPECT_TRUE(JsonDocument::format("[" + wide + "1]"));
  JsonDocument doc;
  EXPECT_TRUE(doc.parse("[" + wide + "1]"));
}

}  // namespace
