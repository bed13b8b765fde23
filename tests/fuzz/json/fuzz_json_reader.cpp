// The reader over arbitrary bytes: whole, and again fed in pieces whose sizes the input chooses;
// both must give the same nodes, and every node must be reachable through the node accessors.
// Then the round trip: the input read as Unicode text (UTF-8) and converted to program text, written
// into a document as a JSON string and as a member name, must come back exactly, also after the
// document was formatted and compressed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "json/json_compress.h"
#include "json/json_document.h"

namespace {

// A JSON string literal's contents for a text: quote, backslash and control characters escaped,
// every other character (a GBK one whole, whatever its trail byte) as it is.
Text escaped(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  Text out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = codec::char_length(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    if (len > 1 || c >= 0x20) {
      if (c == '"' || c == '\\') out += '\\';
      out.append(text.data() + i, len);
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    i += len;
  }
  return out;
}

void round_trip(std::string_view utf8) {
  // Program text holds no zero byte.
  Text text;
  for (char c : codec::gbk(utf8)) {
    if (c != '\0') text += c;
  }
  // A name is kept as written, so it holds no quote, no backslash (before its closing quote that
  // would read as an escape everywhere else) and no control character (the minifier makes those
  // blanks).
  Text name;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = codec::char_length(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    if (len > 1 || (c >= 0x20 && c != '"' && c != '\\')) name.append(text, i, len);
    i += len;
  }
  const Text document = "{\"k\":\"" + escaped(text) + "\",\"" + name + "\":[1]}";
  json::JsonDocument doc;
  if (!doc.parse(document) || doc.node_count() != 4) std::abort();
  if (doc.get_property("k", nullptr, nullptr, true) != text) std::abort();
  if (doc.node_at(3).name != name) std::abort();

  const std::optional<Text> formatted = json::JsonDocument::format(document);
  if (!formatted) std::abort();
  json::JsonDocument again;
  again.parse(*formatted);
  std::vector<json::JsonNode> a, b;
  doc.all_nodes(a);
  again.all_nodes(b);
  if (a != b) std::abort();
  const json::Compressed compressed = json::compress_json(*formatted);
  if (!compressed || compressed.text != document) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;

  json::JsonDocument whole;
  whole.parse_bytes(text, n);
  json::JsonDocument pieces;
  for (std::size_t i = 0; i < n; i += step) pieces.feed_bytes(text + i, i + step <= n ? step : n - i);

  std::vector<json::JsonNode> a, b;
  whole.all_nodes(a);
  pieces.all_nodes(b);
  if (a != b) std::abort();
  for (int i = 1; i <= whole.node_count(); ++i) {
    const json::JsonNode node = whole.node_at(i);
    if (node.kind < 0 || node.kind > 6 || node.depth < 1) std::abort();
  }

  round_trip(std::string_view(text, n));
  return 0;
}
