#include "regex/regex_codegen.h"

#include <utility>
#include <vector>

#include "codec/qt_text.h"

namespace regex {
namespace {

constexpr const char* kSimple =
    ".版本 2\r\n\r\n.子程序 正则_简单匹配, 整数型, , "
    "本子程序采用【墨衡Post Js 调试工具】生成。成功返回匹配的数量，失败返回0。\r\n"
    ".参数 源文本, 文本型, , 欲被匹配的文本\r\n\r\n"
    "正则.创建 (#常量_正则表达式, , 源文本, 假, 真, 真, 真)\r\n"
    "输出调试文本 (正则.取子匹配文本 (1, 1))";

constexpr const char* kFullHead =
    ".版本 2\r\n\r\n.子程序 正则_匹配批量, 整数型, , "
    "本子程序采用【墨衡Post Js 调试工具】生成。成功返回匹配的数量，失败返回0。\r\n"
    ".参数 源文本, 文本型, , 欲被匹配的文本\r\n"
    ".局部变量 局_正则, 类_正则表达式, , , 此类为墨衡模块里面的类_正则表达式，墨衡模块下载地址：";

constexpr const char* kFullTail =
    "\r\n.局部变量 局_匹配数, 整数型\r\n.局部变量 局_计次, 整数型\r\n\r\n"
    ".如果真 (局_正则.创建 (#常量_正则表达式, 源文本, 假, 真, 真, 真) ＝ 假)\r\n"
    "    信息框 (“正则创建失败，请检查正则表达式语句是否有误！”, #错误图标, , )\r\n"
    "    返回 (0)\r\n"
    ".如果真结束\r\n"
    "局_匹配数 ＝ 局_正则.取匹配数量 ()\r\n"
    ".如果真 (局_匹配数 ＝ 0)\r\n"
    "    信息框 (“匹配失败，请检检查正则语句是否有误，数量：0”, #错误图标, , )\r\n"
    "    返回 (0)\r\n"
    ".如果真结束\r\n"
    ".计次循环首 (局_匹配数, 局_计次)\r\n"
    "    输出调试文本 (“匹配文本 ” ＋ 到文本 (局_计次) ＋ “ 中的子匹配文本 1：” ＋ 局_正则.取子匹配文本 (局_计次, 1))\r\n"
    ".计次循环尾 ()\r\n"
    "返回 (局_匹配数)\r\n";

constexpr const char* kCatchAll = "([\\s\\S]*?)";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `find` starts at byte `at` of `text`, ASCII letters compared without case.
bool starts_at(const Text& text, size_t at, const Text& find) {
  if (text.size() - at < find.size()) return false;
  for (size_t k = 0; k < find.size(); ++k) {
    if (ascii_lower(text[at + k]) != ascii_lower(find[k])) return false;
  }
  return true;
}

// Template filling as the generators do it: pairs in order, every occurrence, ASCII case ignored, at
// most fifteen pairs. Matches start only on character boundaries, so a piece never begins inside a
// double-byte character.
Text fill_pairs(Text text, const std::vector<std::pair<Text, Text>>& pairs) {
  size_t used = 0;
  for (const auto& [find, replacement] : pairs) {
    if (used++ == 15) break;
    if (find.empty()) continue;
    Text out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
      if (starts_at(text, i, find)) {
        out += replacement;
        i += find.size();
        continue;
      }
      size_t step = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
      out.append(text, i, step);
      i += step;
    }
    text = std::move(out);
  }
  return text;
}

}  // namespace

Text simple_snippet() { return codec::gbk(kSimple); }

Text full_snippet(const Text& module_download_address) {
  return codec::gbk(kFullHead) + module_download_address + codec::gbk(kFullTail);
}

Text build_universal_expression(const Text& source, const Text& pieces) {
  std::vector<std::pair<Text, Text>> pairs;
  const Text group = kCatchAll;
  size_t start = 0;
  for (;;) {
    size_t comma = pieces.find(',', start);
    pairs.emplace_back(pieces.substr(start, comma == Text::npos ? Text::npos : comma - start), group);
    if (comma == Text::npos) break;
    start = comma + 1;
  }
  return fill_pairs(source, pairs);
}

}  // namespace regex
