#pragma once
// Builds the controls of this workbench's page and connects their handlers.
#include "codec/types.h"
#include "foundation/controls.h"

class QLineEdit;

namespace json {

void build_json_page(QWidget* page, app::PanelContext ctx);

// Writes the cleaned path into the path box and back into `text`.
void set_json_log(QLineEdit* box, Text& text);

}  // namespace json
