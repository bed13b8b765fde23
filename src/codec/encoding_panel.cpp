/*
 * Lays out the text-conversion page's controls on one grid: input box, fast-mode check box and a
 * label, then the output box.
 */
#include "codec/encoding_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

namespace codec {

void build_encoding_page(QWidget* page, app::PanelContext&) {
  auto* grid = new QGridLayout(page);
  auto* input = app::make_multiline(page, "编辑框_编码前");
  auto* output = app::make_multiline(page, "编辑框_编码后");
  auto* fast = app::make_control<QCheckBox>(page, "选择框_极速", QStringLiteral("极速模式"));
  auto* length = app::make_control<QLabel>(page, "标签38");
  // Row and column spans of 1, 2 let both text boxes stretch across both columns.
  grid->addWidget(input, 0, 0, 1, 2);
  grid->addWidget(fast, 1, 0);
  grid->addWidget(length, 1, 1);
  grid->addWidget(output, 2, 0, 1, 2);
}

}  // namespace codec
