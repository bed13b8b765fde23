#pragma once
// The skin and file-association controls of the settings page (group boxes 分组框6 and 分组框9).
#include "widgets/controls.h"

namespace app {

// Adds the skin controls to 分组框6 and connects the association button of 分组框9; both group
// boxes are looked up under `root` (the settings page or the whole window).
void build_skin_controls(QWidget* root, PanelContext ctx);

}  // namespace app
