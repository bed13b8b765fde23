#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include "widgets/controls.h"

namespace http {

void build_request_page(QWidget* page, app::PanelContext ctx);

}  // namespace http
