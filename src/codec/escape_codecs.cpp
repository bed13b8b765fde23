#include "codec/escape_codecs.h"

#include <optional>
#include <string>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"

namespace codec {
namespace {

const Text kCurlyQuote = "\xA1\xAF";  // "’" in GBK: stands in for "'" inside the script literal
const Text kLineMarker = "{$}";

bool is_line_terminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

// The value of a single-quoted string literal whose body is `body`, read by the rules of our script
// engine; nullopt where it reports a syntax error (a raw line end, a malformed or octal escape, or a
// final backslash that escapes the closing quote). The body never holds a "'" of its own.
std::optional<std::u16string> string_literal(const std::u16string& body) {
  std::u16string out;
  out.reserve(body.size());
  const size_t n = body.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = body[i];
    if (c == u'\'' || is_line_terminator(c)) return std::nullopt;
    if (c != u'\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) return std::nullopt;
    const char16_t e = body[i + 1];
    i += 2;
    switch (e) {
      case u'b': out.push_back(u'\b'); break;
      case u'f': out.push_back(u'\f'); break;
      case u'n': out.push_back(u'\n'); break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      case u'v': out.push_back(u'\v'); break;
      case u'0':
        if (i < n && body[i] >= u'0' && body[i] <= u'9') return std::nullopt;
        out.push_back(u'\0');
        break;
      case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
        return std::nullopt;
      case u'x': {
        if (i + 2 > n || hex_digit(body[i]) < 0 || hex_digit(body[i + 1]) < 0) return std::nullopt;
        out.push_back(static_cast<char16_t>(hex_digit(body[i]) * 16 + hex_digit(body[i + 1])));
        i += 2;
        break;
      }
      case u'u': {
        if (i < n && body[i] == u'{') {
          size_t k = i + 1;
          uint32_t cp = 0;
          while (k < n && hex_digit(body[k]) >= 0) {
            cp = cp * 16 + static_cast<uint32_t>(hex_digit(body[k]));
            if (cp > 0x10FFFF) return std::nullopt;
            ++k;
          }
          if (k == i + 1 || k >= n || body[k] != u'}') return std::nullopt;
          units::append_units(out, cp);
          i = k + 1;
          break;
        }
        if (i + 4 > n) return std::nullopt;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
          const int d = hex_digit(body[i + k]);
          if (d < 0) return std::nullopt;
          v = v * 16 + static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<char16_t>(v));
        i += 4;
        break;
      }
      case u'\r':
        // A backslash before a line end continues the literal on the next line.
        if (i < n && body[i] == u'\n') ++i;
        break;
      case u'\n': case 0x2028: case 0x2029: break;
      default: out.push_back(e); break;
    }
  }
  return out;
}

// ECMAScript's unescape: "%uXXXX" and "%XX" become the unit they name; anything else stays.
std::u16string unescape_units(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c == u'%') {
      if (i + 6 <= n && s[i + 1] == u'u') {
        const int a = hex_digit(s[i + 2]), b = hex_digit(s[i + 3]), d = hex_digit(s[i + 4]), e = hex_digit(s[i + 5]);
        if (a >= 0 && b >= 0 && d >= 0 && e >= 0) {
          out.push_back(static_cast<char16_t>((a << 12) | (b << 8) | (d << 4) | e));
          i += 5;
          continue;
        }
      }
      if (i + 3 <= n) {
        const int a = hex_digit(s[i + 1]), b = hex_digit(s[i + 2]);
        if (a >= 0 && b >= 0) {
          out.push_back(static_cast<char16_t>((a << 4) | b));
          i += 2;
          continue;
        }
      }
    }
    out.push_back(c);
  }
  return out;
}

// ECMAScript's escape: letters, digits and @*_+-./ stay, other units below 256 become %XX, the
// rest %uXXXX, upper-case digits. keep_quote leaves "'" as it is, as the page always has. The result
// is ASCII, so it is written as units or straight as bytes; its length is counted first, so a text
// of tens of megabytes is made in one piece of memory.
template <class Out>
Out escape_into(const std::u16string& s, bool keep_quote) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto keep = [keep_quote](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'@' ||
           c == u'*' || c == u'_' || c == u'+' || c == u'-' || c == u'.' || c == u'/' || (keep_quote && c == u'\'');
  };
  size_t length = 0;
  for (const char16_t c : s) length += keep(c) ? 1 : c < 256 ? 3 : 6;
  Out out(length, 0);
  auto* o = out.data();
  for (const char16_t c : s) {
    if (keep(c)) {
      *o++ = static_cast<typename Out::value_type>(c);
      continue;
    }
    *o++ = '%';
    if (c >= 256) {
      *o++ = 'u';
      *o++ = kDigits[c >> 12];
      *o++ = kDigits[(c >> 8) & 15];
    }
    *o++ = kDigits[(c >> 4) & 15];
    *o++ = kDigits[c & 15];
  }
  return out;
}

std::u16string escape_units(const std::u16string& s) { return escape_into<std::u16string>(s, false); }

// The engine's string result as the host hands it over: cut at the first zero unit, in GBK.
Text engine_text(std::u16string s) {
  const size_t z = s.find(u'\0');
  if (z != std::u16string::npos) s.resize(z);
  return units::to_gbk(s);
}

// A UTF-16 unit written in GBK ("" for the zero unit).
Text unit_text(int value) {
  const auto u = static_cast<char16_t>(value & 0xFFFF);
  if (u == 0) return {};
  return units::to_gbk(std::u16string_view(&u, 1));
}

}  // namespace

Text script_unescape(const Text& literal) {
  const auto value = string_literal(units::from_gbk(literal));
  if (!value) return {};
  return engine_text(unescape_units(*value));
}

Text script_escape(const Text& literal) {
  const auto value = string_literal(units::from_gbk(literal));
  if (!value) return {};
  return engine_text(escape_units(*value));
}

Text js_unescape_using(const Text& text, const ScriptStep& engine_unescape) {
  // Line breaks and quotes would end the script's string literal, so they travel as markers.
  Text t = replace_all(text, "\r\n", kLineMarker);
  if (!t.empty() && t[0] == '\r') t.erase(0, 1);
  if (contains(t, "\\u")) t = replace_all(t, "\\u", "%u");
  t = replace_all(t, "'", kCurlyQuote);
  Text r = engine_unescape(t);
  if (r.empty()) r = percent_u_fallback_decode(t);
  r = replace_all(r, kCurlyQuote, "'");
  return replace_all(r, kLineMarker, "\r\n");
}

Text js_escape_using(const Text& text, const ScriptStep& engine_escape) {
  // Every unit as a \u escape, so the literal's value is the text itself whatever it holds (quotes,
  // backslashes, line breaks).
  static const char kDigits[] = "0123456789ABCDEF";
  Text literal;
  for (const char16_t c : units::from_gbk(text))
    literal += {'\\', 'u', kDigits[c >> 12], kDigits[(c >> 8) & 15], kDigits[(c >> 4) & 15], kDigits[c & 15]};
  // "%27" only ever stands for a quote: every "%" of the text itself comes out as "%25".
  return replace_all(engine_escape(literal), "%27", "'");
}

Text js_unescape(const Text& text) { return js_unescape_using(text, script_unescape); }

Text js_escape(const Text& text) {
  return escape_into<Text>(units::from_gbk(text), /*keep_quote=*/true);
}

Text percent_u_fallback_decode(const Text& t) {
  const Text prefix = text_left_of(t, "%u", 1, false);
  Text decoded, tail;
  const size_t len = t.size();
  for (size_t i = 1; i <= len; ++i) {  // 1-based, as the positions of the rule
    if (t[i - 1] != '%') continue;
    if (i + 1 <= len && t[i] == 'u' && i + 5 <= len) {
      const Text g = t.substr(i + 1, 4);
      // A group whose leading decimal digits read as 0 is not decoded.
      int lead = 0;
      for (char c : g) {
        if (c < '0' || c > '9') break;
        lead = lead * 10 + (c - '0');
      }
      decoded += lead != 0 ? unit_text(hex_value(g)) : Text("%");
      tail = text_right_of(t, g, 0, false, false);
    } else if (i + 2 <= len) {
      decoded += unit_text(hex_value(std::string_view(t).substr(i, 2)));
    } else {
      decoded += "%";
    }
  }
  return prefix + decoded + tail;
}

Text html_entity_encode(const Text& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == Text::npos) return {};
  const std::u16string u = units::from_gbk(text);
  Text out;
  out.reserve(u.size() * 7);
  for (const char16_t c : u) {
    out += "&#";
    out += std::to_string(static_cast<unsigned>(c));
  }
  return out;
}

Text html_entity_decode(const Text& text) {
  size_t at = find_chars(text, "&#");
  if (at == Text::npos) return {};
  std::u16string units;
  while (at != Text::npos) {
    size_t i = at + 2;
    const size_t next = find_chars(text, "&#", i);
    const size_t end = next == Text::npos ? text.size() : next;
    uint32_t v = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') v = (v * 10 + static_cast<uint32_t>(text[i++] - '0')) & 0xFFFF;
    // The conversion stops at the first zero unit.
    if (v == 0) break;
    units.push_back(static_cast<char16_t>(v));
    at = next;
  }
  return units::to_gbk(units);
}

}  // namespace codec
