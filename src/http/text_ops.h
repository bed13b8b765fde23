#pragma once
// Small text operations the request workbench needs on GBK byte strings.
#include <string_view>
#include <utility>
#include <vector>

#include "codec/types.h"

namespace http {

// Text before the first marker; empty when the marker is missing.
Text text_left_of(const Text& text, std::string_view marker);
// Text after the last marker; empty when the marker is missing.
Text text_right_of(const Text& text, std::string_view marker);
// Text between the first left marker and the next right marker; empty when either is missing.
Text text_between(const Text& text, std::string_view left, std::string_view right);
// Blanks (space, TAB, CR, LF) trimmed at both ends.
Text trim_blanks(std::string_view text);
// ASCII letters lowered; other bytes unchanged.
Text ascii_lower(std::string_view text);
// Position of needle in hay ignoring ASCII letter case, or npos.
size_t find_nocase(std::string_view hay, std::string_view needle, size_t from = 0);
bool contains(std::string_view hay, std::string_view needle);
bool contains_nocase(std::string_view hay, std::string_view needle);
// Every occurrence of each pair's first text replaced by its second, pair by pair, letter case ignored.
Text replace_pairs(Text text, const std::vector<std::pair<Text, Text>>& pairs);
// Every occurrence replaced with exact letter case.
Text replace_all(Text text, std::string_view find, std::string_view with);
// Splits at every separator (empty pieces kept).
std::vector<Text> split(const Text& text, std::string_view separator);
// The time stamp of the page's placeholders: 13 digits (seconds and milliseconds) or 10.
Text timestamp_text(int digits);
// Leading decimal digits as a number (none gives 0).
long long leading_number(std::string_view text);

}  // namespace http
