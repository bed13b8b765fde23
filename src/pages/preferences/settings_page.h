#pragma once
// Page 5 "软件设置和资源下载": the skin and association frames, the resource links, the about text.
#include "widgets/controls.h"

namespace app {

void build_settings_page(QWidget* page, PanelContext ctx);

// The about text of 编辑框1 (UTF-8).
QString about_text();

}  // namespace app
