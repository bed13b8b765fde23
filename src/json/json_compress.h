#pragma once
// The JSON page's compress button: the minifier the script workbench uses (jsmin, at its normal
// level, started as if after a line end), reproduced natively so a document of a hundred megabytes
// compresses in a moment and the document code needs no script engine.
#include <string_view>

#include "codec/types.h"

namespace json {

struct Compressed {
  enum class Error {
    none,
    unterminated,  // an unterminated string, comment or regular expression: the minifier gives up
    too_deep,      // brackets nest deeper than kMaxNesting
  };
  Text text;
  Error error = Error::none;
  explicit operator bool() const { return error == Error::none; }
};

// The minifier's result without its first character; on an error, no text.
Compressed compress_json(std::string_view text);

}  // namespace json
