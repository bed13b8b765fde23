/*
 * Byte-level text helpers: cutting text around markers, trimming blanks, ASCII-only case folding
 * and search, replacing, splitting and reading a leading number. Comparisons work on single bytes,
 * so case folding changes only A–Z.
 */
#include "http/text_ops.h"

#include "codec/codecs.h"

namespace http {

Text text_left_of(const Text& text, std::string_view marker) {
  // text_left_of cuts at the first marker and text_right_of at the last; a missing marker gives
  // empty text, not the whole text.
  size_t p = text.find(marker);
  return p == Text::npos ? Text() : text.substr(0, p);
}

Text text_right_of(const Text& text, std::string_view marker) {
  size_t p = text.rfind(marker);
  return p == Text::npos ? Text() : text.substr(p + marker.size());
}

Text text_between(const Text& text, std::string_view left, std::string_view right) {
  size_t a = text.find(left);
  if (a == Text::npos) return {};
  a += left.size();
  // The right marker is searched for only after the left one, so "a]b[c]d" with [ and ] gives c.
  size_t b = text.find(right, a);
  if (b == Text::npos) return {};
  return text.substr(a, b - a);
}

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Text trim_blanks(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && is_blank(text[a])) ++a;
  while (b > a && is_blank(text[b - 1])) --b;
  return Text(text.substr(a, b - a));
}

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

Text ascii_lower(std::string_view text) {
  Text out(text);
  for (char& c : out) c = lower(c);
  return out;
}

size_t find_nocase(std::string_view hay, std::string_view needle, size_t from) {
  // An empty needle matches at from when from is inside the text or at its end.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (needle.size() > hay.size()) return std::string_view::npos;
  // Every start position is tried with an ASCII-folded compare, so the cost grows with text length
  // times needle length.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }
bool contains_nocase(std::string_view hay, std::string_view needle) {
  return find_nocase(hay, needle) != std::string_view::npos;
}

Text replace_pairs(Text text, const std::vector<std::pair<Text, Text>>& pairs) {
  return codec::replace_pairs(text, pairs);
}

Text replace_all(Text text, std::string_view find, std::string_view with) {
  // An empty find would match at every position, so the text is returned unchanged.
  if (find.empty()) return text;
  Text out;
  size_t pos = 0;
  // The search resumes past each match, so replacement text is never searched again; "aa" with a
  // replaced by aa gives "aaaa".
  for (size_t hit; (hit = text.find(find, pos)) != Text::npos; pos = hit + find.size()) {
    out.append(text, pos, hit - pos);
    out += with;
  }
  out.append(text, pos, Text::npos);
  return out;
}

std::vector<Text> split(const Text& text, std::string_view separator) {
  std::vector<Text> parts;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(separator, pos)) != Text::npos; pos = hit + separator.size()) {
    parts.push_back(text.substr(pos, hit - pos));
  }
  // The tail is always pushed: text without the separator gives one part, and a trailing separator
  // gives an empty last part.
  parts.push_back(text.substr(pos));
  return parts;
}

// Any digit count other than 10 selects the other form of codec::timestamp_text.
Text timestamp_text(int digits) { return codec::timestamp_text(digits == 10); }

long long leading_number(std::string_view text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Digits stop being added once v reaches the cap, so a long number keeps its first digits
    // without overflowing; "12ab" gives 12, and empty text gives 0.
    if (v < 100000000000000000LL) v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace http
