#include "json/json_compress.h"

#include "script/transforms_lib.h"

namespace json {

std::optional<Text> compress_json(const Text& text) {
  Text r = script::minify(text);
  // jsmin fails on an unterminated string or comment; emptying the editor then would lose the text.
  if (r.empty() && !text.empty()) return std::nullopt;
  if (!r.empty()) r.erase(0, 1);
  return r;
}

}  // namespace json
