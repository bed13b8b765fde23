#pragma once
// Splits a command line copied from a browser into the words the program would receive, the way a
// POSIX shell or Windows cmd followed by the C runtime's argument parser splits it.
#include <vector>

#include "codec/types.h"

namespace http {

// Bash rules: blanks separate words; '…' is literal; "…" keeps \" \\ \$ \` and drops \ + line break;
// $'…' decodes C escapes (\xHH and octal as bytes, \uHHHH and \UHHHHHHHH as characters); a
// backslash outside quotes takes the next character literally and joins a line break away. The
// command ends at an unquoted line break, ';', '|' or '&'. False when a quote is left open.
bool bash_words(const Text& line, std::vector<Text>& words);

// cmd rules: outside "…" a caret takes the next character literally (a caret before a line break
// joins the next line, whose first character is then literal); the command ends at an unquoted,
// unescaped line break, '&' or '|'. The result is then split as the C runtime splits a command
// line: blanks separate words outside quotes, "…" groups, 2n backslashes before a quote give n and
// the quote toggles, 2n+1 give n and a literal quote, "" inside quotes is a quote.
// False when a quote is left open.
bool cmd_words(const Text& line, std::vector<Text>& words);

}  // namespace http
