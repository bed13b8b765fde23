#include "json/json_panel.h"

#include <Qsci/qsciscintilla.h>

#include <QGridLayout>
#include <QTreeView>

namespace json {

void build_json_page(QWidget* page, app::PanelContext&) {
  auto* grid = new QGridLayout(page);
  auto* editor = app::make_control<QsciScintilla>(page, "编辑框_Json");
  auto* tree = app::make_control<QTreeView>(page, "树型框_json");
  auto* log = app::make_line(page, "编辑框_Jsonlog");
  grid->addWidget(editor, 0, 0);
  grid->addWidget(tree, 0, 1);
  grid->addWidget(log, 1, 0, 1, 2);
}

}  // namespace json
