// The page's generators: the two fixed subroutines and the universal-expression builder.
#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "regex/regex_codegen.h"
#include "regex/regex_object.h"

namespace {

using codec::gbk;

bool ends_with(const Text& t, const Text& end) { return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0; }

TEST(RegexCodegen, SnippetsFollowTheEasyLanguageLayout) {
  Text simple = regex::simple_snippet();
  EXPECT_EQ(simple.rfind(gbk(".版本 2\r\n\r\n.子程序 正则_简单匹配, 整数型, , "), 0), 0u);
  EXPECT_NE(simple.find(gbk("\r\n正则.创建 (#常量_正则表达式, , 源文本, 假, 真, 真, 真)\r\n")), Text::npos);
  EXPECT_TRUE(ends_with(simple, gbk("\r\n输出调试文本 (正则.取子匹配文本 (1, 1))")));

  Text full = regex::full_snippet("https://moheng.example/module");
  Text joint = gbk("墨衡模块下载地址：") + "https://moheng.example/module" + gbk("\r\n.局部变量 局_匹配数, 整数型\r\n");
  EXPECT_NE(full.find(joint), Text::npos);
  EXPECT_NE(full.find(gbk("    信息框 (“匹配失败，请检检查正则语句是否有误，数量：0”, #错误图标, , )\r\n")), Text::npos);
  EXPECT_TRUE(ends_with(full, gbk(".计次循环尾 ()\r\n返回 (局_匹配数)\r\n")));
}

TEST(RegexCodegen, UniversalExpressionBuilder) {
  const struct {
    const char* source;
    const char* pieces;
    const char* expected;
  } cases[] = {
      {"<input type=\"Text\" value=\"input标签Value\"></input>", "Text,input标签Value",
       "<input type=\"([\\s\\S]*?)\" value=\"([\\s\\S]*?)\"></input>"},
      // ASCII case is ignored.
      {"Text text TEXT", "TEXT", "([\\s\\S]*?) ([\\s\\S]*?) ([\\s\\S]*?)"},
      // A later piece works on what the earlier ones inserted.
      {"id=7", "7,s", "id=([\\([\\s\\S]*?)\\([\\s\\S]*?)]*?)"},
      // Nothing is escaped: "." and "?" stay operators.
      {"a.b?c=1", "1", "a.b?c=([\\s\\S]*?)"},
      // Empty pieces change nothing; no comma means one piece.
      {"abc", "", "abc"},
      {"abc", ",b,", "a([\\s\\S]*?)c"},
      // A piece never starts inside a double-byte character (GBK trail bytes can look like ASCII).
      {"傿b", "B", "傿([\\s\\S]*?)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regex::build_universal_expression(gbk(c.source), gbk(c.pieces)), gbk(c.expected)) << c.source;
  }
}

TEST(RegexCodegen, BuiltExpressionKeepsTheSampleMatchable) {
  Text source = gbk("<a href=\"x.html\">标题</a>");
  Text expression = regex::build_universal_expression(source, gbk("x.html,标题"));
  regex::RegexObject re;
  ASSERT_TRUE(re.compile_and_execute(expression, gbk("<a href=\"b.htm\">别的</a>")));
  ASSERT_EQ(re.match_count(), 1);
  EXPECT_EQ(re.submatch_value(1, 1), "b.htm");
  EXPECT_EQ(re.submatch_value(1, 2), gbk("别的"));
}

}  // namespace
