#pragma once
// Builds the sub-page "Js调试": the six script tabs, the tool strip and the result box.
#include "app/controls.h"

namespace script {

void build_script_page(QWidget* page, app::PanelContext& ctx);

}  // namespace script
