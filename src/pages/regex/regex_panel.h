#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include "widgets/controls.h"

namespace regex {

void build_regex_page(QWidget* page, app::PanelContext ctx);

}  // namespace regex
