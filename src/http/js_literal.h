#pragma once
// Reads the literal values of JavaScript source as browsers write them in a copied fetch call, and
// JSON (a HAR file): objects, arrays, strings in any of the three quotes, numbers, true, false, null.
// Anything else (a variable, a call) is not read.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/types.h"

namespace http {

struct JsValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  Text text;  // a string's characters (GBK), a number's source, "true"/"false"
  std::vector<JsValue> items;  // array items; an object's member values
  std::vector<Text> keys;      // an object's member names, in source order, one per item

  // The member's value, or null when there is none or this is no object.
  const JsValue* get(std::string_view key) const;
  // The member's string text, or fallback.
  Text string_of(std::string_view key, const Text& fallback = {}) const;
};

// Deepest nesting read: deeper input is refused rather than risking the stack.
constexpr int kMaxJsDepth = 64;

// Reads one value at pos (blanks and comments before it skipped); pos ends after it.
// Strings give their characters as GBK text: escapes decoded, source characters kept as they are.
bool read_js_value(std::string_view source, size_t& pos, JsValue& out, int depth = 0);
// Skips blanks, line breaks and // or /* */ comments.
void skip_js_space(std::string_view source, size_t& pos);

}  // namespace http
