#pragma once
// A code editor of the window seen through the workbench's editor operations: GBK text and byte
// positions on our side, the editor's own document positions on its side.
#include <Qsci/qsciscintilla.h>

#include "script/code_buffer.h"

namespace script {

class QsciBuffer : public CodeBuffer {
 public:
  explicit QsciBuffer(QsciScintilla* editor) : editor_(editor) {}
  Text text() const override;
  void set_text(const Text& text) override;
  void replace_text(const Text& text) override;
  void select(int start, int end) override;
  void ensure_line_visible(int line) override;
  void go_to_line(int line) override;
  void insert_at_caret(const Text& text) override;
  // Regular expressions are the editor's own; the other searches are the plain ones.
  FindResult find(const Text& what, int from, int to, int flags) const override;

 private:
  // Our GBK byte position <-> the editor's document position.
  long to_editor(int gbk_pos) const;
  int from_editor(long editor_pos) const;
  QByteArray document_bytes(const QString& s) const;

  QsciScintilla* editor_;
};

}  // namespace script
