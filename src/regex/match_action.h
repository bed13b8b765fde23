#pragma once
// The work of the page's "匹配" button, shared by the page and moheng-cli.
#include "codec/types.h"
#include "regex/regex_object.h"

namespace regex {

struct MatchRequest {
  Text expression;
  Text text;
  bool ignore_case = true;  // the three boxes of the page, all ticked at start
  bool global = true;
  bool multiline = true;
};

// Runs the expression over the text with `re` ("#引号" standing for a double quote). Returns "" when
// there are matches to list (read them from `re`), otherwise the page's message (GBK): the expression
// or text is missing or wrong, nothing matched, or the engine gave up (each with its own text).
Text run_match(RegexObject& re, const MatchRequest& request);

// The title of the page's messages.
Text match_message_title();

}  // namespace regex
