/*
 * Holds the message rows that code generators pass to copy_snippet, and the two copy_snippet forms
 * that put a snippet on the clipboard and report the outcome in a message box. The row form
 * converts the row's UTF-8 literals to GBK Text and forwards them to the explicit form. The
 * explicit form does the clipboard write and picks the success or failure texts from its result.
 */
#include "foundation/snippet.h"

#include "codec/qt_text.h"
#include "foundation/settings.h"

namespace app {

namespace {
// Failure text shared by most rows.
constexpr const char* kClipboardRefused = "复制代码失败，请确认是否有权限使用剪辑版";
constexpr const char* kErrorTitle = "错误提示";
}  // namespace

const SnippetMessages kRegexSnippet{"\r\n代码已经复制到剪辑板，请粘贴使用！\r\n请自行复制表达式到易语言常量中", "墨衡助手",
                                    kClipboardRefused, kErrorTitle};
const SnippetMessages kCipherSnippet{"代码已经复制，请到易语言IDE直接粘贴", "代码复制", kClipboardRefused, kErrorTitle};
const SnippetMessages kJsonAccessSnippet{
    "提示：如果易语言执行失败，请生成高级代码！\r\n代码已经复制，请到易语言IDE直接粘贴，JS常量自行复制", "代码复制",
    kClipboardRefused, kErrorTitle};
const SnippetMessages kJsonConstant{"Json常量已经复制", "代码复制", "Json常量已经复制，请确认是否有权限使用剪辑版",
                                    kErrorTitle};
const SnippetMessages kScriptConstant{"JS常量已经复制", "代码复制", "JS常量已经复制失败，请确认是否有权限使用剪辑版",
                                      kErrorTitle};
const SnippetMessages kScriptCallEasy{"代码已经复制，请到易语言IDE直接粘贴，JS常量自行复制", "代码复制",
                                      kClipboardRefused, kErrorTitle};
const SnippetMessages kScriptCallCSharp{"代码已经复制，请到C#直接粘贴，JS常量自行复制", "代码复制", kClipboardRefused,
                                        kErrorTitle};
// The only row that sets an icon; the others keep MessageIcon::None.
const SnippetMessages kRequestSnippet{"已复制代码到剪辑版，请到易语言IDE粘贴使用", "提示",
                                      "复制失败，请自行到代码区域复制使用", "提示", MessageIcon::Information};

// Exactly one box is shown after the clipboard attempt, with the same icon for either outcome. The
// return value is the clipboard result.
bool copy_snippet(UiHost& ui, const Text& text, const Text& success_message, const Text& success_title,
                  const Text& failure_message, const Text& failure_title, MessageIcon icon) {
  bool copied = ui.set_clipboard_text(codec::to_qstring(text));
  if (copied) {
    ui.message_box(codec::to_qstring(success_message), codec::to_qstring(success_title), icon);
  } else {
    ui.message_box(codec::to_qstring(failure_message), codec::to_qstring(failure_title), icon);
  }
  return copied;
}

bool copy_snippet(UiHost& ui, const Text& text, const SnippetMessages& row) {
  auto gbk = [](const char* utf8) { return codec::from_qstring(QString::fromUtf8(utf8)); };
  Text success = gbk(row.success_message);
  // This compares addresses, so only the kRegexSnippet object itself gets the snippet put in front
  // of its message, not another row with equal texts.
  if (&row == &kRegexSnippet) success = text + success;
  return copy_snippet(ui, text, success, gbk(row.success_title), gbk(row.failure_message), gbk(row.failure_title),
                      row.icon);
}

// When config.ini lacks the key, maker_setting supplies its built-in default.
Text module_download_address() { return maker_setting("ModuleDownload"); }

}  // namespace app
