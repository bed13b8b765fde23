#pragma once
// A light walk over JavaScript source (UTF-8, so every ASCII byte is a character of its own): the
// end of a string, comment, regular expression or bracketed group, identifier boundaries, and
// string literals written and read. Enough to cut pieces out of obfuscated code, not a parser.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace script::js {

inline constexpr size_t npos = std::string::npos;

// Letters, digits, "_", "$" and any byte of a multi-byte character.
bool ident_char(unsigned char c);
// Whether an identifier-like word starts at i (no identifier character right before it).
bool word_at(const std::string& s, size_t i, const std::string& word);

// Given the index of an opening "(", "[" or "{", the index of the bracket that closes it; npos
// when the text ends first. Strings, template literals, comments and regular expressions inside
// are skipped whole.
size_t match_close(const std::string& s, size_t open);
// Given the index of a quote, the index just after the literal that starts there; npos if unclosed.
size_t string_end(const std::string& s, size_t quote);
// The next index at or after i that is not blank and not inside a comment.
size_t skip_blanks(const std::string& s, size_t i);
// The previous index before i that is not blank; npos when there is none.
size_t prev_nonblank(const std::string& s, size_t i);

// A single-quoted literal holding `value` (UTF-8), as a person would write it.
std::string quote(const std::string& value);
// The value of a string literal that is the whole of `text` (blanks around it allowed), with the
// escapes JavaScript knows; nullopt when it is anything else.
std::optional<std::string> literal_value(const std::string& text);

// The top-level pieces of an argument list (the text between the brackets), split at commas.
std::vector<std::string> split_arguments(const std::string& args);

// Where each identifier `name` occurs as a whole word outside strings and comments.
std::vector<size_t> occurrences(const std::string& s, const std::string& name);

}  // namespace script::js
