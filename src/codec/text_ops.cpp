/*
 * Text helpers that search, cut, replace, split and fold case in GBK program text without ever
 * matching inside a multi-byte character. Every search lands on character starts: find_chars and
 * walk_to come from gbk_walk.h, and find_nocase steps by char_length and confirms through
 * equal_nocase_at. replace_with runs one loop for both replace functions, taking the finder as a
 * parameter. find_text converts between 1-based and 0-based positions, and the cutting functions
 * build on it. No state is shared between calls.
 */
#include "codec/text_ops.h"

#include <chrono>
#include <cstdio>

#include "codec/gbk_walk.h"

namespace codec {
namespace {

constexpr auto npos = std::string_view::npos;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// True when needle stands at `at` as whole characters of text, ASCII letters compared without case
// and every byte of a multi-byte character exactly. at must be a character start.
bool equal_nocase_at(std::string_view text, size_t at, std::string_view needle) {
  size_t k = 0;
  while (k < needle.size()) {
    const size_t len = char_length(text, at + k);
    // A text character that runs past the needle's end means the match would stop inside it:
    // needle "A\xD5" against text "A\xD5\x5C" fails here.
    if (k + len > needle.size()) return false;
    if (len == 1) {
      if (lower(text[at + k]) != lower(needle[k])) return false;
    } else if (text.compare(at + k, len, needle.substr(k, len)) != 0) {
      return false;
    }
    k += len;
  }
  return true;
}

// The first character start at or after pos (a position inside a character moves past it).
size_t boundary_at_or_after(std::string_view text, size_t pos) {
  // Walks from the text's start, so the cost grows with pos.
  size_t b = 0;
  walk_to(text, b, pos);
  return b;
}

template <class Find>
Text replace_with(std::string_view text, std::string_view find, std::string_view with, Find next) {
  // An empty find text would match everywhere, so the text comes back unchanged.
  if (find.empty()) return Text(text);
  size_t at = next(text, find, 0);
  if (at == npos) return Text(text);
  Text out;
  out.reserve(text.size());
  size_t from = 0;
  while (at != npos) {
    out.append(text, from, at - from);
    out.append(with);
    // The next search starts after the match, so matches never overlap and the replacement is
    // never searched: "aaa" with "aa" gives one replacement.
    from = at + find.size();
    at = next(text, find, from);
  }
  out.append(text, from, npos);
  return out;
}

}  // namespace

bool matches_at(std::string_view text, size_t pos, std::string_view needle, bool ignore_case) {
  // Rejecting a needle that overruns the text also keeps equal_nocase_at within bounds.
  if (pos > text.size() || needle.size() > text.size() - pos) return false;
  if (ignore_case) return equal_nocase_at(text, pos, needle);
  // Bytes are compared first, then the walk from pos confirms the match ends on a character start.
  return text.compare(pos, needle.size(), needle) == 0 && whole_chars(text, pos, needle.size());
}

size_t find_nocase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= text.size() ? from : npos;
  const char first = lower(needle[0]);
  // Stepping by character makes every candidate a character start; the bound keeps equal_nocase_at
  // inside the text.
  for (size_t i = from; i + needle.size() <= text.size(); i += char_length(text, i)) {
    if (lower(text[i]) == first && equal_nocase_at(text, i, needle)) return i;
  }
  return npos;
}

bool contains(std::string_view text, std::string_view needle) { return find_chars(text, needle) != npos; }

bool contains_nocase(std::string_view text, std::string_view needle) { return find_nocase(text, needle) != npos; }

bool ends_with(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  const size_t at = text.size() - suffix.size();
  size_t boundary = 0;
  // For text "\xD5\x5C" and suffix "\\", at is 1, but the walk jumps from 0 to 2, so this is
  // false.
  return walk_to(text, boundary, at) && text.substr(at) == suffix;
}

size_t find_text(const Text& text, const Text& marker, size_t start, bool ignore_case) {
  if (marker.empty() || start == 0 || start > text.size()) return 0;
  // start - 1 turns the 1-based start into a byte index, rounded up to a character start.
  const size_t from = boundary_at_or_after(text, start - 1);
  const size_t at = ignore_case ? find_nocase(text, marker, from) : find_chars(text, marker, from);
  // Example: text "ab:c", marker ":", start 1 gives index 2, which is returned as 3.
  return at == npos ? 0 : at + 1;
}

Text text_left_of(const Text& text, const Text& marker, int start, bool ignore_case) {
  // A start of zero or below is read as 1.
  const size_t p = find_text(text, marker, start <= 0 ? 1 : static_cast<size_t>(start), ignore_case);
  return p == 0 ? Text() : text.substr(0, p - 1);
}

Text text_right_of(const Text& text, const Text& marker, int from, bool use_from, bool ignore_case) {
  if (marker.empty() || text.empty()) return {};
  // The last occurrence starting at or before the search position.
  size_t limit = text.size() - 1;
  if (use_from) {
    if (from <= 0) return {};
    // from is 1-based, so an occurrence may start no later than index from - 1.
    limit = std::min(limit, static_cast<size_t>(from) - 1);
  }
  size_t last = npos;
  for (size_t at = 0;;) {
    at = ignore_case ? find_nocase(text, marker, at) : find_chars(text, marker, at);
    if (at == npos || at > limit) break;
    last = at;
    // Stepping by one character lets overlapping occurrences count. For "a=b=c" with marker "=",
    // last becomes 3 and the result is "c"; with use_from and from 3 the result is "b=c".
    at += char_length(text, at);
  }
  if (last == npos) return {};
  return text.substr(last + marker.size());
}

Text text_between(const Text& text, const Text& left, const Text& right, int start, bool ignore_case) {
  static const Text kQuoteToken = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK
  const Text l = replace_pairs(left, {{kQuoteToken, "\""}});
  const Text r = replace_pairs(right, {{kQuoteToken, "\""}});
  const size_t p = find_text(text, l, start <= 0 ? 1 : static_cast<size_t>(start), ignore_case);
  if (p == 0) return {};
  // For "x[ab]y" with "[" and "]", p is 2, content 3, q 5, and the result is "ab".
  const size_t content = p + l.size();  // 1-based
  // A left marker at the very end leaves nothing to search for the right one.
  if (content > text.size()) return {};
  const size_t q = find_text(text, r, content, ignore_case);
  if (q == 0) return {};
  return text.substr(content - 1, q - content);
}

Text replace_all(std::string_view text, std::string_view find, std::string_view with) {
  return replace_with(text, find, with, [](std::string_view t, std::string_view f, size_t from) {
    return find_chars(t, f, from);
  });
}

Text replace_all_nocase(std::string_view text, std::string_view find, std::string_view with) {
  return replace_with(text, find, with, [](std::string_view t, std::string_view f, size_t from) {
    return find_nocase(t, f, from);
  });
}

Text replace_pairs(const Text& text, const std::vector<ReplacePair>& pairs) {
  Text cur = text;
  for (const auto& [find, repl] : pairs) {
    // Each pair works on the previous pair's result, so it can match text an earlier replacement
    // inserted.
    if (find.empty() || cur.size() < find.size()) continue;
    cur = replace_all_nocase(cur, find, repl);
  }
  return cur;
}

std::vector<Text> split(std::string_view text, std::string_view separator, bool drop_empty) {
  if (separator.empty()) return {Text(text)};
  std::vector<Text> parts;
  auto keep = [&](std::string_view piece) {
    if (!drop_empty || !piece.empty()) parts.emplace_back(piece);
  };
  size_t from = 0;
  for (size_t at; (at = find_chars(text, separator, from)) != npos; from = at + separator.size())
    keep(text.substr(from, at - from));
  // The last piece is kept even after a final separator: "a," gives "a" and "".
  keep(text.substr(from));
  return parts;
}

std::vector<Text> split_lines(std::string_view text) {
  std::vector<Text> lines;
  // Line feeds and carriage returns are below 0x30: no byte of a multi-byte character is one.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // When no LF remains, start passes the end and the loop stops, so empty text gives no lines.
    start = end + 1;
  }
  return lines;
}

Text trim_blanks(std::string_view text) {
  // Blanks are below 0x30, so no byte of a multi-byte character is ever one.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t a = 0, b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return Text(text.substr(a, b - a));
}

Text ascii_lower(std::string_view text) {
  Text out(text);
  for (size_t i = 0; i < out.size();) {
    // Stepping by character leaves trail bytes in the letter range untouched.
    const size_t len = char_length(out, i);
    if (len == 1) out[i] = lower(out[i]);
    i += len;
  }
  return out;
}

long long leading_number(std::string_view text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The cap keeps v * 10 + digit below the long long maximum; later digits are read but ignored.
    if (v < 100000000000000000LL) v = v * 10 + (c - '0');
  }
  return v;
}

Text timestamp_text(bool ten_digits) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // Unix time, whatever the local zone: servers that check request time stamps compare with it.
  char buf[40];
  // Seconds are followed by the milliseconds, padded to three digits.
  std::snprintf(buf, sizeof buf, "%lld%03d", static_cast<long long>(ms / 1000), static_cast<int>(ms % 1000));
  Text t(buf);
  // The leading ten digits are the seconds part while it has ten digits.
  if (ten_digits && t.size() > 10) t.resize(10);
  return t;
}

}  // namespace codec
