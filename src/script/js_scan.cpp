#include "script/js_scan.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "codec/unicode_units.h"

namespace script::js {
namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Whether a "/" at i starts a regular expression: it does after an operator, a bracket that opens,
// a comma, the start, or a keyword that takes an expression; after a name, a number or a closing
// bracket it divides.
bool regex_starts(const std::string& s, size_t i) {
  const size_t p = prev_nonblank(s, i);
  if (p == npos) return true;
  const unsigned char c = static_cast<unsigned char>(s[p]);
  if (c == ')' || c == ']' || c == '}' || c == '"' || c == '\'' || c == '`') return false;
  if (!ident_char(c)) return true;
  size_t b = p + 1;
  while (b > 0 && ident_char(static_cast<unsigned char>(s[b - 1]))) --b;
  const std::string word = s.substr(b, p + 1 - b);
  static const char* const kKeywords[] = {"return", "typeof", "instanceof", "in", "of", "new", "delete", "void",
                                          "throw", "case", "do", "else", "yield", "await"};
  for (const char* k : kKeywords)
    if (word == k) return true;
  return false;
}

// The path of the last regular-expression scan that ran to the end of its line unclosed: for each
// byte after its slash, 1 when the scan read it outside a character class, 2 inside one, 0 when
// it was skipped as escaped. A later scan on that line that reaches a byte in the same state must
// fail the same way, so it stops there: a long line of lone slashes then costs linear time, not
// quadratic.
struct FailedRegex {
  size_t from = npos;
  std::vector<unsigned char> path;
};

size_t regex_end(const std::string& s, size_t slash, FailedRegex* memo) {
  bool in_class = false;
  std::vector<unsigned char> path;
  const auto fail = [&] {
    if (memo) {
      memo->from = slash + 1;
      memo->path = std::move(path);
    }
    return npos;
  };
  for (size_t i = slash + 1; i < s.size(); ++i) {
    const unsigned char state = in_class ? 2 : 1;
    if (memo && memo->from != npos && i >= memo->from && i - memo->from < memo->path.size() &&
        memo->path[i - memo->from] == state)
      return npos;  // the earlier failed scan's state here: it ends the same way
    if (memo) {
      path.resize(i - slash - 1, 0);
      path.push_back(state);
    }
    const char c = s[i];
    if (c == '\\') {
      ++i;
    } else if (c == '\n' || c == '\r') {
      return fail();
    } else if (in_class) {
      if (c == ']') in_class = false;
    } else if (c == '[') {
      in_class = true;
    } else if (c == '/') {
      size_t j = i + 1;
      while (j < s.size() && ident_char(static_cast<unsigned char>(s[j]))) ++j;
      return j;
    }
  }
  return fail();
}

// Templates nest through their ${…} parts by recursion; deeper than this the text is taken as
// unmatched rather than letting crafted input exhaust the stack.
constexpr int kMaxTemplateDepth = 200;

size_t match_close_at(const std::string& s, size_t open, int depth, FailedRegex* memo);

// Index just after a template literal starting at the backquote.
size_t template_end(const std::string& s, size_t tick, int depth, FailedRegex* memo) {
  if (depth >= kMaxTemplateDepth) return npos;
  for (size_t i = tick + 1; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '`') {
      return i + 1;
    } else if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '{') {
      const size_t close = match_close_at(s, i + 1, depth + 1, memo);
      if (close == npos) return npos;
      i = close;
    }
  }
  return npos;
}

// Skips a comment, string, template or regular expression starting at i; the index after it, or
// i itself when none starts there (npos when one starts and never ends).
size_t skip_token(const std::string& s, size_t i, int depth = 0, FailedRegex* memo = nullptr) {
  const char c = s[i];
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
    const size_t e = s.find('\n', i);
    return e == npos ? s.size() : e;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const size_t e = s.find("*/", i + 2);
    return e == npos ? npos : e + 2;
  }
  if (c == '"' || c == '\'') return string_end(s, i);
  if (c == '`') return template_end(s, i, depth, memo);
  if (c == '/' && regex_starts(s, i)) {
    const size_t e = regex_end(s, i, memo);
    return e == npos ? i + 1 : e;  // a lone "/" that does not close is taken as division
  }
  return i;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex(const std::string& s, size_t at, size_t n, uint32_t& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t k = 0; k < n; ++k) {
    const int v = hex_value(s[at + k]);
    if (v < 0) return false;
    out = out * 16 + static_cast<uint32_t>(v);
  }
  return true;
}

}  // namespace

bool ident_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}

bool word_at(const std::string& s, size_t i, const std::string& word) {
  if (s.compare(i, word.size(), word) != 0) return false;
  if (i > 0 && ident_char(static_cast<unsigned char>(s[i - 1]))) return false;
  const size_t e = i + word.size();
  return e >= s.size() || !ident_char(static_cast<unsigned char>(s[e]));
}

size_t string_end(const std::string& s, size_t quote) {
  const char q = s[quote];
  for (size_t i = quote + 1; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == q) return i + 1;
    else if (s[i] == '\n') return npos;
  }
  return npos;
}

namespace {

size_t match_close_at(const std::string& s, size_t open, int depth, FailedRegex* memo) {
  std::string stack;
  for (size_t i = open; i < s.size();) {
    const size_t after = skip_token(s, i, depth, memo);
    if (after == npos) return npos;
    if (after != i) {
      i = after;
      continue;
    }
    const char c = s[i];
    if (c == '(' || c == '[' || c == '{') {
      stack += c == '(' ? ')' : c == '[' ? ']' : '}';
    } else if (c == ')' || c == ']' || c == '}') {
      if (stack.empty() || stack.back() != c) return npos;
      stack.pop_back();
      if (stack.empty()) return i;
    }
    ++i;
  }
  return npos;
}

}  // namespace

size_t match_close(const std::string& s, size_t open) { 
  FailedRegex memo;
  return match_close_at(s, open, 0, &memo);
}

size_t skip_blanks(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (blank(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == '/' && i + 1 < s.size() && (s[i + 1] == '/' || s[i + 1] == '*')) {
      const size_t e = skip_token(s, i);
      if (e == npos) return s.size();
      i = e;
    } else {
      break;
    }
  }
  return i;
}

size_t prev_nonblank(const std::string& s, size_t i) {
  while (i > 0) {
    --i;
    if (!blank(static_cast<unsigned char>(s[i]))) return i;
  }
  return npos;
}

std::string quote(const std::string& value) {
  std::string out = "'";
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else if (c == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line inside older engines' string literals.
          out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "'";
}

std::optional<std::string> literal_value(const std::string& text) {
  const size_t a = skip_blanks(text, 0);
  if (a >= text.size() || (text[a] != '\'' && text[a] != '"')) return std::nullopt;
  const size_t e = string_end(text, a);
  if (e == npos || skip_blanks(text, e) != text.size()) return std::nullopt;
  std::string out;
  for (size_t i = a + 1; i + 1 < e; ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    uint32_t cp = 0;
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '\r':
        if (i + 1 < e && text[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      case 'x':
        if (!read_hex(text, i + 1, 2, cp)) return std::nullopt;
        codec::units::append_utf8(out, cp);
        i += 2;
        break;
      case 'u':
        if (i + 1 < e && text[i + 1] == '{') {
          const size_t close = text.find('}', i + 2);
          if (close == npos || close - (i + 2) > 6 || !read_hex(text, i + 2, close - (i + 2), cp) || cp > 0x10FFFF)
            return std::nullopt;
          codec::units::append_utf8(out, cp);
          i = close;
        } else {
          if (!read_hex(text, i + 1, 4, cp)) return std::nullopt;
          i += 4;
          uint32_t low = 0;
          // A surrogate pair written as two escapes is one character.
          if (cp >= 0xD800 && cp <= 0xDBFF && text.compare(i + 1, 2, "\\u") == 0 && read_hex(text, i + 3, 4, low) &&
              low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
          codec::units::append_utf8(out, cp);
        }
        break;
      default:
        if (c >= '0' && c <= '7') {
          // Legacy octal escapes, as the character-art encoders write them.
          size_t n = 0;
          while (n < 3 && i + n < e - 1 && text[i + n] >= '0' && text[i + n] <= '7' && cp * 8 + (text[i + n] - '0') <= 255) {
            cp = cp * 8 + static_cast<uint32_t>(text[i + n] - '0');
            ++n;
          }
          codec::units::append_utf8(out, cp);
          i += n - 1;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::vector<std::string> split_arguments(const std::string& args) {
  std::vector<std::string> out;
  size_t start = 0;
  FailedRegex memo;
  for (size_t i = 0; i < args.size();) {
    const size_t after = skip_token(args, i, 0, &memo);
    if (after == npos) break;
    if (after != i) {
      i = after;
      continue;
    }
    const char c = args[i];
    if (c == '(' || c == '[' || c == '{') {
      const size_t close = match_close(args, i);
      if (close == npos) break;
      i = close + 1;
      continue;
    }
    if (c == ',') {
      out.push_back(args.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (skip_blanks(args, start) < args.size() || !out.empty()) out.push_back(args.substr(start));
  return out;
}

std::vector<size_t> occurrences(const std::string& s, const std::string& name) {
  std::vector<size_t> out;
  FailedRegex memo;
  for (size_t i = 0; i < s.size();) {
    const size_t after = skip_token(s, i, 0, &memo);
    if (after == npos) break;
    if (after != i) {
      i = after;
      continue;
    }
    if (word_at(s, i, name)) {
      out.push_back(i);
      i += name.size();
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace script::js
