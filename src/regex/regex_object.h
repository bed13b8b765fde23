#pragma once
// The regular-expression object of the regex tester and of the script transforms: compile an
// expression, run it over a subject and read the matches and their groups by 1-based index.
// Expressions follow the JavaScript dialect (see js_pattern.h); the engine underneath is PCRE2 with JIT
// working on the subject converted from GBK to UTF-8, and every result comes back as GBK text.
#include <cstdint>
#include <string>
#include <vector>

#include "codec/types.h"

namespace regex {

enum class RunStatus {
  Ok,            // compiled and searched (possibly with no match)
  BadPattern,    // the expression is not valid in the dialect
  MatchFailed,   // the engine gave up (match, depth or memory limit); no matches are kept
  TimedOut,      // the whole search ran out of its time; no matches are kept
  SubjectTooBig  // offsets of this engine are 32-bit
};

class RegexObject {
 public:
  RegexObject() = default;
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // Compiles `pattern` and collects the matches in `subject` (only the first unless `global`). With
  // quote_escape every "#引号" in the pattern stands for a double quote. True when the expression
  // compiled; a search the engine had to abandon returns true with no matches (see status()).
  bool compile_and_execute(const Text& pattern, const Text& subject, bool case_sensitive = false,
                           bool multiline = true, bool global = true, bool quote_escape = false);

  int match_count() const;
  // Match i (from 1); "" when there is no such match.
  Text match_value(int i) const;
  // Group j (from 1) of match i; "" for a group that took no part.
  Text submatch_value(int i, int j) const;
  // Capturing groups of the expression (callers ask after match_count() gave more than 0).
  int group_count() const;

  RunStatus status() const { return status_; }

  // How much work one search may do before the engine gives up: the match limit of a single attempt,
  // and the time for a whole global search (checked between matches).
  void set_limits(uint32_t match_limit, int time_budget_ms) {
    match_limit_ = match_limit;
    time_budget_ms_ = time_budget_ms;
  }

 private:
  void release();
  Text slice(size_t pair) const;

  std::string subject_;              // UTF-8 copy of the last subject
  std::vector<uint32_t> offsets_;    // per match (1 + groups) start/end pairs into subject_
  int groups_ = 0;
  RunStatus status_ = RunStatus::Ok;
  uint32_t match_limit_ = 10'000'000;
  int time_budget_ms_ = 15'000;
};

// The pattern with "#引号" replaced by a double quote (GBK in, GBK out).
Text expand_quote_marks(const Text& pattern);

}  // namespace regex
