/*
 * Implements the line and search helpers that every CodeBuffer gets from its text(), the caret
 * insertion of the plain TextBuffer, and the change log kept by RecordingBuffer. The CodeBuffer
 * helpers read text() again and recompute the line starts on each call, so they work the same over
 * any subclass. Each RecordingBuffer mutator first calls the TextBuffer form and then notes the
 * change. replay sends the noted text before the view steps, so the steps' positions refer to the
 * final text.
 */
#include "script/code_buffer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "codec/gbk_walk.h"
#include "codec/text_ops.h"

namespace script {
namespace {

// Scintilla's default word characters: letters, digits, "_" and every multi-byte character; pos is
// a character start.
bool word_char(const Text& t, size_t pos) {
  // The cast keeps std::isalnum's argument in the unsigned char range. Any byte of 0x80 or above
  // counts, so a multi-byte character is judged by its first byte.
  const auto c = static_cast<unsigned char>(t[pos]);
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

// Line starts of a text, counting "\r\n", "\n" and "\r" as line breaks.
std::vector<int> line_starts(const Text& t) {
  std::vector<int> starts{0};
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      // "\r\n" is one break: skipping the "\n" keeps it from opening a second, empty line, so
      // "a\r\nb" gives {0, 3}.
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
      starts.push_back(static_cast<int>(i + 1));
    } else if (t[i] == '\n') {
      starts.push_back(static_cast<int>(i + 1));
    }
  }
  return starts;
}

}  // namespace

// Tests each character start in turn as a match of what and returns the first hit, so the search
// only runs forward. A from greater than to gives no match.
FindResult CodeBuffer::find(const Text& what, int from, int to, int flags) const {
  const Text t = text();
  // An empty search text returns {0, 0}, the same as no match.
  if (what.empty()) return {};
  from = std::max(0, from);
  to = std::min(static_cast<int>(t.size()), to);
  const bool match_case = (flags & kFindMatchCase) != 0;
  const bool whole = (flags & kFindWholeWord) != 0;
  // Candidates are character starts only, so a trail byte never begins or ends a match.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t prev = kNone, pos = 0;
  // Walks from byte 0 instead of jumping to from, because only a walk from the start knows which
  // bytes begin characters. prev keeps the start of the character before pos for the word check.
  while (pos < static_cast<size_t>(from)) {
    prev = pos;
    pos += codec::char_length(t, pos);
  }
  for (; pos + what.size() <= static_cast<size_t>(to); prev = pos, pos += codec::char_length(t, pos)) {
    // The last argument is true when kFindMatchCase is absent.
    if (!codec::matches_at(t, pos, what, !match_case)) continue;
    const size_t end = pos + what.size();
    if (whole) {
      // A match is refused only when a word character on the outside meets a word character at its
      // own edge. For example, "a_b" is found in "x a_b" because a space comes before it.
      if (prev != kNone && word_char(t, prev) && word_char(t, pos)) continue;
      size_t last = pos;
      // Walks the match to find where its final character starts, because a multi-byte last
      // character does not start at end - 1.
      for (size_t k = pos; k < end; k += codec::char_length(t, k)) last = k;
      if (end < t.size() && word_char(t, end) && word_char(t, last)) continue;
    }
    return {static_cast<int>(pos), static_cast<int>(end)};
  }
  return {};
}

int CodeBuffer::line_count() const { return static_cast<int>(line_starts(text()).size()); }

int CodeBuffer::line_start(int line) const {
  const Text t = text();
  const auto starts = line_starts(t);
  if (line < 0) return 0;
  if (line >= static_cast<int>(starts.size())) return static_cast<int>(t.size());
  return starts[static_cast<size_t>(line)];
}

int CodeBuffer::line_end(int line) const {
  const Text t = text();
  const auto starts = line_starts(t);
  if (line < 0) return 0;
  if (line >= static_cast<int>(starts.size())) return static_cast<int>(t.size());
  int end = line + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line) + 1] : static_cast<int>(t.size());
  // Steps back over a trailing "\r" and/or "\n" but never before the line's own start, so an empty
  // line ends where it starts.
  while (end > starts[static_cast<size_t>(line)] && (t[static_cast<size_t>(end) - 1] == '\n' || t[static_cast<size_t>(end) - 1] == '\r'))
    --end;
  return end;
}

Text CodeBuffer::line_text(int line) const {
  if (line < 0 || line >= line_count()) return {};
  const int s = line_start(line);
  return text().substr(static_cast<size_t>(s), static_cast<size_t>(line_end(line) - s));
}

int CodeBuffer::line_from_position(int pos) const {
  const auto starts = line_starts(text());
  auto it = std::upper_bound(starts.begin(), starts.end(), pos);
  return static_cast<int>(it - starts.begin()) - 1;
}

void TextBuffer::insert_at_caret(const Text& text) {
  // The caret is clamped into [0, size], so a stale or negative caret still inserts inside the
  // text.
  const size_t at = std::min(text_.size(), static_cast<size_t>(std::max(0, caret_)));
  text_.insert(at, text);
  // The caret ends after the inserted text, with the selection collapsed onto it.
  caret_ = sel_start_ = sel_end_ = static_cast<int>(at + text.size());
}

void RecordingBuffer::set_text(const Text& text) {
  TextBuffer::set_text(text);
  replaced_ = true;
  // A whole new text is sent by replay with set_text, so earlier replacements and view steps no
  // longer apply.
  undoable_.clear();
  steps_.clear();
}

void RecordingBuffer::replace_text(const Text& text) {
  TextBuffer::set_text(text);
  replaced_ = true;
  // Each replacement is kept so that replay can give the editor one undo step per call.
  undoable_.push_back(text);
  steps_.clear();
}

void RecordingBuffer::select(int start, int end) {
  TextBuffer::select(start, end);
  steps_.push_back({Step::Select, start, end});
}

void RecordingBuffer::ensure_line_visible(int line) { steps_.push_back({Step::EnsureVisible, line, 0}); }

void RecordingBuffer::go_to_line(int line) {
  TextBuffer::go_to_line(line);
  steps_.push_back({Step::GoToLine, line, 0});
}

void RecordingBuffer::insert_at_caret(const Text& text) {
  TextBuffer::insert_at_caret(text);
  replaced_ = true;
  undoable_.clear();
  steps_.clear();
  // After an insertion, replay sends the whole text with set_text. This recorded selection then
  // puts the editor's caret after the inserted text.
  steps_.push_back({Step::Select, caret(), caret()});
}

void RecordingBuffer::replay(CodeBuffer& onto) const {
  // Noted replacements take priority over a plain set_text. Either way the view steps follow,
  // because they were recorded against the final text.
  if (!undoable_.empty()) {
    for (const Text& t : undoable_) onto.replace_text(t);
  } else if (replaced_) {
    onto.set_text(text());
  }
  for (const Step& s : steps_) {
    switch (s.kind) {
      case Step::Select: onto.select(s.a, s.b); break;
      case Step::EnsureVisible: onto.ensure_line_visible(s.a); break;
      case Step::GoToLine: onto.go_to_line(s.a); break;
    }
  }
}

}  // namespace script
