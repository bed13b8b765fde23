/*
 * Parses one JavaScript or JSON literal into a JsValue tree by recursive descent. read_js_value
 * skips blanks and comments, then picks a reader from the first character. Strings go through
 * read_string, which emits GBK text. Objects and arrays recurse with a depth count, and get and
 * string_of then look members up in the result. Any failure returns false, and out may be left
 * partly filled.
 */
#include "http/js_literal.h"

#include <string>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/unicode_units.h"

namespace http {
namespace {

// Characters of an unquoted key or bare word; digits count, so the number scan reuses it for tails
// like 1e5 or 0x1F.
bool is_ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// n hex digits at pos as a number; -1 when they are not all there.
long hex_run(std::string_view s, size_t pos, size_t n) {
  // For "4A" at pos with n 2 this gives 0x4A, 74; digits running past the end give -1 rather than
  // a short value.
  if (pos + n > s.size()) return -1;
  long v = 0;
  for (size_t k = 0; k < n; ++k) {
    const int d = codec::hex_digit(s[pos + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// pos must be at the opening quote; on success pos ends just past the closing quote.
bool read_string(std::string_view s, size_t& pos, Text& out) {
  const char quote = s[pos++];
  std::u16string pending;  // escaped units, converted together so surrogate pairs stay whole
  auto flush = [&] {
    if (!pending.empty()) out += codec::units::to_gbk(pending);
    pending.clear();
  };
  while (pos < s.size()) {
    // A multibyte GBK character is copied whole, so a trail byte that equals a quote or backslash
    // is never read as one.
    const size_t n = codec::char_length(s, pos);
    const char c = s[pos];
    if (n > 1) {
      flush();
      out.append(s.substr(pos, n));
      pos += n;
      continue;
    }
    if (c == quote) {
      flush();
      ++pos;
      return true;
    }
    // A template with a ${ substitution depends on code, so it is refused rather than read as
    // text.
    if (quote == '`' && c == '$' && pos + 1 < s.size() && s[pos + 1] == '{') return false;  // not a literal
    if ((c == '\n' || c == '\r') && quote != '`') return false;
    if (c != '\\') {
      flush();
      out += c;
      ++pos;
      continue;
    }
    // A backslash as the last byte leaves nothing to escape.
    if (pos + 1 >= s.size()) return false;
    const char e = s[pos + 1];
    pos += 2;
    switch (e) {
      case 'n': pending += u'\n'; break;
      case 'r': pending += u'\r'; break;
      case 't': pending += u'\t'; break;
      case 'b': pending += u'\b'; break;
      case 'f': pending += u'\f'; break;
      case 'v': pending += u'\v'; break;
      case '0': pending += u'\0'; break;
      // Backslash then CR LF is one line continuation and adds nothing.
      case '\r':
        if (pos < s.size() && s[pos] == '\n') ++pos;
        break;
      case '\n': break;  // a line continuation
      case 'x': {
        const long v = hex_run(s, pos, 2);
        if (v < 0) return false;
        pending += static_cast<char16_t>(v);
        pos += 2;
        break;
      }
      case 'u': {
        if (pos < s.size() && s[pos] == '{') {
          const size_t close = s.find('}', pos);
          if (close == std::string_view::npos || close == pos + 1 || close - pos > 7) return false;
          const long v = hex_run(s, pos + 1, close - pos - 1);
          if (v < 0 || v > 0x10FFFF) return false;
          codec::units::append_units(pending, static_cast<char32_t>(v));
          pos = close + 1;
        } else {
          const long v = hex_run(s, pos, 4);
          if (v < 0) return false;
          pending += static_cast<char16_t>(v);
          pos += 4;
        }
        break;
      }
      // An unknown escape such as \q or \/ keeps the escaped character, whole if multibyte, and
      // drops the backslash.
      default: {
        flush();
        const size_t m = codec::char_length(s, pos - 1);
        out.append(s.substr(pos - 1, m));
        pos += m - 1;
      }
    }
  }
  // The source ended before the closing quote.
  return false;
}

}  // namespace

const JsValue* JsValue::get(std::string_view key) const {
  if (kind != Kind::object) return nullptr;
  // With duplicate keys the first in source order wins.
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

Text JsValue::string_of(std::string_view key, const Text& fallback) const {
  const JsValue* v = get(key);
  return v && v->kind == Kind::string ? v->text : fallback;
}

void skip_js_space(std::string_view s, size_t& pos) {
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++pos;
    } else if (c == '/' && pos + 1 < s.size() && s[pos + 1] == '/') {
      while (pos < s.size() && s[pos] != '\n') ++pos;
    } else if (c == '/' && pos + 1 < s.size() && s[pos + 1] == '*') {
      // An unclosed block comment consumes the rest of the source.
      const size_t end = s.find("*/", pos + 2);
      pos = end == std::string_view::npos ? s.size() : end + 2;
    } else if (static_cast<unsigned char>(c) == 0xEF && s.substr(pos, 3) == "\xEF\xBB\xBF") {
      pos += 3;  // a byte-order mark at the start of a saved file
    } else {
      return;
    }
  }
}

// The top level is depth 0, and each container member or item is read at one deeper. A value at
// depth 65 is refused.
bool read_js_value(std::string_view s, size_t& pos, JsValue& out, int depth) {
  if (depth > kMaxJsDepth) return false;
  skip_js_space(s, pos);
  if (pos >= s.size()) return false;
  const char c = s[pos];
  if (c == '"' || c == '\'' || c == '`') {
    out.kind = JsValue::Kind::string;
    return read_string(s, pos, out.text);
  }
  if (c == '{') {
    out.kind = JsValue::Kind::object;
    ++pos;
    while (true) {
      skip_js_space(s, pos);
      if (pos >= s.size()) return false;
      if (s[pos] == '}') {
        ++pos;
        return true;
      }
      Text key;
      // Backtick keys are not accepted; only double or single quotes, or a bare identifier.
      if (s[pos] == '"' || s[pos] == '\'') {
        if (!read_string(s, pos, key)) return false;
      } else {
        const size_t start = pos;
        while (pos < s.size() && is_ident(s[pos])) ++pos;
        if (pos == start) return false;
        key = Text(s.substr(start, pos - start));
      }
      skip_js_space(s, pos);
      if (pos >= s.size() || s[pos] != ':') return false;
      ++pos;
      JsValue value;
      if (!read_js_value(s, pos, value, depth + 1)) return false;
      out.keys.push_back(std::move(key));
      out.items.push_back(std::move(value));
      skip_js_space(s, pos);
      // A comma followed directly by the closing brace is accepted, so trailing commas read.
      if (pos < s.size() && s[pos] == ',') ++pos;
      else if (pos >= s.size() || s[pos] != '}') return false;
    }
  }
  if (c == '[') {
    out.kind = JsValue::Kind::array;
    ++pos;
    while (true) {
      skip_js_space(s, pos);
      if (pos >= s.size()) return false;
      if (s[pos] == ']') {
        ++pos;
        return true;
      }
      JsValue item;
      if (!read_js_value(s, pos, item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skip_js_space(s, pos);
      // A trailing comma before ] is accepted here as well.
      if (pos < s.size() && s[pos] == ',') ++pos;
      else if (pos >= s.size() || s[pos] != ']') return false;
    }
  }
  // The number is not checked: everything up to the first other character is kept as source text,
  // so -Infinity or 1e-5 both read.
  if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
    const size_t start = pos++;
    while (pos < s.size() && (is_ident(s[pos]) || s[pos] == '.' || s[pos] == '+' || s[pos] == '-')) ++pos;
    out.kind = JsValue::Kind::number;
    out.text = Text(s.substr(start, pos - start));
    return true;
  }
  const size_t start = pos;
  while (pos < s.size() && is_ident(s[pos])) ++pos;
  const std::string_view word = s.substr(start, pos - start);
  if (word == "true" || word == "false") {
    out.kind = JsValue::Kind::boolean;
    out.text = Text(word);
    return true;
  }
  if (word == "null" || word == "undefined") {
    out.kind = JsValue::Kind::null;
    return true;
  }
  // pos goes back to the word's start so the caller sees where reading stopped.
  pos = start;
  return false;
}

}  // namespace http
