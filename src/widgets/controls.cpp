/*
 * Reads and writes the text of whichever widget kind a control turns out to be, and creates named
 * controls. Per-widget state lives in Qt dynamic properties: a tab page's hint text and colour, a
 * busy button's saved caption, and a flag on the status line marking a passing message. show_busy
 * and show_idle pair up around a button's work, and show_status sets the flag that clear_status
 * removes.
 */
#include "widgets/controls.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTextEdit>

#include "widgets/large_text_box.h"

namespace app {

QString control_text(const QWidget* w) {
  if (!w) return {};
  // The first matching kind wins, and widgets of none of these kinds read as an empty string.
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  // A big text's box shows only its beginning; its text is the whole one.
  if (auto* e = qobject_cast<const LargeTextBox*>(w)) return e->whole_qstring();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<const QsciScintilla*>(w)) return e->text();
  if (auto* e = qobject_cast<const QComboBox*>(w)) return e->currentText();
  if (auto* e = qobject_cast<const QLabel*>(w)) return e->text();
  if (auto* e = qobject_cast<const QAbstractButton*>(w)) return e->text();
  if (auto* e = qobject_cast<const QGroupBox*>(w)) return e->title();
  return {};
}

void set_control_text(QWidget* w, const QString& text) {
  if (!w) return;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(text);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->setPlainText(text);
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->setPlainText(text);
  if (auto* e = qobject_cast<QsciScintilla*>(w)) return e->setText(text);
  // A combo box gets its edit text rather than a new item, which Qt shows only when the box is
  // editable.
  if (auto* e = qobject_cast<QComboBox*>(w)) return e->setEditText(text);
  if (auto* e = qobject_cast<QLabel*>(w)) return e->setText(text);
  if (auto* e = qobject_cast<QAbstractButton*>(w)) return e->setText(text);
  if (auto* e = qobject_cast<QGroupBox*>(w)) return e->setTitle(text);
}

void select_page(QTabWidget* tabs, int index) {
  if (tabs && index >= 0 && index < tabs->count()) tabs->setCurrentIndex(index);
}

QPlainTextEdit* make_multiline(QWidget* parent, const char* name) {
  auto* e = make_control<QPlainTextEdit>(parent, name);
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return e;
}

QLineEdit* make_line(QWidget* parent, const char* name) { return make_control<QLineEdit>(parent, name); }

PageHint parse_page_hint(const QString& hint) {
  // The pattern is static so it compiles once, and DotMatchesEverything lets the text span line
  // breaks. Anything not wrapped exactly as <c=colour>text<c> comes back whole as the text with an
  // empty colour; e.g. "<c=red>Hi<c>" gives ("red", "Hi").
  static const QRegularExpression tag(QStringLiteral("^<c=([^>]*)>(.*)<c>$"),
                                      QRegularExpression::DotMatchesEverythingOption);
  auto m = tag.match(hint);
  if (!m.hasMatch()) return {QString(), hint};
  return {m.captured(1), m.captured(2)};
}

void set_page_hint(QTabWidget* tabs, int index, const QString& hint) {
  // A missing tab control or an index outside it is ignored. The tool tip and hint_text get the
  // text without the colour tag.
  if (!tabs || index < 0 || index >= tabs->count()) return;
  PageHint h = parse_page_hint(hint);
  tabs->setTabToolTip(index, h.text);
  QWidget* page = tabs->widget(index);
  page->setProperty("hint_text", h.text);
  page->setProperty("hint_colour", h.colour);
}

void show_busy(QAbstractButton* button, const QString& caption) {
  if (!button) return;
  // The caption is saved only if none is saved yet, so a second show_busy before show_idle keeps
  // the real caption rather than the busy one.
  if (!button->property("idle_caption").isValid()) button->setProperty("idle_caption", button->text());
  button->setText(caption);
  button->setEnabled(false);
}

void show_idle(QAbstractButton* button) {
  if (!button) return;
  const QVariant caption = button->property("idle_caption");
  if (caption.isValid()) button->setText(caption.toString());
  // Clearing the saved caption makes the next show_busy record whatever caption is current then.
  button->setProperty("idle_caption", QVariant());
  button->setEnabled(true);
}

void show_status(QWidget* window, const QString& text) {
  // The label is looked up under the top-level window, so any widget inside it may be passed;
  // nothing happens when there is no label.
  QWidget* top = window ? window->window() : nullptr;
  auto* line = find_control<QLabel>(top, kStatusLineName);
  if (!line) return;
  line->setProperty("status_message", true);
  line->setText(text);
  line->setToolTip(text);
}

bool status_shown(const QLabel* line) { return line && line->property("status_message").toBool(); }

void clear_status(QLabel* line) {
  if (!line) return;
  line->setProperty("status_message", QVariant());
  // Only the flag and the tool tip are cleared; the label's text is left as it is.
  line->setToolTip(QString());
}

}  // namespace app
