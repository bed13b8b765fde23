#pragma once
// Reading script files into the editors, and the script workbench's log.
#include <string>

#include "codec/types.h"
#include "widgets/controls.h"

class QsciScintilla;

namespace script {

// Appends "-->" + text + CR LF to the result box 编辑框_计算.
void log_line(QWidget* window, const Text& text);

// Switches the navigation to page 1, reads the file (".mhjs" unscrambled, anything else as GBK)
// into the editor and logs "状态：[" + path + "]导入成功"; a file that cannot be read (or is no
// regular file, or too large) leaves the editor as it was and logs why.
// `path` is a file name as the system spells it (UTF-8).
void open_script_file(app::PanelContext ctx, const std::string& path, QsciScintilla* editor);

}  // namespace script
