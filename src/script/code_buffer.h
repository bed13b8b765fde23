#pragma once
// The editor operations the script workbench needs, over GBK text with byte positions and 0-based
// lines. The window's code editors implement it; TextBuffer is the plain form the CLI and tests use.
#include <vector>

#include "codec/types.h"

namespace script {

// Start and end of a match; both 0 when nothing matched.
struct FindResult {
  int start = 0;
  int end = 0;
};

enum FindFlags { kFindWholeWord = 2, kFindMatchCase = 4, kFindRegExp = 0x00200000 };

class CodeBuffer {
 public:
  virtual ~CodeBuffer() = default;
  virtual Text text() const = 0;
  virtual void set_text(const Text& text) = 0;
  // Replaces the whole text as one step that the editor's undo takes back (set_text may forget
  // the undo history).
  virtual void replace_text(const Text& text) { set_text(text); }
  // Selects start..end (byte positions of text()).
  virtual void select(int start, int end) = 0;
  virtual void ensure_line_visible(int /*line*/) {}
  virtual void go_to_line(int /*line*/) {}
  // Inserts at the caret, replacing nothing.
  virtual void insert_at_caret(const Text& text) = 0;
  // Finds `what` inside [from, to). The plain form handles whole word and case; regular
  // expressions are the editor's own and only the window's editors offer them.
  virtual FindResult find(const Text& what, int from, int to, int flags) const;

  int length() const { return static_cast<int>(text().size()); }
  int line_count() const;
  // Position of a line's first byte and of its end (before the line break); the text's length for
  // lines past the end, 0 for negative ones.
  int line_start(int line) const;
  int line_end(int line) const;
  // Text of a line without its line break; "" outside the text.
  Text line_text(int line) const;
  int line_from_position(int pos) const;
};

// A plain buffer: the text, the selection and the caret.
class TextBuffer : public CodeBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(Text text) : text_(std::move(text)) {}
  Text text() const override { return text_; }
  void set_text(const Text& text) override {
    text_ = text;
    sel_start_ = sel_end_ = caret_ = 0;
  }
  void select(int start, int end) override {
    sel_start_ = start;
    sel_end_ = end;
    caret_ = end;
  }
  void go_to_line(int line) override { caret_ = sel_start_ = sel_end_ = line_start(line); }
  void insert_at_caret(const Text& text) override;

  int selection_start() const { return sel_start_; }
  int selection_end() const { return sel_end_; }
  int caret() const { return caret_; }
  void set_caret(int pos) { caret_ = sel_start_ = sel_end_ = pos; }

 private:
  Text text_;
  int sel_start_ = 0;
  int sel_end_ = 0;
  int caret_ = 0;
};

// A plain buffer that also notes what was done to the view (selections, lines scrolled to), so that
// a window editor can be brought to the same state afterwards: a run works on a copy of its editor,
// off the window thread, and the window replays the copy onto the editor when the run is over.
class RecordingBuffer : public TextBuffer {
 public:
  using TextBuffer::TextBuffer;
  void set_text(const Text& text) override;
  // Noted one by one, so the editor gets each as its own undo step.
  void replace_text(const Text& text) override;
  void select(int start, int end) override;
  void ensure_line_visible(int line) override;
  void go_to_line(int line) override;
  void insert_at_caret(const Text& text) override;

  // True once the text was set or inserted into.
  bool text_replaced() const { return replaced_; }
  // Gives `onto` the text (when it was replaced), then the view steps taken since the last replacement.
  void replay(CodeBuffer& onto) const;

 private:
  struct Step {
    enum Kind { Select, EnsureVisible, GoToLine } kind;
    int a = 0;
    int b = 0;
  };
  bool replaced_ = false;
  std::vector<Text> undoable_;  // replace_text's texts since the last set_text or insertion
  std::vector<Step> steps_;
};

}  // namespace script
