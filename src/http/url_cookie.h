#pragma once
// Address splitting and cookie handling shared by both request engines.
#include "codec/types.h"

namespace http {

// Host of an address, lower case, without port.
Text url_host(const Text& url);
// Port of an address: the number after the last ":" of the host part, else 443 for https, else 80.
int url_port(const Text& url);
// Path and query of an address that already has its scheme; "/" when there is none.
Text url_path(const Text& url);

// The cookies that the Set-Cookie lines of a raw header block set, joined with "; ".
Text collect_set_cookies(const Text& raw_headers);
// New cookies first, then the old ones whose names are not among them; "=deleted" items dropped.
// Both texts lose their blanks; old receives the result, which is also returned.
Text merge_cookies(Text& old_cookies, Text& new_cookies);
// Text before the first "=" (or the whole item), trimmed.
Text cookie_name(const Text& item);
// Text before / after the first ":", trimmed; the value is empty when there is no ":".
Text header_name(const Text& line);
Text header_value(const Text& line);
// Items split at the separator, each kept at its first exact occurrence, joined again.
Text dedupe_items(const Text& text, const Text& separator);

}  // namespace http
