#pragma once
// The small text helpers every workbench shares, each once. All of them walk program text by
// character (gbk_walk.h): a marker is only found where it stands as whole characters, so the trail
// byte of a Chinese character is never taken for the ASCII character it equals, and "ignore case"
// folds only ASCII letters that stand on their own.
#include <string_view>
#include <utility>
#include <vector>

#include "codec/types.h"

namespace codec {

// ---- searching (0-based positions, npos when absent)
// True when needle stands at pos (a character start) as whole characters; ignore_case folds ASCII
// letters that stand on their own.
bool matches_at(std::string_view text, size_t pos, std::string_view needle, bool ignore_case);
// Like find_chars, with ASCII letter case ignored.
size_t find_nocase(std::string_view text, std::string_view needle, size_t from = 0);
bool contains(std::string_view text, std::string_view needle);
bool contains_nocase(std::string_view text, std::string_view needle);
// True when the text ends with suffix standing as whole characters.
bool ends_with(std::string_view text, std::string_view suffix);
// Plain search with 1-based positions (0 when absent), optionally ignoring ASCII case.
size_t find_text(const Text& text, const Text& marker, size_t start, bool ignore_case);

// ---- cutting at markers (positions count bytes from 1)
// The text before the first marker found at or after start; "" when not found.
Text text_left_of(const Text& text, const Text& marker, int start = 1, bool ignore_case = false);
// The text after the last marker found at or before position from (the end unless use_from).
Text text_right_of(const Text& text, const Text& marker, int from = 0, bool use_from = false,
                   bool ignore_case = false);
// The text between the first left marker (from start) and the next right marker; "#引号" in a marker
// stands for a double quote. "" when either is missing.
Text text_between(const Text& text, const Text& left, const Text& right, int start = 1, bool ignore_case = false);

// ---- replacing
// Every occurrence of find, left to right, letter case kept; the replacement is not searched again.
Text replace_all(std::string_view text, std::string_view find, std::string_view with);
// The same with ASCII letter case ignored.
Text replace_all_nocase(std::string_view text, std::string_view find, std::string_view with);
// Applies the pairs in order, each replacing every occurrence of its find text with ASCII case
// ignored; an empty find text does nothing. Generators pass up to 15 pairs; more are applied too.
using ReplacePair = std::pair<Text, Text>;
Text replace_pairs(const Text& text, const std::vector<ReplacePair>& pairs);

// ---- splitting and trimming
// The pieces between separators, empty ones kept unless drop_empty; an empty separator gives the
// whole text.
std::vector<Text> split(std::string_view text, std::string_view separator, bool drop_empty = false);
// The lines of a text: split at LF, a CR before it dropped, no empty line after a final line end.
std::vector<Text> split_lines(std::string_view text);
// Blanks (space, TAB, CR, LF) taken off both ends.
Text trim_blanks(std::string_view text);
// ASCII letters lowered where they stand on their own; every other byte unchanged.
Text ascii_lower(std::string_view text);

// ---- numbers and time
// The number the leading decimal digits spell; none gives 0. At most the first eighteen digits
// count, far beyond any count, size or time-out a text can name.
long long leading_number(std::string_view text);
// The current time stamp: 13 digits (milliseconds) or the first 10 (seconds).
Text timestamp_text(bool ten_digits);

}  // namespace codec
