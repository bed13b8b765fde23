/*
 * Implements the regex object on PCRE2's 8-bit library. compile_and_execute translates the
 * JavaScript-dialect expression, compiles it, tries JIT, converts the subject to UTF-8 and
 * collects start/end offsets of every match into one flat vector, bounded by match, depth, heap
 * and time limits. The accessors then index that vector and convert the chosen slice back to GBK.
 * status_ records how the last run ended, and offsets_ is emptied whenever the engine gives up, so
 * a partial list can never be read.
 */
#include "regex/regex_object.h"

// Must come before pcre2.h so that generic names such as pcre2_match map to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <limits>
#include <memory>

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"
#include "regex/js_pattern.h"

namespace regex {
namespace {

// Marks an unset group in offsets_; subjects of this size or more are refused, so no real offset
// can equal it.
constexpr uint32_t kUnset = std::numeric_limits<uint32_t>::max();

// Limits that keep a pathological expression from freezing the window: the engine gives up instead.
constexpr uint32_t kDepthLimit = 1'000'000;
// The heap limit is given in KiB, so this allows 256 MiB.
constexpr uint32_t kHeapLimitKiB = 256 * 1024;
// The JIT stack starts at 32 KiB and may grow up to this 8 MiB.
constexpr size_t kJitStackMax = 8 * 1024 * 1024;

// Deleters for unique_ptr, so every PCRE2 object is freed on each of the early returns below.
struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* s) const { pcre2_jit_stack_free(s); }
};

// Length of the UTF-8 character that starts with byte b.
size_t utf8_length(unsigned char b) {
  // Bytes below 0xC0 count as one, so a step forward is always at least one byte.
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

}  // namespace

Text expand_quote_marks(const Text& pattern) {
  static const Text marker = codec::gbk("#引号");
  return codec::replace_all(pattern, marker, "\"");
}

RegexObject::~RegexObject() { release(); }

// The buffers keep their memory for the next run (the destructor frees it): touching fresh pages for a
// big subject costs more than the whole search.
void RegexObject::release() {
  subject_.clear();
  offsets_.clear();
  groups_ = 0;
}

bool RegexObject::compile_and_execute(const Text& pattern, const Text& subject, bool case_sensitive, bool multiline,
                                      bool global, bool quote_escape) {
  // Clearing first means a failed compile leaves match_count() at 0 and no stale matches.
  release();
  // Every return before the compile succeeds leaves this status in place.
  status_ = RunStatus::BadPattern;
  // The translator reads UTF-16 units, so the GBK pattern is decoded after the quote markers are
  // expanded.
  const std::u16string expression = codec::units::from_gbk(quote_escape ? expand_quote_marks(pattern) : pattern);
  TranslatedPattern translated = translate_js_pattern(expression, multiline);
  if (!translated.ok) return false;

  std::unique_ptr<pcre2_compile_context, CompileContextFree> cctx(pcre2_compile_context_create(nullptr));
  if (!cctx) return false;
  pcre2_set_compile_extra_options(cctx.get(), PCRE2_EXTRA_ALT_BSUX);
  // MATCH_UNSET_BACKREF lets a reference to an unset group match empty, as JavaScript does;
  // NEVER_UCP keeps \d, \w and \b ASCII-only.
  uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                     PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_NO_UTF_CHECK;
  if (!case_sensitive) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.pcre2.data()), translated.pcre2.size(), options, &error,
                    &error_offset, cctx.get()));
  if (!code) return false;
  // A failed JIT compile is not an error; the interpreter is used instead.
  bool jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;

  status_ = RunStatus::Ok;
  codec::units::gbk_to_utf8(subject, subject_);
  // Offsets are stored as uint32_t, so a longer subject is refused; this still returns true
  // because the expression compiled.
  if (subject_.size() >= kUnset) {
    status_ = RunStatus::SubjectTooBig;
    release();
    return true;
  }
  uint32_t captures = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  // The stride of offsets_ is captures + 1 pairs per match, and it depends on this count.
  groups_ = static_cast<int>(captures);

  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::unique_ptr<pcre2_match_context, MatchContextFree> mctx(pcre2_match_context_create(nullptr));
  std::unique_ptr<pcre2_jit_stack, JitStackFree> stack;
  // An allocation failure is reported as an abandoned search, not as a bad pattern.
  if (!data || !mctx) {
    status_ = RunStatus::MatchFailed;
    release();
    return true;
  }
  pcre2_set_match_limit(mctx.get(), match_limit_);
  pcre2_set_depth_limit(mctx.get(), kDepthLimit);
  pcre2_set_heap_limit(mctx.get(), kHeapLimitKiB);
  if (jit) {
    stack.reset(pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr));
    // If the stack cannot be created, JIT matching runs on PCRE2's default stack.
    if (stack) pcre2_jit_stack_assign(mctx.get(), nullptr, stack.get());
  }

  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject_.data());
  const size_t length = subject_.size();
  const size_t pairs = captures + 1;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  size_t start = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_budget_ms_);
  size_t attempts = 0;
  while (start <= length) {
    // Each attempt is bounded by the match limit, but many slow attempts add up; the clock is read
    // every so often so that it costs nothing next to the matching.
    if ((++attempts & 63) == 0 && std::chrono::steady_clock::now() > deadline) {
      status_ = RunStatus::TimedOut;
      offsets_.clear();
      break;
    }
    int rc = jit ? pcre2_jit_match(code.get(), text, length, start, 0, data.get(), mctx.get())
                 : pcre2_match(code.get(), text, length, start, PCRE2_NO_UTF_CHECK, data.get(), mctx.get());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      // A half-collected list would pass for the whole answer, so none is kept.
      status_ = RunStatus::MatchFailed;
      offsets_.clear();
      break;
    }
    // Groups beyond rc or left unset are stored as kUnset pairs, so each match always takes
    // exactly 2 * (captures + 1) entries.
    for (size_t k = 0; k < pairs; ++k) {
      bool set = k < static_cast<size_t>(rc) && ov[2 * k] != PCRE2_UNSET;
      offsets_.push_back(set ? static_cast<uint32_t>(ov[2 * k]) : kUnset);
      offsets_.push_back(set ? static_cast<uint32_t>(ov[2 * k + 1]) : kUnset);
    }
    if (!global) break;
    size_t end = ov[1];
    // After an empty match the search moves on by one character, as lastIndex does.
    if (end == ov[0]) {
      if (end >= length) break;
      // Steps over a whole UTF-8 character, for example 3 bytes after lead byte 0xE4, so the next
      // start never falls inside one.
      end += utf8_length(static_cast<unsigned char>(subject_[end]));
    }
    start = end;
  }
  return true;
}

int RegexObject::match_count() const {
  // With 2 groups each match holds 6 offsets, so 12 offsets mean 2 matches.
  size_t per_match = 2 * (static_cast<size_t>(groups_) + 1);
  return static_cast<int>(offsets_.size() / per_match);
}

int RegexObject::group_count() const { return groups_; }

Text RegexObject::slice(size_t pair) const {
  // Pair p occupies offsets 2p and 2p+1.
  uint32_t a = offsets_[2 * pair], b = offsets_[2 * pair + 1];
  // An unset group, or an end that lies before its start, gives empty text.
  if (a == kUnset || b < a) return {};
  return codec::units::utf8_to_gbk(std::string_view(subject_).substr(a, b - a));
}

Text RegexObject::match_value(int i) const {
  if (i < 1 || i > match_count()) return {};
  // The whole-match pair opens each block: with 1 group, match 2 starts at pair 2.
  return slice(static_cast<size_t>(i - 1) * (groups_ + 1));
}

Text RegexObject::submatch_value(int i, int j) const {
  if (i < 1 || i > match_count() || j < 1 || j > groups_) return {};
  // Group j sits j pairs after its match's whole-match pair: match 2, group 1, with 1 group in the
  // expression is pair 3.
  return slice(static_cast<size_t>(i - 1) * (groups_ + 1) + j);
}

}  // namespace regex
