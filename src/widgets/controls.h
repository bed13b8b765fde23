#pragma once
// What every page builder gets, and small helpers to find and read controls by their form names.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

namespace app {

class Services;
class UiHost;

// Passed and kept by value: each page holds its own copy, so no page depends on how long the
// builder's context lives.
struct PanelContext {
  QWidget* window;     // the main window; every control is found under it by objectName
  Services& services;  // the process-wide services
  UiHost& ui;          // message boxes, clipboard, dialogs
};

// The control with that objectName (UTF-8) under root, or nullptr.
template <class T = QWidget>
T* find_control(const QObject* root, const char* name) {
  return root ? root->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// Text of an edit box of any kind (QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QLabel, QAbstractButton,
// code editor), and its setter; other widgets read as "".
QString control_text(const QWidget* w);
void set_control_text(QWidget* w, const QString& text);

// Shows the page with that index.
void select_page(QTabWidget* tabs, int index);

// Creates a child widget of type T with an objectName.
template <class T, class... Args>
T* make_control(QWidget* parent, const char* name, Args&&... args) {
  T* w = new T(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromUtf8(name));
  return w;
}

// A multi-line edit box as the form's edit boxes are: plain text, no wrapping surprises.
QPlainTextEdit* make_multiline(QWidget* parent, const char* name);
QLineEdit* make_line(QWidget* parent, const char* name);

// A page hint like "<c=blue>text<c>": its colour name and text.
struct PageHint {
  QString colour;
  QString text;
};
PageHint parse_page_hint(const QString& hint);
// Records the hint on the tab control's page (tool tip, and a property the status line reads).
void set_page_hint(QTabWidget* tabs, int index, const QString& hint);

// A button whose work runs off the window thread shows that it is busy: disabled, with a caption
// that says what it is doing; show_idle gives it back its own caption.
void show_busy(QAbstractButton* button, const QString& caption);
void show_idle(QAbstractButton* button);

// The window's status line (the label at its foot, 标签_页面提示) shows a message until the next
// page change; `window` is the main window or any widget in it.
inline constexpr const char* kStatusLineName = "标签_页面提示";
void show_status(QWidget* window, const QString& text);
// True while the status line holds such a message rather than the page's hint.
bool status_shown(const QLabel* line);
void clear_status(QLabel* line);

}  // namespace app
