#pragma once
// The JSON page's text operations, shared by the page and the command line.
#include <string_view>

#include "codec/types.h"

namespace json {

// The remove-escapes button: every backslash that stands as a character of its own removed.
Text strip_escapes(std::string_view text);
// What the path box shows for a path: full-width GBK characters as ASCII, every ":" removed,
// blanks trimmed at both ends.
Text clean_json_log(const Text& text);
// The access-code snippet: the advanced form reads through the module's extended class.
Text access_snippet(bool advanced);

}  // namespace json
