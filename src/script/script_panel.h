#pragma once
// Builds the sub-page "Js调试": the six script tabs, the tool strip and the result box.
#include "foundation/controls.h"
#include "script/script_engine.h"

class QTreeWidget;

namespace script {

void build_script_page(QWidget* page, app::PanelContext ctx);

// The object viewer's tree: the object, then its properties and its methods.
void fill_object_tree(QTreeWidget* tree, const TypedValue& value);

}  // namespace script
