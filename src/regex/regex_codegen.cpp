/*
 * Holds the two fixed subroutine texts as UTF-8 literals and converts them to GBK on each call.
 * The full variant splices the caller's address between head and tail, so it lands in the remark
 * of the regex local variable. The universal builder pairs each piece with one catch-all group and
 * hands the list to the shared pair-replace routine.
 */
#include "regex/regex_codegen.h"

#include <vector>

#include "codec/qt_text.h"
#include "codec/text_ops.h"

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

// "[\s\S]" takes any character, line breaks included, unlike "." in this dialect; the lazy "*?"
// keeps each group as short as the surrounding text allows.
constexpr const char* kCatchAll = "([\\s\\S]*?)";

}  // namespace

Text simple_snippet() { return codec::gbk(kSimple); }

Text full_snippet(const Text& module_download_address) {
  // The address is joined as already-GBK text, between the two converted halves.
  return codec::gbk(kFullHead) + module_download_address + codec::gbk(kFullTail);
}

Text build_universal_expression(const Text& source, const Text& pieces) {
  // The template filler's pairs; like every generator's, at most fifteen of them.
  std::vector<codec::ReplacePair> pairs;
  for (Text& piece : codec::split(pieces, ",")) {
    // Pieces past the fifteenth are dropped: from "a,b,...,q" (17 pieces) only a through o are
    // replaced.
    if (pairs.size() == 15) break;
    pairs.emplace_back(std::move(piece), kCatchAll);
  }
  return codec::replace_pairs(source, pairs);
}

}  // namespace regex
