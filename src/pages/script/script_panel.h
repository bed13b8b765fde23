#pragma once
// Builds the sub-page "Js调试": the six script tabs, the tool strip and the result box.
#include <QObject>

#include "widgets/controls.h"
#include "script/script_engine.h"

class QTreeWidget;

namespace script {

void build_script_page(QWidget* page, app::PanelContext ctx);

// The page's runs as the window and tests see them. Loading, the system and V8 runs and the
// transforms run on the script thread while the window keeps working; one at a time.
class ScriptRuns : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool running() const = 0;
  // The 停止 button (and Esc): ends the run in progress.
  virtual void stop() = 0;

 signals:
  void run_started();
  // The run's result is in the page; `stopped` when the user ended it.
  void run_finished(bool stopped);
};

// The run flow of a page built by build_script_page (nullptr for any other widget).
ScriptRuns* script_runs(QWidget* page);

// The object viewer's tree: the object, then its properties (with their values, nested objects and
// arrays expandable) and its methods.
void fill_object_tree(QTreeWidget* tree, const TypedValue& value);

}  // namespace script
