/*
 * Builds the regex page as a three-row grid: the expression editor on top, a four-tab widget in
 * the middle and the code-builder group box at the bottom.
 */
#include "regex/regex_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTableView>

namespace regex {

void build_regex_page(QWidget* page, app::PanelContext&) {
  auto* grid = new QGridLayout(page);
  auto* expression = app::make_multiline(page, "正则_表达式");
  auto* tabs = app::make_control<QTabWidget>(page, "正则_选择夹");
  const char* captions[] = {"提示", "搜索文本", "匹配结果", "替换"};
  // Tabs are added in caption order, so the widget(0) to widget(3) lookups below depend on this
  // order.
  for (const char* c : captions) tabs->addTab(new QWidget, QString::fromUtf8(c));
  // Gives a tab page a zero-margin vertical layout, so its one control fills the whole page.
  auto fill = [](QWidget* p, QWidget* child) {
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
  };
  fill(tabs->widget(0), app::make_multiline(tabs->widget(0), "正则_提示"));
  fill(tabs->widget(1), app::make_multiline(tabs->widget(1), "正则_测试文本"));
  fill(tabs->widget(2), app::make_control<QTableView>(tabs->widget(2), "正则_结果"));
  fill(tabs->widget(3), app::make_multiline(tabs->widget(3), "正则_替换提示"));
  auto* builder = app::make_control<QGroupBox>(page, "分组框8", QStringLiteral("正则万能代码生成"));
  grid->addWidget(expression, 0, 0);
  grid->addWidget(tabs, 1, 0);
  grid->addWidget(builder, 2, 0);
}

}  // namespace regex
