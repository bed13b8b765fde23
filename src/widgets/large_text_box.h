#pragma once
// A multi-line box for texts of any size, such as an answer of tens of megabytes. A text that the
// box can lay out at once is shown whole and stays editable, exactly like a plain box. A bigger one
// (or one with a very long line) is kept whole beside the box and only its beginning is shown, read
// only: laying out megabytes would hold up the window for seconds, and the document would take
// several times the text's memory. Whatever reads the box's text (copy after select-all, send,
// re-decode) gets the whole text, and work on a big one runs off the window thread.
#include <QLabel>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <cstddef>
#include <functional>
#include <memory>

#include "codec/types.h"

namespace app {

class LargeTextBox : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busy_changed)
 public:
  // Texts up to this many bytes whose lines are no longer than kLongLine are shown whole.
  static constexpr std::size_t kShownWhole = std::size_t{1} << 20;
  static constexpr std::size_t kLongLine = std::size_t{64} << 10;
  // Of a bigger text the first this many bytes are shown, long lines in pieces of kPiece characters.
  static constexpr std::size_t kPreview = std::size_t{64} << 10;
  static constexpr int kPiece = 8 << 10;

  // What work on the whole text hands back to run on the window thread (or nothing).
  using Then = std::function<void()>;
  using Work = std::function<Then(const Text& whole)>;

  explicit LargeTextBox(QWidget* parent = nullptr);
  ~LargeTextBox() override;

  // Replaces the text with program text (CR LF between lines, as the program's texts have them).
  void show_text(Text text);
  // The same for a text another box holds too: a big one is shared, not copied.
  void show_shared(std::shared_ptr<const Text> text);
  // The whole text while previewing (shared with whoever else holds it), else nothing.
  std::shared_ptr<const Text> shared_whole() const { return whole_; }
  // True while only the beginning of the text is shown.
  bool previewing() const { return whole_ != nullptr; }
  // Bytes of the whole text (program text).
  std::size_t whole_size() const;
  // The whole text, as program text and as the box's own text would read. For a big text this
  // converts tens of megabytes here: with_whole does it off the window thread.
  Text whole_text() const;
  QString whole_qstring() const;

  // Runs `work` on the whole text and then what it hands back on the window thread. A text shown
  // whole is read from the box and both run at once, before this returns; a big one is worked on
  // by a thread of the box's own, one job after another, and busy() holds meanwhile.
  void with_whole(Work work);
  bool busy() const { return jobs_ > 0; }
  // Counts replacements of the text, so work that comes back late can tell it is out of date.
  unsigned generation() const { return generation_; }

  // Where the whole text goes when the user copies it all; by default the system clipboard.
  void set_clipboard(std::function<void(const QString&)> put) { clipboard_ = std::move(put); }
  // Puts the whole text on the clipboard (after converting a big one off the window thread).
  void copy_whole();

 signals:
  void preview_changed(bool previewing);
  void busy_changed(bool busy);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  static bool is_big(const Text& text);
  void set_shown(const QString& text, bool read_only);
  void text_edited();
  bool all_selected() const;
  void set_jobs(int jobs);

  std::shared_ptr<const Text> whole_;  // the text while previewing; shared with work still running
  unsigned generation_ = 0;
  bool replacing_ = false;
  int jobs_ = 0;
  std::function<void(const QString&)> clipboard_;
  QThreadPool pool_;
};

// A multi-line box made like make_multiline's, for texts of any size.
LargeTextBox* make_large_text_box(QWidget* parent, const char* name);

// A line that, while `box` shows only the beginning of a big text, says how big the text is, that
// the box is read only, and `uses_whole` (what still works on all of it); hidden otherwise.
QLabel* make_preview_notice(QWidget* parent, LargeTextBox* box, const QString& uses_whole);

}  // namespace app
