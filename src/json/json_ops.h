#pragma once
// The JSON page's text operations, shared by the page and the command line.
#include <optional>

#include "codec/types.h"

namespace json {

// The compress button: the minifier's result without its first character. nullopt when the
// minifier rejected a non-empty text, so the caller keeps what the user had.
std::optional<Text> compress_json(const Text& text);
// The remove-escapes button: every backslash removed.
Text strip_escapes(const Text& text);
// What the path box shows for a path: full-width GBK characters as ASCII, every ":" removed,
// blanks trimmed at both ends.
Text clean_json_log(const Text& text);
// The access-code snippet: the advanced form reads through the module's extended class.
Text access_snippet(bool advanced);

}  // namespace json
