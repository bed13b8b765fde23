// The browser run: a page that loads the script and shows the call's value in a text area.
#include <fstream>

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "script/workbench.h"

namespace script {
namespace {

// The page is UTF-8 from top to bottom: the script goes in as UTF-8, so the page says so too
// (a GBK declaration would garble every non-ASCII script).
const char kPageTemplate[] =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n    <meta charset=\"utf-8\">\r\n"
    "    <title>墨衡编程助手 - Js浏览器运行</title>\r\n"
    "    <link rel=\"stylesheet\" type=\"text/css\" href=\"bootstrap/dist/css/bootstrap.min.css\">\r\n"
    "    <style>\r\n"
    "        .heading { text-align: center; }\r\n"
    "        .container { border: 1px solid #ddd; margin-top: 40px; }\r\n"
    "        textarea { border-radius: 0 !important; }\r\n"
    "        label { padding-top: 15px; }\r\n"
    "    </style>\r\n"
    "</head>\r\n<body>\r\n"
    "    <div class=\"container\">\r\n"
    "        <div class=\"heading\"><img src=\"bootstrap/logo.png\"></div>\r\n"
    "        <p> &emsp;&emsp;&emsp;&emsp;&emsp;&emsp;&emsp;&emsp;表达式：{hanshu} "
    "浏览器若正常，一般情况代表 window参与运算，用工具的处理假试试！</p>\r\n"
    "        <div class=\"form-group\">\r\n"
    "            <label for=\"content\">结果值:</label>\r\n"
    "            <textarea class=\"form-control\" rows=\"10\" id=\"content\"></textarea>\r\n"
    "        </div>\r\n"
    "    </div>\r\n"
    "    <script type=\"text/javascript\">\r\n\n{js代码}\r\n"
    "        var content ={hanshu};\r\n"
    "        var element = document.getElementById(\"content\");\r\n"
    "        element.value= content;\r\n"
    "    </script>\r\n</body>\r\n</html>";

}  // namespace

std::string browser_page(const Text& script, const Text& call) {
  // Filled as program text and converted once, so the placeholders are found by whole characters.
  const Text page = codec::replace_all(codec::replace_all(codec::gbk(kPageTemplate), codec::gbk("{js代码}"), script),
                                       "{hanshu}", call);
  return codec::utf8(page);
}

bool run_browser(Workbench& wb) {
  if (!wb.editor) return true;
  const std::string path = wb.data_dir + "Js_Test.html";
  const std::string page = browser_page(wb.editor->text(), wb.call);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    // A page that could not be written is not opened; nothing is reported.
    if (!out) return true;
  }
  if (wb.hooks.open_page) wb.hooks.open_page(path);
  return true;
}

}  // namespace script
