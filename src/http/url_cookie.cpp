/*
 * Splits request addresses into host, port and path, and gathers and merges cookie texts for the
 * request engines. url_host and url_port both work from host_and_port, which lowercases the
 * address, makes sure it ends in a slash and has a scheme, then takes the text between the scheme
 * and the next slash. url_path looks for that host in the address as given. collect_set_cookies
 * produces a "; "-joined text that merge_cookies combines with older cookies, and dedupe_items
 * then drops exact repeats.
 */
#include "http/url_cookie.h"

#include <algorithm>
#include <vector>

#include "codec/gbk_walk.h"
#include "codec/text_ops.h"

namespace http {

using codec::ascii_lower;
using codec::contains;
using codec::find_nocase;
using codec::leading_number;
using codec::replace_pairs;
using codec::split;
using codec::text_between;
using codec::text_left_of;
using codec::text_right_of;
using codec::trim_blanks;

namespace {

// The host part with its port, as url_host and url_port both read it.
Text host_and_port(const Text& url) {
  Text s = ascii_lower(url);
  if (s.empty() || s.back() != '/') s += '/';
  const bool https = s.rfind("https://", 0) == 0;
  if (!https && !contains(s, "http://")) s = "http://" + s;
  return text_between(s, https ? "https://" : "http://", "/");
}

Text without_blanks(const Text& t) {
  Text out;
  for (char c : t)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

std::vector<Text> cookie_items(const Text& t) {
  std::vector<Text> items;
  for (Text& piece : split(t, ";"))
    if (!piece.empty()) items.push_back(std::move(piece));
  return items;
}

}  // namespace

Text url_host(const Text& url) {
  Text h = host_and_port(url);
  // The host ends at the first colon, while url_port reads after the last one.
  size_t colon = codec::find_ascii(h, ':');
  return colon == Text::npos ? h : h.substr(0, colon);
}

int url_port(const Text& url) {
  Text h = host_and_port(url);
  size_t colon = codec::find_last_ascii(h, ':');
  // Digits after the colon are read up to the first non-digit, so "a.com:8080x" gives 8080 and
  // "a.com:" gives 0. Large numbers are capped at 1048560, and callers check the range.
  if (colon != Text::npos) return static_cast<int>(std::min<long long>(leading_number(h.substr(colon + 1)), 65535 * 16));
  return ascii_lower(url).rfind("https", 0) == 0 ? 443 : 80;
}

Text url_path(const Text& url) {
  const Text host = url_host(url);
  // The host is looked for after the scheme: a host such as "h" or "tt" is also inside "http".
  const size_t scheme = codec::find_chars(url, "://");
  // The search ignores case because url_host lowercased the host but url keeps its letters.
  size_t at = find_nocase(url, host, scheme == Text::npos ? 0 : scheme + 3);
  if (at == Text::npos) return "/";
  size_t slash = codec::find_ascii(url, '/', at);
  return slash == Text::npos ? Text("/") : url.substr(slash);
}

Text collect_set_cookies(const Text& raw_headers) {
  Text result;
  for (const Text& line : split(raw_headers, "\r\n")) {
    // The match is exact-case, so callers normalise the header name first.
    if (!contains(line, "Set-Cookie")) continue;
    Text piece;
    if (!contains(line, ";")) {
      piece = trim_blanks(replace_pairs(line, {{"Set-Cookie:", ""}}));
    } else {
      // Only the text after the last "Set-Cookie:" is kept, with attributes such as "path=/" still
      // attached.
      piece = trim_blanks(text_right_of(line, "Set-Cookie:"));
    }
    result += piece + "; ";
  }
  // Drops the trailing "; ". A block with no Set-Cookie lines gives an empty text.
  if (result.size() >= 2) result.resize(result.size() - 2);
  return result;
}

Text merge_cookies(Text& old_cookies, Text& new_cookies) {
  // Once spaces and tabs are removed, the items split at ";" carry no leading blank, and the "; "
  // joins below split back into the same items.
  old_cookies = without_blanks(old_cookies);
  new_cookies = without_blanks(new_cookies);
  std::vector<Text> result = cookie_items(new_cookies);
  for (const Text& a : cookie_items(old_cookies)) {
    const Text name = cookie_name(a);
    bool present = std::any_of(result.begin(), result.end(), [&](const Text& r) { return cookie_name(r) == name; });
    // New items come first and win on equal names: old "a=1;b=2" with new "b=3" gives "b=3; a=1".
    if (!present) result.push_back(a);
  }
  Text joined;
  for (const Text& r : result) {
    // An item ending in "=deleted", such as "sid=deleted", is left out of the result.
    if (r.size() >= 8 && r.compare(r.size() - 8, 8, "=deleted") == 0) continue;
    joined += r + "; ";
  }
  if (joined.size() >= 2) joined.resize(joined.size() - 2);
  old_cookies = dedupe_items(joined, "; ");
  return old_cookies;
}

Text cookie_name(const Text& item) {
  size_t eq = codec::find_ascii(item, '=');
  return trim_blanks(eq == Text::npos ? std::string_view(item) : std::string_view(item).substr(0, eq));
}

Text header_name(const Text& line) { return trim_blanks(text_left_of(line, ":")); }

Text header_value(const Text& line) {
  size_t colon = codec::find_ascii(line, ':');
  // "Host: a.com:81" gives "a.com:81", because everything after the first colon belongs to the
  // value.
  return colon == Text::npos ? Text() : trim_blanks(std::string_view(line).substr(colon + 1));
}

Text dedupe_items(const Text& text, const Text& separator) {
  // An empty separator returns the text unchanged.
  if (separator.empty()) return text;
  std::vector<Text> kept;
  for (Text& item : split(text, separator))
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
  Text out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += separator;
    out += kept[i];
  }
  return out;
}

}  // namespace http
