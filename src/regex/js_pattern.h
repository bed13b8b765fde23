#pragma once
// Our users write expressions for a JavaScript-dialect engine (RegExp without the "u" flag). PCRE2 reads
// a different dialect, so each expression is first rewritten into an equivalent PCRE2 pattern: the
// JavaScript meaning of ".", "^", "$", "\s", "\v", octal and identity escapes, "{" that is no quantifier
// and classes such as "[]" and "[^]" is spelled out explicitly.
#include <string>
#include <string_view>

namespace regex {

struct TranslatedPattern {
  bool ok = false;      // false: JavaScript would reject the expression
  std::string pcre2;    // UTF-8 pattern for PCRE2 with PCRE2_UTF | PCRE2_ALT_BSUX
  int group_count = 0;  // capturing groups, counted as JavaScript counts them
};

// `multiline` decides what "^" and "$" mean, as the "m" flag does.
TranslatedPattern translate_js_pattern(std::u16string_view pattern, bool multiline);

}  // namespace regex
