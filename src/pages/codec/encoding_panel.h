#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include "widgets/controls.h"

namespace codec {

void build_encoding_page(QWidget* page, app::PanelContext ctx);

}  // namespace codec
