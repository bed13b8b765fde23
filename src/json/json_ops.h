#pragma once
// The JSON page's text operations, shared by the page and the command line.
#include "codec/types.h"

namespace json {

// The remove-escapes button: every backslash removed.
Text strip_escapes(const Text& text);
// What the path box shows for a path: full-width GBK characters as ASCII, every ":" removed,
// blanks trimmed at both ends.
Text clean_json_log(const Text& text);
// The access-code snippet: the advanced form reads through the module's extended class.
Text access_snippet(bool advanced);

}  // namespace json
