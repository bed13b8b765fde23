/*
 * Builds, once, the flat list of items for a regular-expression help tree, and gives the hint text
 * for an item. Each item carries a depth level, GBK text and an image kind. A level-0 syntax group
 * comes first, with level-1 children that pair each token with its explanation, followed by the
 * sample entries at their own levels. help_hint chooses by image kind alone: sample items hint
 * with their own text, syntax items with the token split onto its own line, and any other kind has
 * no hint.
 */
#include "regex/help_tree.h"

#include <algorithm>

#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace regex {
namespace {

// A token and its one-sentence explanation; help_items pads the token so the two are joined by a
// run of blanks.
struct Syntax {
  const char* token;
  const char* explanation;
};

// One sentence each, with an example; no two blanks in a row, since blanks become line breaks in the hint.
const Syntax kSyntax[] = {
    {"\\", "转义符：把后面的字符变成特殊含义或取其字面意思，例如“\\.”匹配一个句点，“\\\\”匹配一个反斜杠，“\\n”匹配换行符。"},
    {"^", "匹配输入的开始位置。"},
    {"$", "匹配输入的结束位置，多行模式下也匹配每个换行符（\\r 或 \\n）前面的位置，例如“元$”匹配以“元”结尾的行。"},
    {"*", "前面的内容出现零次或任意多次，例如“哈*”可以匹配空文本、“哈”和“哈哈哈”，等同于{0,}。"},
    {"+", "前面的内容至少出现一次，例如“\\d+”匹配“价格128元”中的“128”，等同于{1,}。"},
    {"?", "前面的内容出现零次或一次，例如“https?”匹配“http”和“https”；写在其他次数限定之后表示尽量少地匹配，例如“<.+?>”只取到第一个“>”。"},
    {".", "匹配除换行符（\\r、\\n）以外的任意一个字符，例如“a.c”匹配“abc”和“a中c”，要连换行一起匹配请写“[\\s\\S]”。"},
    {"(pattern)", "分组并捕获：匹配pattern并把这部分记为一个子匹配，例如“(\\d+)元”在“35元”中取得子匹配文本“35”。"},
    {"x|y", "匹配x或者y，例如“男|女”匹配“男”或“女”，“(北|南)京”匹配“北京”或“南京”。"},
    {"{n}", "前面的内容正好出现n次，例如“\\d{6}”匹配六位数字的邮政编码。"},
    {"{n,}", "前面的内容至少出现n次，例如“\\d{3,}”匹配三位及以上的数字。"},
    {"{n,m}", "前面的内容出现n到m次（n不大于m），例如“[1-9]\\d{4,10}”匹配五到十一位的QQ号。"},
    {"[xyz]", "字符集合，匹配方括号里的任意一个字符，例如“[abc]”匹配“cab”中的每一个字母。"},
    {"[^xyz]", "排除型字符集合，匹配方括号里没有列出的任意一个字符，例如“[^<>]+”匹配标签之间的文本。"},
    {"[a-z]", "字符范围，匹配范围内的任意一个字符，例如“[a-z]”匹配一个小写字母，“[\\u4e00-\\u9fa5]”匹配一个汉字。"},
    {"[^m-z]", "排除型字符范围，匹配不在范围内的任意一个字符，例如“[^0-9]”匹配任意一个非数字字符。"},
    {"\\b", "单词边界，即单词字符与非单词字符之间的位置，例如“\\bid\\b”匹配“id=1”中的“id”，不匹配“uid”中的“id”。"},
    {"\\B", "非单词边界，例如“\\Bid”匹配“uid”中的“id”，不匹配“id=1”中的“id”。"},
    {"\\d", "与一个数字字符匹配。等价于[0-9]。"},
    {"\\D", "与一个非数字字符匹配，等价于[^0-9]，例如“\\D+”匹配“12元34”中的“元”。"},
    {"\\f", "匹配一个换页符，等价于\\x0c。"},
    {"\\n", "匹配一个换行符，等价于\\x0a，例如“\\r\\n”匹配Windows文本的一个换行。"},
    {"\\r", "匹配一个回车符，等价于\\x0d。"},
    {"\\s", "匹配任意一个空白字符，包括空格、制表符、换页符、换行符和全角空格，例如“\\s+”匹配一段连续的空白。"},
    {"\\S", "匹配任意一个非空白字符，例如“\\S+”匹配一个不含空白的词，如网址。"},
    {"\\t", "匹配一个制表符，等价于\\x09。"},
    {"\\v", "匹配一个垂直制表符，等价于\\x0b。"},
    {"\\w", "匹配一个单词字符，即字母、数字或下划线，等价于[A-Za-z0-9_]，例如“\\w+”匹配“user_01”。"},
    {"\\W", "匹配一个非单词字符，等价于[^A-Za-z0-9_]，例如“\\W”匹配“a@b”中的“@”。"},
    {"\\num", "向后引用：num是正整数，匹配第num个分组已经匹配到的文本，例如“(\\w)\\1”匹配“good”中的“oo”。"},
    {"\\n", "八进制转义：当前面没有n个分组时，\\n表示八进制数n对应的字符（n为一到三位0-7的数字），例如“\\101”匹配“A”；前面已有n个分组时则是向后引用。"},
    {"\\xn", "十六进制转义：n为正好两位的十六进制数，例如“\\x41”匹配“A”；四位的Unicode字符写作\\u加四位十六进制数，例如“\\u4e2d”匹配“中”。"},
};

// level is the item's depth in the tree, and image is its kind, which help_hint uses to decide the
// hint.
struct Sample {
  int level;
  const char* text;
  int image;
};

// Sample entries: a title, a run of blanks, sometimes a short description, then the expression.
const Sample kSamples[] = {
    {0, "正则表达式例程", kGroupImage},
    {1, "网页相关例程", kGroupImage},
    {2, "\n匹配HTML标记      <(\\S*?)[^>]*>.*?</\\1>|<.*? />", kSampleImage},
    {2, "\n匹配链接地址      href *= *['\"]*(\\S+)[\"']", kSampleImage},
    {2, "\n匹配链接地址及标题      \\<a href *= *['\"]*(\\S+)[\"'].*\\>(.[^\\<]*)?\\</a>", kSampleImage},
    {2, "\n匹配网址URL      [a-zA-z]+://[^\\s]*", kSampleImage},
    {2, "\n匹配IP地址      \\d+\\.\\d+\\.\\d+\\.\\d+", kSampleImage},
    {2, "\n匹配Email地址      \\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*", kSampleImage},
    {2, "\n匹配图片引用地址      \\<img.*src *= *['\"]*(\\S+)[\"'].*\\>", kSampleImage},
    {2, "匹配账号是否合法      字母开头，5到16位，可含字母、数字和下划线：^[a-zA-Z][a-zA-Z0-9_]{4,15}$", kSampleImage},
    {2, "匹配密码是否合法      字母开头，6到18位，只含字母、数字和下划线：^[a-zA-Z]\\w{5,17}$", kSampleImage},
    {1, "匹配号码例程", kGroupImage},
    {2, "\n匹配国内电话号码      \\d{3}-\\d{8}|\\d{4}-\\d{7}", kSampleImage},
    {2, "匹配腾讯QQ号      QQ号从10000开始：[1-9][0-9]{4,}", kSampleImage},
    {2, "\n匹配中国邮政编码      [1-9]\\d{5}(?!\\d)", kSampleImage},
    {2, "匹配身份证      15位或18位：\\d{15}|\\d{18}", kSampleImage},
    {1, "字符串相关例程", kGroupImage},
    {2, "\n匹配中文字符      [\\u4e00-\\u9fa5]", kSampleImage},
    {2, "\n匹配双字节字符      [^\\x00-\\xff]", kSampleImage},
    {2, "\n匹配空白行      \\n\\s*\\r", kSampleImage},
    {2, "\n匹配首尾空白字符      ^\\s*|\\s*$", kSampleImage},
    {2, "\n匹配多行文本      开始关键字([\\s\\S]*?)结束关键字", kSampleImage},
};

}  // namespace

const std::vector<HelpItem>& help_items() {
  // Built on the first call only; a function-local static is initialized once, even when several
  // threads call at the same time.
  static const std::vector<HelpItem> items = [] {
    std::vector<HelpItem> v;
    v.push_back({0, codec::gbk("正则表达式语法"), kGroupImage});
    for (const Syntax& s : kSyntax) {
      std::string token = s.token;
      // Pads to 11 characters and never cuts. '(pattern)', with 9 characters, gets two blanks and
      // '^' gets ten, so every token here ends in a run of at least two blanks.
      token.resize(std::max<size_t>(token.size(), 11), ' ');
      v.push_back({1, codec::gbk(token + s.explanation), kSyntaxImage});
    }
    // Samples are copied as they stand, after all the syntax items.
    for (const Sample& s : kSamples) v.push_back({s.level, codec::gbk(s.text), s.image});
    return v;
  }();
  return items;
}

std::optional<Text> help_hint(const Text& item_text, int image) {
  // Sample text is returned untouched, blanks included.
  if (image == kSampleImage) return item_text;
  if (image != kSyntaxImage) return std::nullopt;
  // Runs of blanks become blank-line breaks, first in threes and then any remaining pairs. So
  // '(pattern)' and its two pad blanks become '(pattern)' followed by two line breaks and the
  // explanation, and a single blank is kept.
  Text text = item_text;
  while (codec::contains(text, "   ")) text = codec::replace_all(text, "   ", "\r\n\r\n");
  return codec::replace_all(text, "  ", "\r\n\r\n");
}

}  // namespace regex
