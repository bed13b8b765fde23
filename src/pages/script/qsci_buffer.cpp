/*
 * Adapts a QsciScintilla editor to the CodeBuffer operations. Text passes in and out as GBK
 * through the codec. Positions are translated between GBK byte offsets and the editor's document
 * byte offsets by re-encoding the text that comes before the position. Regular-expression searches
 * run in the editor itself, and every other search falls back to the base class.
 */
#include "pages/script/qsci_buffer.h"

#include <algorithm>

#include "codec/qt_text.h"

namespace script {

// The document holds UTF-8 in UTF-8 mode and Latin-1 otherwise, so the editor's positions count
// bytes of that encoding.
QByteArray QsciBuffer::document_bytes(const QString& s) const { return editor_->isUtf8() ? s.toUtf8() : s.toLatin1(); }

// The GBK position is first clamped to 0..size. The GBK prefix before it is then re-encoded, and
// its length is the editor position. Example: GBK "a中b" is 1+2+1 bytes; position 3 covers "a中",
// which is 1+3 bytes in UTF-8, so the result is 4.
long QsciBuffer::to_editor(int gbk_pos) const {
  const Text t = text();
  const size_t n = std::min(t.size(), static_cast<size_t>(std::max(0, gbk_pos)));
  return static_cast<long>(document_bytes(codec::to_qstring(t.substr(0, n))).size());
}

// Works the other way round: the first editor_pos document bytes are decoded and measured again in
// GBK. A negative position counts as 0.
int QsciBuffer::from_editor(long editor_pos) const {
  const QByteArray doc = document_bytes(editor_->text());
  const QByteArray head = doc.left(std::max(0L, editor_pos));
  const QString s = editor_->isUtf8() ? QString::fromUtf8(head) : QString::fromLatin1(head);
  return static_cast<int>(codec::from_qstring(s).size());
}

Text QsciBuffer::text() const { return codec::from_qstring(editor_->text()); }

void QsciBuffer::set_text(const Text& text) {
  editor_->setText(codec::to_qstring(text));
  // The editor keeps its scroll offsets across a new text: a short result after a long line would
  // sit off-screen, so a replaced text is shown from its start.
  editor_->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
  editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
}

void QsciBuffer::replace_text(const Text& text) {
  // setText empties the undo history; a selection replaced inside one undo action keeps it.
  editor_->beginUndoAction();
  editor_->selectAll(true);
  editor_->replaceSelectedText(codec::to_qstring(text));
  editor_->endUndoAction();
}

// Both ends are GBK positions and are translated separately.
void QsciBuffer::select(int start, int end) {
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, to_editor(start), to_editor(end));
}

void QsciBuffer::ensure_line_visible(int line) {
  if (line >= 0) editor_->ensureLineVisible(line);
}

void QsciBuffer::go_to_line(int line) {
  if (line >= 0) editor_->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line));
}

void QsciBuffer::insert_at_caret(const Text& text) { editor_->insert(codec::to_qstring(text)); }

FindResult QsciBuffer::find(const Text& what, int from, int to, int flags) const {
  if (!(flags & kFindRegExp)) return CodeBuffer::find(what, from, to, flags);
  // An empty pattern returns the empty result without asking the editor.
  if (what.empty()) return {};
  const QByteArray pattern = document_bytes(codec::to_qstring(what));
  // The target range is set in editor positions before the search. The flags are handed to the
  // editor unchanged.
  editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, to_editor(from));
  editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, to_editor(to));
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
  const long at = editor_->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                         static_cast<unsigned long>(pattern.size()), pattern.constData());
  // A negative return means no match. After a match, the editor has moved the target to the
  // matched span, so the target end read next is where the match ends.
  if (at < 0) return {};
  const long end = editor_->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
  return {from_editor(at), from_editor(end)};
}

}  // namespace script
