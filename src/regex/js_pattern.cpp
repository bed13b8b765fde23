#include "regex/js_pattern.h"

#include <vector>

#include "codec/unicode_units.h"

namespace regex {
namespace {

struct Range {
  char32_t lo, hi;
};

// JavaScript's white space and line terminators, the set "\s" stands for (PCRE2's is ASCII only, and
// Chinese text is full of U+3000).
constexpr Range kSpace[] = {{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
                            {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
// "." and the multiline anchors stop at all four line terminators, CR on its own included.
constexpr const char* kDot = "[^\\n\\r\\u2028\\u2029]";
constexpr const char* kLineStart = "(?<![^\\n\\r\\u2028\\u2029])";
constexpr const char* kLineEnd = "(?![^\\n\\r\\u2028\\u2029])";
constexpr const char* kNever = "(?!)";
constexpr const char* kAny = "(?s:.)";

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One literal character, written so that PCRE2 reads it literally inside and outside a class.
void put_literal(std::string& out, char32_t cp) {
  static const char* hex = "0123456789ABCDEF";
  if (cp < 0x20 || cp == 0x7F) {
    out += "\\u00";
    out += hex[cp >> 4];
    out += hex[cp & 15];
  } else if (cp < 0x80) {
    bool plain = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == ' ';
    if (!plain) out += '\\';
    out += static_cast<char>(cp);
  } else {
    codec::units::append_utf8(out, cp);
  }
}

// A range as class items, leaving out the surrogate code points no subject can hold.
void put_range(std::string& out, char32_t lo, char32_t hi) {
  auto one = [&out](char32_t a, char32_t b) {
    put_literal(out, a);
    if (b != a) {
      out += '-';
      put_literal(out, b);
    }
  };
  if (lo <= 0xD7FF) one(lo, hi < 0xD7FF ? hi : 0xD7FF);
  if (hi >= 0xE000) one(lo > 0xE000 ? lo : 0xE000, hi);
}

std::string space_items(bool complement) {
  std::string out;
  if (!complement) {
    for (const Range& r : kSpace) put_range(out, r.lo, r.hi);
    return out;
  }
  char32_t next = 0;
  for (const Range& r : kSpace) {
    if (r.lo > next) put_range(out, next, r.lo - 1);
    next = r.hi + 1;
  }
  put_range(out, next, 0x10FFFF);
  return out;
}

int hex_value(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii_letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Translator {
 public:
  Translator(std::u16string_view p, bool multiline) : p_(p), multiline_(multiline) {}

  TranslatedPattern run() {
    count_groups();
    TranslatedPattern result;
    result.group_count = groups_;
    while (!failed_ && i_ < p_.size()) term();
    if (!failed_ && !open_.empty()) failed_ = true;  // unclosed group
    result.ok = !failed_;
    if (result.ok) result.pcre2 = std::move(out_);
    return result;
  }

 private:
  enum class Group { Plain, LookAhead, LookBehind };
  struct ClassItem {
    std::string escape;  // a class escape already written out (\d, the \s set, ...), or empty
    char32_t lo = 0, hi = 0;
  };

  bool has(size_t k = 0) const { return i_ + k < p_.size(); }
  char16_t at(size_t k = 0) const { return has(k) ? p_[i_ + k] : 0; }

  // The subject holds whole code points, so a high surrogate followed by a low one (as a literal or
  // as two \u escapes) is read as the one character they form; c was just read.
  char32_t with_low_half(char32_t c) {
    if (c < 0xD800 || c > 0xDBFF) return c;
    char32_t low = 0;
    if (at() >= 0xDC00 && at() <= 0xDFFF) {
      low = at();
      ++i_;
    } else if (at() == '\\' && at(1) == 'u') {
      const size_t keep = i_;
      i_ += 2;
      if (!read_hex(4, low) || low < 0xDC00 || low > 0xDFFF) {
        i_ = keep;
        return c;
      }
    } else {
      return c;
    }
    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
  }

  // Capturing groups decide whether "\N" is a back-reference or an octal escape, so count them first.
  void count_groups() {
    bool in_class = false;
    for (size_t k = 0; k < p_.size(); ++k) {
      char16_t c = p_[k];
      if (c == '\\') {
        ++k;
      } else if (in_class) {
        if (c == ']') in_class = false;
      } else if (c == '[') {
        in_class = true;
      } else if (c == '(') {
        if (k + 1 < p_.size() && p_[k + 1] == '?') {
          if (k + 3 < p_.size() && p_[k + 2] == '<' && p_[k + 3] != '=' && p_[k + 3] != '!') {
            ++groups_;
            named_ = true;
          }
        } else {
          ++groups_;
        }
      }
    }
  }

  void term() {
    char16_t c = p_[i_++];
    switch (c) {
      case '\\':
        atom_escape();
        break;
      case '[':
        char_class();
        can_repeat_ = true;
        break;
      case '.':
        out_ += kDot;
        can_repeat_ = true;
        break;
      case '^':
        out_ += multiline_ ? kLineStart : "^";
        can_repeat_ = false;
        break;
      case '$':
        out_ += multiline_ ? kLineEnd : "\\z";
        can_repeat_ = false;
        break;
      case '(':
        group_open();
        break;
      case ')':
        if (open_.empty()) {
          failed_ = true;
          return;
        }
        out_ += ')';
        // Look-ahead may carry a quantifier in this dialect, look-behind may not.
        can_repeat_ = open_.back() != Group::LookBehind;
        open_.pop_back();
        break;
      case '|':
        out_ += '|';
        can_repeat_ = false;
        break;
      case '*':
      case '+':
      case '?':
        quantifier(std::string(1, static_cast<char>(c)));
        break;
      case '{': {
        std::string q;
        if (brace_quantifier(q)) {
          quantifier(q);
        } else {
          put_literal(out_, '{');
          can_repeat_ = true;
        }
        break;
      }
      default: {
        const char32_t cp = with_low_half(c);
        if (is_surrogate(cp)) {
          out_ += kNever;
        } else {
          put_literal(out_, cp);
        }
        can_repeat_ = true;
      }
    }
  }

  void quantifier(const std::string& q) {
    if (failed_) return;
    if (!can_repeat_) {  // "nothing to repeat", also a quantifier after a quantifier
      failed_ = true;
      return;
    }
    out_ += q;
    if (at() == '?') {
      out_ += '?';
      ++i_;
    }
    can_repeat_ = false;
  }

  // "{n}", "{n,}" or "{n,m}" after the brace; anything else leaves the brace a literal.
  bool brace_quantifier(std::string& q) {
    size_t k = i_;
    auto digits = [&](std::string& d) {
      while (k < p_.size() && p_[k] >= '0' && p_[k] <= '9') d += static_cast<char>(p_[k++]);
      return !d.empty();
    };
    std::string lo, hi;
    if (!digits(lo)) return false;
    bool comma = false;
    if (k < p_.size() && p_[k] == ',') {
      comma = true;
      ++k;
      digits(hi);
    }
    if (k >= p_.size() || p_[k] != '}') return false;
    ++k;
    auto value = [](const std::string& d) {
      unsigned long long v = 0;
      for (char ch : d) v = v < 100000000000ull ? v * 10 + static_cast<unsigned>(ch - '0') : v;
      return v;
    };
    if (!hi.empty() && value(lo) > value(hi)) {
      failed_ = true;  // numbers out of order
      i_ = k;
      return false;
    }
    i_ = k;
    q = "{" + lo + (comma ? "," : "") + hi + "}";
    return true;
  }

  void group_open() {
    if (at() != '?') {
      out_ += '(';
      open_.push_back(Group::Plain);
    } else if (at(1) == ':' || at(1) == '=' || at(1) == '!') {
      out_ += '(';
      out_ += '?';
      out_ += static_cast<char>(at(1));
      open_.push_back(at(1) == ':' ? Group::Plain : Group::LookAhead);
      i_ += 2;
    } else if (at(1) == '<' && (at(2) == '=' || at(2) == '!')) {
      out_ += "(?<";
      out_ += static_cast<char>(at(2));
      open_.push_back(Group::LookBehind);
      i_ += 3;
    } else if (at(1) == '<') {
      i_ += 2;
      std::string name;
      if (!group_name(name)) return;
      out_ += "(?<" + name + ">";
      open_.push_back(Group::Plain);
    } else {
      failed_ = true;  // "(?i)", "(?#", ... are not part of this dialect
      return;
    }
    can_repeat_ = false;
  }

  // The name up to ">" (consumed); PCRE2 judges the characters when it compiles.
  bool group_name(std::string& name) {
    while (has() && at() != '>') {
      char16_t c = p_[i_++];
      if (c == '\\' || c == '(' || c == ')' || is_surrogate(c)) {
        failed_ = true;
        return false;
      }
      codec::units::append_utf8(name, c);
    }
    if (!has() || name.empty()) {
      failed_ = true;
      return false;
    }
    ++i_;
    return true;
  }

  bool read_hex(size_t n, char32_t& cp) {
    char32_t v = 0;
    for (size_t k = 0; k < n; ++k) {
      int h = has(k) ? hex_value(at(k)) : -1;
      if (h < 0) return false;
      v = v * 16 + static_cast<char32_t>(h);
    }
    i_ += n;
    cp = v;
    return true;
  }

  // Up to three octal digits, the first already read (values stay within 0377).
  char32_t legacy_octal(char16_t first) {
    char32_t v = first - '0';
    if (at() >= '0' && at() <= '7') {
      v = v * 8 + (at() - '0');
      ++i_;
      if (first <= '3' && at() >= '0' && at() <= '7') {
        v = v * 8 + (at() - '0');
        ++i_;
      }
    }
    return v;
  }

  void atom_escape() {
    if (!has()) {
      failed_ = true;  // a lone backslash at the end
      return;
    }
    char16_t c = p_[i_++];
    can_repeat_ = true;
    char32_t cp = 0;
    switch (c) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        out_ += '\\';
        out_ += static_cast<char>(c);
        return;
      case 's':
        out_ += "[" + space_items(false) + "]";
        return;
      case 'S':
        out_ += "[" + space_items(true) + "]";
        return;
      case 'b':
      case 'B':
        out_ += '\\';
        out_ += static_cast<char>(c);
        can_repeat_ = false;
        return;
      case 'k':
        if (named_) {
          std::string name;
          if (at() != '<') {
            failed_ = true;
            return;
          }
          ++i_;
          if (!group_name(name)) return;
          out_ += "\\k<" + name + ">";
          return;
        }
        put_literal(out_, 'k');
        return;
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      size_t start = i_ - 1;
      unsigned long long n = 0;
      size_t k = start;
      while (k < p_.size() && p_[k] >= '0' && p_[k] <= '9') {
        if (n < 1000000) n = n * 10 + (p_[k] - '0');
        ++k;
      }
      if (n <= static_cast<unsigned long long>(groups_)) {
        i_ = k;
        out_ += "\\g{" + std::to_string(n) + "}";
        return;
      }
    }
    if (character_escape(c, false, cp)) {
      if (is_surrogate(cp)) {
        out_ += kNever;
      } else {
        put_literal(out_, cp);
      }
    }
  }

  // The escapes that stand for one character, inside or outside a class; false when it wrote nothing.
  bool character_escape(char16_t c, bool in_class, char32_t& cp) {
    switch (c) {
      case 'f':
        cp = 0x0C;
        return true;
      case 'n':
        cp = 0x0A;
        return true;
      case 'r':
        cp = 0x0D;
        return true;
      case 't':
        cp = 0x09;
        return true;
      case 'v':
        cp = 0x0B;
        return true;
      case 'c':
        // "\cX" is a control character; inside a class digits and "_" count too; otherwise the
        // backslash is a literal and the "c" is read again.
        if (is_ascii_letter(at()) || (in_class && ((at() >= '0' && at() <= '9') || at() == '_'))) {
          cp = at() % 32;
          ++i_;
        } else {
          cp = '\\';
          --i_;
        }
        return true;
      case 'x':
        if (!read_hex(2, cp)) cp = 'x';
        return true;
      case 'u':
        if (read_hex(4, cp)) {
          cp = with_low_half(cp);
        } else {
          cp = 'u';
        }
        return true;
      default:
        break;
    }
    if (c >= '0' && c <= '7') {
      cp = legacy_octal(c);
      return true;
    }
    cp = c;  // identity escape: "\8", "\h", "\." and the like are the character itself
    return true;
  }

  bool class_atom(ClassItem& item) {
    char16_t c = p_[i_++];
    if (c != '\\') {
      item.lo = item.hi = with_low_half(c);
      return true;
    }
    if (!has()) {
      failed_ = true;
      return false;
    }
    char16_t e = p_[i_++];
    switch (e) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        item.escape = std::string("\\") + static_cast<char>(e);
        return true;
      case 's':
        item.escape = space_items(false);
        return true;
      case 'S':
        item.escape = space_items(true);
        return true;
      case 'b':
        item.lo = item.hi = 0x08;
        return true;
      default:
        break;
    }
    char32_t cp = 0;
    character_escape(e, true, cp);
    item.lo = item.hi = cp;
    return true;
  }

  void char_class() {
    bool negated = false;
    if (at() == '^') {
      negated = true;
      ++i_;
    }
    std::vector<ClassItem> items;
    for (;;) {
      if (!has()) {
        failed_ = true;  // unterminated class
        return;
      }
      if (at() == ']') {
        ++i_;
        break;
      }
      ClassItem a;
      if (!class_atom(a)) return;
      if (at() == '-' && has(1) && at(1) != ']') {
        ++i_;
        ClassItem b;
        if (!class_atom(b)) return;
        if (!a.escape.empty() || !b.escape.empty()) {
          // A class escape at either end makes the hyphen a literal.
          items.push_back(a);
          items.push_back(ClassItem{{}, '-', '-'});
          items.push_back(b);
        } else if (a.lo > b.lo) {
          failed_ = true;  // range out of order
          return;
        } else {
          items.push_back(ClassItem{{}, a.lo, b.lo});
        }
      } else {
        items.push_back(a);
      }
    }
    std::string body;
    for (const ClassItem& it : items) {
      if (!it.escape.empty()) {
        body += it.escape;
      } else {
        put_range(body, it.lo, it.hi);
      }
    }
    if (body.empty()) {
      out_ += negated ? kAny : kNever;  // "[^]" is any character, "[]" none
    } else {
      out_ += negated ? "[^" : "[";
      out_ += body;
      out_ += ']';
    }
  }

  std::u16string_view p_;
  bool multiline_;
  size_t i_ = 0;
  int groups_ = 0;
  bool named_ = false;
  bool failed_ = false;
  bool can_repeat_ = false;
  std::vector<Group> open_;
  std::string out_;
};

}  // namespace

TranslatedPattern translate_js_pattern(std::u16string_view pattern, bool multiline) {
  return Translator(pattern, multiline).run();
}

}  // namespace regex
