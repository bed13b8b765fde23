#pragma once
// The JSON page's editor. Texts of tens of megabytes, often one line, must appear and repaint at
// once: a big text is read into a fresh document off the window thread (the editor's loader) and
// swapped in whole, and a line of more than kLongLine bytes is shown in pieces (the editor then
// reads only). The text is held once, in the document: where a long line was cut for showing, the
// cuts are remembered, so every operation, copy and send still gets the whole text. The
// line-number margin grows with the line count.
#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pages/json/background.h"

namespace json {

class JsonEditor : public QsciScintilla {
  Q_OBJECT
 public:
  // Lines up to this length are shown as they are; the editor lays out a line whole when it paints.
  static constexpr std::size_t kLongLine = 64 * 1024;
  // A long line is shown in pieces of about this many bytes.
  static constexpr std::size_t kPiece = 256;
  // Texts up to this size go in at once; bigger ones are read in off the window thread.
  static constexpr qsizetype kAtOnce = 1 << 20;

  explicit JsonEditor(QWidget* parent = nullptr);
  ~JsonEditor() override;

  // The whole text, readable off the window thread without a copy: its parts, joined in order, are
  // the text in UTF-8. While a snapshot lives the editor reads only and its document stays as it
  // is (a new text goes into a new document); dropping the snapshot, on any thread, lets it go.
  class Snapshot {
   public:
    const std::vector<std::string_view>& parts() const { return parts_; }
    std::size_t size() const { return size_; }
    // The text in one piece, for work that needs it whole.
    std::string joined() const;
    void reset() {
      parts_.clear();
      size_ = 0;
      hold_.reset();
    }

   private:
    friend class JsonEditor;
    std::vector<std::string_view> parts_;
    std::size_t size_ = 0;
    std::shared_ptr<void> hold_;
  };
  // Called on the window thread, when no text is being read in.
  Snapshot snapshot();

  // Replaces the text (also what "send to" and the other pages do).
  void setText(const QString& text) override;
  // Empties the editor, a preview included.
  void clear() override;
  // Replaces the text with UTF-8 text.
  void show_utf8(QByteArray utf8);
  // The whole text in UTF-8, also while a preview is shown.
  QByteArray full_utf8() const;
  // The whole text as the window's other controls read it.
  QString full_text() const { return QString::fromUtf8(full_utf8()); }

  bool previewing() const { return preview_; }
  // True while a text is still being read in.
  bool filling() const { return filling_; }

 signals:
  void filling_changed(bool filling);
  void preview_changed(bool previewing);

 private:
  struct Filled;
  struct Shared;
  void show_at_once(const QByteArray& utf8);
  void fill_in_background(QByteArray utf8, QString text);
  void swap_in(Filled filled);
  void adopt_document(void* document, bool plain);
  void finish(bool preview, std::vector<qsizetype> cuts);
  void fit_line_number_margin();
  void set_filling(bool filling);
  void update_read_only();

  // Where the shown document has a line end that is not in the text (a long line cut for showing).
  std::vector<qsizetype> cuts_;
  bool preview_ = false;
  bool filling_ = false;
  // The document shown is kept without styles and fold marks; the editor's own fold setting then
  // waits in plain_fold_ for the next document.
  bool plain_ = false;
  std::string plain_fold_ = "1";
  // Snapshots alive; reached from other threads only through Shared.
  std::shared_ptr<Shared> shared_;
  unsigned generation_ = 0;
  json::Background background_;  // qualified: QsciScintilla has a marker named Background
};

}  // namespace json
