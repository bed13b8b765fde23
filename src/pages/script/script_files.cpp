#include "pages/script/script_files.h"

#include <Qsci/qsciscintilla.h>
#include <malloc.h>

#include <QPlainTextEdit>

#include "codec/qt_text.h"
#include "foundation/startup.h"
#include "script/script_io.h"

namespace script {

void log_line(QWidget* window, const Text& text) {
  auto* box = app::find_control<QPlainTextEdit>(window, "编辑框_计算");
  if (!box) return;
  QTextCursor c = box->textCursor();
  c.movePosition(QTextCursor::End);
  // The box keeps CR LF line ends as one line break each; the trailing one starts a new line.
  c.insertText(codec::to_multiline(codec::gbk("-->") + text + "\r\n"));
  box->setTextCursor(c);
}

void open_script_file(app::PanelContext ctx, const std::string& path, QsciScintilla* editor) {
  app::select_page(app::find_control<QTabWidget>(ctx.window, "高级选择夹_总导航"), 1);
  // Hands freed memory back to the system before a large script is read in.
  malloc_trim(0);
  bool ok = false;
  std::string why;
  const Text script = read_script_file(path, &ok, &why);
  if (!ok) {
    // The tab keeps what it held: a directory or an oversized file is reported, not loaded.
    log_line(ctx.window, codec::gbk("状态：[" + path + "]导入失败：" + why));
    return;
  }
  if (editor) editor->setText(codec::to_qstring(script));
  log_line(ctx.window, codec::gbk("状态：[" + path + "]导入成功"));
}

}  // namespace script
