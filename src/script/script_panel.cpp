#include "script/script_panel.h"

#include <Qsci/qsciscintilla.h>

#include <QFrame>
#include <QVBoxLayout>

namespace script {

void build_script_page(QWidget* page, app::PanelContext&) {
  auto* column = new QVBoxLayout(page);
  auto* tabs = app::make_control<QTabWidget>(page, "高级选择夹_Js标签");
  for (int i = 0; i < 6; ++i) {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    const QByteArray name = "代码编辑框" + QByteArray::number(i + 1);
    l->addWidget(app::make_control<QsciScintilla>(p, name.constData()));
    tabs->addTab(p, QStringLiteral("New%1").arg(i));
  }
  column->addWidget(tabs, 3);
  column->addWidget(app::make_control<QFrame>(page, "外形框2"));
  column->addWidget(app::make_multiline(page, "编辑框_计算"), 1);
}

}  // namespace script
