#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include <QObject>
#include <vector>

#include "codec/types.h"
#include "widgets/controls.h"
#include "pages/json/background.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace json {

class JsonDocument;
class JsonEditor;
class JsonTreeModel;

// The page's handlers. Loading, formatting, compressing and removing escapes read the whole text,
// which may be tens of megabytes: they run off the window thread while the buttons rest and the
// cursor says the page is busy, and their results come back to the controls.
class JsonPage : public QObject {
  Q_OBJECT
 public:
  JsonPage(QWidget* page, app::PanelContext ctx);

  // True while an operation runs or the editor is still taking in a text.
  bool busy() const { return running_ || filling_; }

 signals:
  void busy_changed(bool busy);

 private:
  void load();
  void transform(int which);
  void copy();
  void set_running(bool running);
  void update_busy();
  void refuse_deep_text();
  void give_back_memory();

  JsonEditor* editor_ = nullptr;
  QTreeView* tree_ = nullptr;
  JsonTreeModel* model_ = nullptr;
  QLineEdit* log_ = nullptr;
  QLabel* notice_ = nullptr;
  std::vector<QPushButton*> text_buttons_;
  JsonDocument& doc_;
  app::UiHost& ui_;
  bool running_ = false;
  bool filling_ = false;
  bool shown_busy_ = false;
  Background background_;
};

void build_json_page(QWidget* page, app::PanelContext ctx);

// Writes the cleaned path into the path box and back into `text`.
void set_json_log(QLineEdit* box, Text& text);

}  // namespace json
