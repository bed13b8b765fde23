#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include "app/controls.h"

namespace json {

void build_json_page(QWidget* page, app::PanelContext& ctx);

}  // namespace json
