#pragma once
// The JSON page's compress button. It runs the script workbench's minifier, so it is a library of
// its own (json_compress) that links the script core; the document stays free of the script engine.
#include <optional>

#include "codec/types.h"

namespace json {

// The minifier's result without its first character. nullopt when the minifier rejected a
// non-empty text, so the caller keeps what the user had.
std::optional<Text> compress_json(const Text& text);

}  // namespace json
