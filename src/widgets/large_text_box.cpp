#include "widgets/large_text_box.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMetaObject>
#include <QTextCursor>
#include <cstring>
#include <new>
#include <string_view>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "widgets/controls.h"

namespace app {
namespace {

// True when some line of the text is longer than `limit` bytes.
bool has_long_line(std::string_view text, std::size_t limit) {
  for (std::size_t start = 0; start < text.size();) {
    const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
    const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
    if (end - start > limit) return true;
    start = end + 1;
  }
  return false;
}

// The beginning of a big text as the box shows it: whole characters, and lines longer than a
// piece broken into pieces, since the box lays out a line whole before it can paint any of it.
QString preview_of(const Text& whole) {
  std::size_t end = 0;
  codec::walk_to(whole, end, std::min(whole.size(), LargeTextBox::kPreview));
  const QString head = codec::to_multiline(whole.substr(0, end));
  QString shown;
  shown.reserve(head.size() + head.size() / LargeTextBox::kPiece + 1);
  qsizetype line = 0;  // characters since the last line break
  for (qsizetype i = 0; i < head.size(); ++i) {
    const QChar c = head[i];
    // A piece ends before a character of two halves that would not fit in it whole.
    const bool full = line >= LargeTextBox::kPiece || (line == LargeTextBox::kPiece - 1 && c.isHighSurrogate());
    if (full && c != QLatin1Char('\n') && !c.isLowSurrogate()) {
      shown += QLatin1Char('\n');
      line = 0;
    }
    shown += c;
    line = c == QLatin1Char('\n') ? 0 : line + 1;
  }
  return shown;
}

}  // namespace

LargeTextBox::LargeTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  pool_.setMaxThreadCount(1);
  connect(this, &QPlainTextEdit::textChanged, this, &LargeTextBox::text_edited);
}

LargeTextBox::~LargeTextBox() {
  // Work still running reads the shared text and delivers to this object: wait for it; what it
  // queued for the window thread goes with the object.
  pool_.waitForDone();
  if (jobs_ > 0) QGuiApplication::restoreOverrideCursor();
}

bool LargeTextBox::is_big(const Text& text) { return text.size() > kShownWhole || has_long_line(text, kLongLine); }

void LargeTextBox::show_text(Text text) {
  if (is_big(text)) return show_shared(std::make_shared<const Text>(std::move(text)));
  const bool was = previewing();
  whole_.reset();
  set_shown(codec::to_multiline(text), false);
  if (was) emit preview_changed(false);
}

void LargeTextBox::show_shared(std::shared_ptr<const Text> text) {
  if (!text) return show_text(Text());
  if (!is_big(*text)) return show_text(*text);
  const bool was = previewing();
  // Held before the shown text changes, so whoever watches the box's text reads the new whole one.
  whole_ = std::move(text);
  set_shown(preview_of(*whole_), true);
  if (!was) emit preview_changed(true);
}

void LargeTextBox::set_shown(const QString& text, bool read_only) {
  replacing_ = true;
  setPlainText(text);
  replacing_ = false;
  setReadOnly(read_only);
  ++generation_;
}

void LargeTextBox::text_edited() {
  if (replacing_) return;
  // Someone replaced the shown text by other means (setPlainText, clear): that is the text now.
  ++generation_;
  if (!whole_) return;
  whole_.reset();
  setReadOnly(false);
  emit preview_changed(false);
}

std::size_t LargeTextBox::whole_size() const {
  return whole_ ? whole_->size() : codec::from_multiline(toPlainText()).size();
}

Text LargeTextBox::whole_text() const { return whole_ ? *whole_ : codec::from_multiline(toPlainText()); }

QString LargeTextBox::whole_qstring() const { return whole_ ? codec::to_multiline(*whole_) : toPlainText(); }

void LargeTextBox::with_whole(Work work) {
  if (!whole_) {
    const Then then = work(codec::from_multiline(toPlainText()));
    if (then) then();
    return;
  }
  set_jobs(jobs_ + 1);
  pool_.start([this, whole = whole_, work = std::move(work)] {
    Then then;
    try {
      then = work(*whole);
    } catch (...) {
      // Nothing to hand back; the job still ends, so busy() does not hold for ever.
    }
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then)] {
          set_jobs(jobs_ - 1);
          if (then) then();
        },
        Qt::QueuedConnection);
  });
}

void LargeTextBox::set_jobs(int jobs) {
  const bool was = busy();
  jobs_ = jobs;
  if (was == busy()) return;
  // The window stays usable meanwhile, so the cursor says "busy" rather than "wait".
  if (busy()) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  else QGuiApplication::restoreOverrideCursor();
  emit busy_changed(busy());
}

void LargeTextBox::copy_whole() {
  with_whole([this](const Text& whole) -> Then {
    QString text = codec::to_multiline(whole);
    return [this, text = std::move(text)] {
      if (clipboard_) clipboard_(text);
      else QGuiApplication::clipboard()->setText(text);
    };
  });
}

bool LargeTextBox::all_selected() const {
  const QTextCursor c = textCursor();
  return c.selectionStart() == 0 && c.selectionEnd() >= document()->characterCount() - 1;
}

void LargeTextBox::keyPressEvent(QKeyEvent* event) {
  // A selection of everything shown stands for the whole text, which is what the user means.
  if (previewing() && event == QKeySequence::Copy && all_selected()) {
    copy_whole();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LargeTextBox::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  if (previewing() && all_selected()) {
    // The menu's own copy then means the whole text, as the copy key does.
    if (auto* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"))) {
      disconnect(copy, &QAction::triggered, nullptr, nullptr);
      connect(copy, &QAction::triggered, this, &LargeTextBox::copy_whole);
    }
  }
  if (previewing()) {
    auto* all = new QAction(QStringLiteral("复制完整文本"), menu.get());
    connect(all, &QAction::triggered, this, &LargeTextBox::copy_whole);
    menu->insertAction(menu->actions().value(0), all);
    menu->insertSeparator(menu->actions().value(1));
  }
  menu->exec(event->globalPos());
}

void LargeTextBox::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
  QString pasted = source->text();
  // A character is at least a byte, so a paste within these sizes is laid out at once as usual.
  bool big = pasted.size() > static_cast<qsizetype>(kShownWhole) - document()->characterCount();
  for (qsizetype start = 0; !big && start < pasted.size();) {
    qsizetype end = pasted.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = pasted.size();
    big = static_cast<std::size_t>(end - start) > kLongLine / 2;
    start = end + 1;
  }
  if (!big) return QPlainTextEdit::insertFromMimeData(source);
  // A big paste would be laid out here for seconds: the text it makes is put together off the
  // window thread and kept whole like a sent one.
  const QTextCursor at = textCursor();
  const QString shown = toPlainText();
  set_jobs(jobs_ + 1);
  pool_.start([this, before = shown.left(at.selectionStart()), pasted = std::move(pasted),
               after = shown.mid(at.selectionEnd())] {
    std::shared_ptr<const Text> whole;
    try {
      whole = std::make_shared<const Text>(codec::from_multiline(before + pasted + after));
    } catch (const std::bad_alloc&) {
      // Too big to hold: the box keeps what it had, as a paste that did not happen.
    }
    QMetaObject::invokeMethod(
        this,
        [this, whole] {
          set_jobs(jobs_ - 1);
          if (whole) show_shared(whole);
        },
        Qt::QueuedConnection);
  });
}

LargeTextBox* make_large_text_box(QWidget* parent, const char* name) {
  auto* e = make_control<LargeTextBox>(parent, name);
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return e;
}

QLabel* make_preview_notice(QWidget* parent, LargeTextBox* box, const QString& uses_whole) {
  auto* notice = new QLabel(parent);
  notice->setWordWrap(true);
  notice->setVisible(false);
  auto update = [notice, box, uses_whole] {
    if (!box->previewing()) {
      notice->setVisible(false);
      return;
    }
    const double size = static_cast<double>(box->whole_size());
    const QString amount = size >= 1024.0 * 1024.0 ? QStringLiteral("%1 MB").arg(size / (1024.0 * 1024.0), 0, 'f', 1)
                                                  : QStringLiteral("%1 KB").arg(size / 1024.0, 0, 'f', 1);
    notice->setText(QStringLiteral("共 %1，框中只显示开头且只读；%2").arg(amount, uses_whole));
    notice->setVisible(true);
  };
  // The text changes after the whole one is held, so a new big text of the same kind is counted too.
  QObject::connect(box, &QPlainTextEdit::textChanged, notice, update);
  QObject::connect(box, &LargeTextBox::preview_changed, notice, update);
  return notice;
}

}  // namespace app
